// shado-cli lines IN.dxf -o OUT.dxf --pick handle:H|at:X,Y: the line tool (線分化). The picked object
// is drawn again on top of itself as straight lines in colour 1 (red), written into a copy of the
// drawing.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <filesystem>

#include "app/cli/DrawingCommand.h"

namespace shado::cli {

namespace {

namespace fs = std::filesystem;

// A private folder for the scratch DXF of one run, removed at its end: runs side by side never share
// the exchange file, and the user's settings folder stays as it was.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string tmpl = (fs::temp_directory_path() / "shado-cli-lines-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw CliError("cannot make a scratch folder in " +
                                                          fs::temp_directory_path().string());
    path_ = tmpl;
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

class LinesCommand : public DrawingCommand {
 public:
  LinesCommand()
      : DrawingCommand({"lines",
                        "Draw the picked object again as the straight lines the tool makes of it "
                        "(線分化: curves as 64 pieces per turn, thickness as a wire frame; colour 1)",
                        "The drawing with the object", "Where to write the drawing with the lines", true, false}) {}

 protected:
  void declared(CLI::App&) override { prompts_.pickOpt->required(); }

  int work(Context& ctx, FormSession& s, command::TShadoCommands& commands) override {
    ScratchFolder scratch;
    s.form->DxfFileName = (scratch.path() / "Shado.dxf").string();

    // The command line shows every LINE typed; it is worth reading only when nothing came of the pick.
    const bool ran = s.form->Run("Button19");
    if (!ran || s.ui.Failed() || commands.LineTool().LastDrawn() == 0) s.FlushHistory(ctx.err());
    if (!ran || s.ui.Failed()) return kExitError;
    if (commands.LineTool().LastDrawn() == 0)
      throw CliError("the pick '" + prompts_.picks.front() + "' hits no object");

    SaveDrawing(ctx, s);
    return s.ui.Failed() ? kExitError : kExitOk;
  }
};

}  // namespace

std::unique_ptr<Command> makeLinesCommand() { return std::make_unique<LinesCommand>(); }

}  // namespace shado::cli
