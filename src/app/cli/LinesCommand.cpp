// shado-cli lines IN.dxf -o OUT.dxf --pick handle:H|at:X,Y: the line tool (線分化). The picked object
// is drawn again on top of itself as straight lines in colour 1 (red), written into a copy of the
// drawing.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <filesystem>

#include "app/cli/CliContext.h"
#include "app/cli/FormOptions.h"
#include "app/command/ShadoCommands.h"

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

class LinesCommand : public Command {
 public:
  CLI::App* declare(CLI::App& parser, Context& ctx) override {
    sub_ = parser.add_subcommand("lines",
                                 "Draw the picked object again as the straight lines the tool makes of it "
                                 "(線分化: curves as 64 pieces per turn, thickness as a wire frame; colour 1)");
    sub_->add_option("input", input_, "The drawing with the object")->required()->option_text("IN.dxf");
    sub_->add_option("-o,--output", output_, "Where to write the drawing with the lines")
        ->required()
        ->option_text("OUT.dxf");
    options_.declare(*sub_);
    prompts_.declare(*sub_, false);
    prompts_.pickOpt->required();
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
    ScratchFolder scratch;
    s.form->DxfFileName = (scratch.path() / "Shado.dxf").string();

    // The command line shows every LINE typed; it is worth reading only when nothing came of the pick.
    const bool ran = s.form->Run("Button19");
    if (!ran || s.ui.Failed() || commands.LineTool().LastDrawn() == 0) s.FlushHistory(ctx.err());
    if (!ran || s.ui.Failed()) return kExitError;
    if (commands.LineTool().LastDrawn() == 0)
      throw CliError("the pick '" + prompts_.picks.front() + "' hits no object");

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

std::unique_ptr<Command> makeLinesCommand() { return std::make_unique<LinesCommand>(); }

}  // namespace shado::cli
