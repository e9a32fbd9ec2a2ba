// shado-cli boundary IN.dxf -o OUT.dxf --select SPEC: the boundary lines 5 m and 10 m outside the
// selected site outline (境界線作成), written into a copy of the drawing on the layer of
// Layer.Kyoukai (default SHADO_KYOUKAI).
#include <CLI/CLI.hpp>

#include "app/cli/DrawingCommand.h"

namespace shado::cli {

namespace {

class BoundaryCommand : public DrawingCommand {
 public:
  BoundaryCommand()
      : DrawingCommand({"boundary",
                        "Draw the boundary lines 5 m and 10 m outside the selected site outline "
                        "(closed polylines on the layer of Layer.Kyoukai, default SHADO_KYOUKAI)",
                        "The drawing with the site outline", "Where to write the drawing with the boundary lines"}) {}

 protected:
  int work(Context& ctx, FormSession& s, command::TShadoCommands& commands) override {
    const bool ran = s.form->Run("Button20");
    s.FlushHistory(ctx.err());
    if (!ran) return kExitError;
    const auto& last = commands.Boundary().Last();
    if (last.selected == 0)
      throw CliError("the selection '" + prompts_.select + "' holds no site outline (lines, polylines or circles)");
    if (last.drawn == 0) throw CliError("no boundary lines: the site outline could not be traced");

    SaveDrawing(ctx, s);
    return s.ui.Failed() ? kExitError : kExitOk;
  }
};

}  // namespace

std::unique_ptr<Command> makeBoundaryCommand() { return std::make_unique<BoundaryCommand>(); }

}  // namespace shado::cli
