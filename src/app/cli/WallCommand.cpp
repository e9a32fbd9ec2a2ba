// shado-cli wall IN.dxf -o OUT.dxf --select SPEC --pick handle:H|at:X,Y [--point X,Y]: the wall's
// elevation with its hourly shadow outlines and equal-time lines (壁面/壁面等時間) for the building
// selected in the drawing, written into a copy of it.
#include <CLI/CLI.hpp>

#include "app/cli/DrawingCommand.h"

namespace shado::cli {

namespace {

class WallCommand : public DrawingCommand {
 public:
  WallCommand()
      : DrawingCommand(
            {"wall",
             "Draw the shadows and equal-time lines of the selected building on a wall: --pick answers the "
             "wall-line prompt; the elevation is placed on the wall line (Hekimen.senjou=1, the default) or at "
             "--point (Hekimen.senjou=0); Hekimen.block=1 keeps it as a block",
             "The drawing with the building and the wall line", "Where to write the drawing with the wall drawing"}) {}

 protected:
  void declareOptions(CLI::App& sub) override {
    sub.add_option("--wall-eval-step", evalStep_,
                   "Evaluation step of the wall equal-time lines in seconds (same as --set Touji.kankaku3=0|1|2)")
        ->check(CLI::IsMember({10, 30, 60}))
        ->option_text("10|30|60");
  }

  void check() override {
    if (prompts_.picks.empty()) throw UsageError("wall: --pick is required (the wall line)");
    if (evalStep_ > 0) options_.sets.push_back("Touji.kankaku3=" + std::to_string(evalStep_ == 10 ? 0 : evalStep_ == 30 ? 1 : 2));
  }

  int work(Context& ctx, FormSession& s, command::TShadoCommands& commands) override {
    if (!TakeBuilding(ctx, s, commands)) return kExitError;

    if (!s.form->Run("Button5")) return kExitError;
    s.ui.FinishProgress();
    s.FlushHistory(ctx.err());
    if (s.ui.Failed()) return kExitError;

    SaveDrawing(ctx, s);
    return kExitOk;
  }

 private:
  int evalStep_ = 0;
};

}  // namespace

std::unique_ptr<Command> makeWallCommand() { return std::make_unique<WallCommand>(); }

}  // namespace shado::cli
