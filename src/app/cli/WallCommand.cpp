// shado-cli wall IN.dxf -o OUT.dxf --select SPEC --pick handle:H|at:X,Y [--point X,Y]: the wall's
// elevation with its hourly shadow outlines and equal-time lines (壁面/壁面等時間) for the building
// selected in the drawing, written into a copy of it.
#include <CLI/CLI.hpp>

#include "app/cli/CliContext.h"
#include "app/cli/FormOptions.h"
#include "app/command/ShadoCommands.h"

namespace shado::cli {

namespace {

class WallCommand : public Command {
 public:
  CLI::App* declare(CLI::App& parser, Context& ctx) override {
    sub_ = parser.add_subcommand(
        "wall",
        "Draw the shadows and equal-time lines of the selected building on a wall: --pick answers the "
        "wall-line prompt; the elevation is placed on the wall line (Hekimen.senjou=1, the default) or at "
        "--point (Hekimen.senjou=0); Hekimen.block=1 keeps it as a block");
    sub_->add_option("input", input_, "The drawing with the building and the wall line")
        ->required()
        ->option_text("IN.dxf");
    sub_->add_option("-o,--output", output_, "Where to write the drawing with the wall drawing")
        ->required()
        ->option_text("OUT.dxf");
    sub_->add_option("--wall-eval-step", evalStep_,
                     "Evaluation step of the wall equal-time lines in seconds (same as --set Touji.kankaku3=0|1|2)")
        ->check(CLI::IsMember({10, 30, 60}))
        ->option_text("10|30|60");
    options_.declare(*sub_);
    prompts_.declare(*sub_, true);
    ctx.addPictureOptions(*sub_);
    return sub_;
  }

  int run(Context& ctx) override {
    ctx.protectInput(input_);
    ctx.checkNotInput(output_, "output drawing");
    ctx.checkPictureOutputs();
    if (prompts_.picks.empty()) throw UsageError("wall: --pick is required (the wall line)");
    if (evalStep_ > 0) options_.sets.push_back("Touji.kankaku3=" + std::to_string(evalStep_ == 10 ? 0 : evalStep_ == 30 ? 1 : 2));

    FormSession s(ctx.err(), ctx.load(input_));
    s.form = std::make_unique<form::TForm1>(s.ui, options_.paths());
    options_.apply(*s.form);
    prompts_.queue(*sub_, s.host.document(), *s.input);
    command::TShadoCommands commands(*s.form, s.platform);

    // The buttons are pressed as in the window; a failing command shows its message like there.
    if (!s.form->Run("Button2") && s.ui.Failed()) return kExitError;
    s.FlushHistory(ctx.err());
    if (commands.AryLineEnt().empty())
      throw CliError("the selection holds no building (lines, polylines, arcs, circles or ellipses)");

    if (!s.form->Run("Button5")) return kExitError;
    s.ui.FinishProgress();
    s.FlushHistory(ctx.err());
    if (s.ui.Failed()) return kExitError;

    ctx.saveDrawing(s.host.document(), output_);
    ctx.writePictures(s.host.document());
    return kExitOk;
  }

 private:
  CLI::App* sub_ = nullptr;
  std::string input_, output_;
  int evalStep_ = 0;
  FormOptions options_;
  PromptOptions prompts_;
};

}  // namespace

std::unique_ptr<Command> makeWallCommand() { return std::make_unique<WallCommand>(); }

}  // namespace shado::cli
