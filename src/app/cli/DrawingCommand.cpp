/*
 * Shared body of the button-pressing subcommands. declare registers the input, an optional -o, the
 * subclass's options, the form settings, the prompt answers and the picture options, in that
 * order. run checks every path first, opens a FormSession on the loaded drawing and builds the
 * form from the settings. It then applies the option overrides, lets the subclass configure the
 * form and queue answers, and hands over to work().
 */
#include "app/cli/DrawingCommand.h"

#include <CLI/CLI.hpp>

namespace shado::cli {

CLI::App* DrawingCommand::declare(CLI::App& parser, Context& ctx) {
  sub_ = parser.add_subcommand(shape_.name, shape_.description);
  sub_->add_option("input", input_, shape_.inputHelp)->required()->option_text("IN.dxf");
  if (shape_.outputHelp) {
    CLI::Option* output = sub_->add_option("-o,--output", output_, shape_.outputHelp);
    if (shape_.outputRequired) output->required();
    output->option_text("OUT.dxf");
  }
  declareOptions(*sub_);
  options_.declare(*sub_);
  prompts_.declare(*sub_, shape_.selectRequired);
  if (shape_.pictures) ctx.addPictureOptions(*sub_);
  declared(*sub_);
  return sub_;
}

int DrawingCommand::run(Context& ctx) {
  // Nothing is read or computed before the command line is known to work.
  ctx.protectInput(input_);
  // The output path is checked only when it will be written: when -o is required or was given.
  if (shape_.outputHelp && (shape_.outputRequired || !output_.empty())) ctx.checkNotInput(output_, "output drawing");
  if (shape_.pictures) ctx.checkPictureOutputs();
  check();

  FormSession s(ctx.err(), ctx.load(input_));
  // The form must exist before options_.apply, which reads the settings through it. configure runs
  // after apply, so a subcommand's own options override the generic settings.
  s.form = std::make_unique<form::TForm1>(s.ui, options_.paths());
  options_.apply(*s.form);
  configure(s);
  answer(s);
  command::TShadoCommands commands(*s.form, s.platform);
  return work(ctx, s, commands);
}

void DrawingCommand::answer(FormSession& s) { prompts_.queue(*sub_, s.host.document(), *s.input); }

bool DrawingCommand::TakeBuilding(Context& ctx, FormSession& s, command::TShadoCommands& commands) {
  // The buttons are pressed as in the window; a failing command shows its message like there.
  if (!s.form->Run("Button2") && s.ui.Failed()) return false;
  s.FlushHistory(ctx.err());
  if (commands.AryLineEnt().empty())
    throw CliError("the selection holds no building (lines, polylines, arcs, circles or ellipses)");
  return true;
}

void DrawingCommand::SaveDrawing(Context& ctx, FormSession& s) {
  // With an optional -o left empty, no drawing is saved, but the requested pictures are still
  // written.
  if (shape_.outputRequired || !output_.empty()) ctx.saveDrawing(s.host.document(), output_);
  ctx.writePictures(s.host.document());
}

}  // namespace shado::cli
