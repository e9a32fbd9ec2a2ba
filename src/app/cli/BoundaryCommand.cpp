// shado-cli boundary IN.dxf -o OUT.dxf --select SPEC: the boundary lines 5 m and 10 m outside the
// selected site outline (境界線作成), written into a copy of the drawing on the layer of
// Layer.Kyoukai (default SHADO_KYOUKAI).
#include <CLI/CLI.hpp>

#include "app/cli/CliContext.h"
#include "app/cli/FormOptions.h"
#include "app/command/ShadoCommands.h"

namespace shado::cli {

namespace {

class BoundaryCommand : public Command {
 public:
  CLI::App* declare(CLI::App& parser, Context& ctx) override {
    sub_ = parser.add_subcommand("boundary",
                                 "Draw the boundary lines 5 m and 10 m outside the selected site outline "
                                 "(closed polylines on the layer of Layer.Kyoukai, default SHADO_KYOUKAI)");
    sub_->add_option("input", input_, "The drawing with the site outline")->required()->option_text("IN.dxf");
    sub_->add_option("-o,--output", output_, "Where to write the drawing with the boundary lines")
        ->required()
        ->option_text("OUT.dxf");
    options_.declare(*sub_);
    prompts_.declare(*sub_, true);
    ctx.addPictureOptions(*sub_);
    return sub_;
  }

  int run(Context& ctx) override {
    ctx.protectInput(input_);
    ctx.checkNotInput(output_, "output drawing");
    ctx.checkPictureOutputs();

    FormSession s(ctx.err(), ctx.load(input_));
    s.form = std::make_unique<form::TForm1>(s.ui, options_.paths());
    options_.apply(*s.form);
    prompts_.queue(*sub_, s.host.document(), *s.input);
    command::TShadoCommands commands(*s.form, s.platform);

    const bool ran = s.form->Run("Button20");
    s.FlushHistory(ctx.err());
    if (!ran) return kExitError;
    const auto& last = commands.Boundary().Last();
    if (last.selected == 0)
      throw CliError("the selection '" + prompts_.select + "' holds no site outline (lines, polylines or circles)");
    if (last.drawn == 0) throw CliError("no boundary lines: the site outline could not be traced");

    ctx.saveDrawing(s.host.document(), output_);
    ctx.writePictures(s.host.document());
    return s.ui.Failed() ? kExitError : kExitOk;
  }

 private:
  CLI::App* sub_ = nullptr;
  std::string input_, output_;
  FormOptions options_;
  PromptOptions prompts_;
};

}  // namespace

std::unique_ptr<Command> makeBoundaryCommand() { return std::make_unique<BoundaryCommand>(); }

}  // namespace shado::cli
