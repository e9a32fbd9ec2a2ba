// shado-cli hourly IN.dxf -o OUT.dxf --select SPEC [--animate-frames DIR]: the hourly shadow
// diagram (時刻) of the building selected in the drawing, written into a copy of it.
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "app/acquisition/BuildingCommands.h"
#include "app/cli/CliContext.h"
#include "app/cli/FormOptions.h"
#include "host/render/Export.h"

namespace shado::cli {

namespace {

namespace fs = std::filesystem;

class HourlyCommand : public Command {
 public:
  CLI::App* declare(CLI::App& parser, Context& ctx) override {
    sub_ = parser.add_subcommand("hourly", "Draw the hourly shadow diagram of the selected building");
    sub_->add_option("input", input_, "The drawing with the building")->required()->option_text("IN.dxf");
    sub_->add_option("-o,--output", output_, "Where to write the drawing with the diagram")
        ->required()
        ->option_text("OUT.dxf");
    sub_->add_option("--animate-frames", frames_,
                     "Also run the animation and write one PNG per shown outline into this folder")
        ->option_text("DIR");
    options_.declare(*sub_);
    prompts_.declare(*sub_, true);
    ctx.addPictureOptions(*sub_);
    return sub_;
  }

  int run(Context& ctx) override {
    ctx.protectInput(input_);
    ctx.checkNotInput(output_, "output drawing");
    ctx.checkPictureOutputs();
    if (!frames_.empty()) {
      std::error_code ec;
      fs::create_directories(frames_, ec);
      if (!fs::is_directory(frames_, ec)) throw CliError("cannot make the frame folder '" + frames_ + "'");
    }

    FormSession s(ctx.err(), ctx.load(input_));
    s.form = std::make_unique<form::TForm1>(s.ui, options_.paths());
    options_.apply(*s.form);
    prompts_.queue(*sub_, s.host.document(), *s.input);
    acquisition::TBuildingCommands commands(*s.form, s.platform);

    commands.Button2Click();
    s.FlushHistory(ctx.err());
    if (commands.AryLineEnt().empty())
      throw CliError("the selection holds no building (lines, polylines, arcs, circles or ellipses)");

    if (!frames_.empty()) {
      std::map<std::string, int> seen;
      commands.OnAnimationFrame = [&](double t) {
        std::string name = FrameName(t);
        const int n = ++seen[name];
        if (n > 1) name += "-" + std::to_string(n);
        host::ExportOptions o;
        o.maxPixels = ctx.pictures.pixels;
        host::exportPng(s.host.document(), QString::fromStdString((fs::path(frames_) / (name + ".png")).string()), o);
      };
      commands.Button17Click();
      s.ui.FinishProgress();
      commands.OnAnimationFrame = nullptr;
    }
    commands.Button3Click();
    s.ui.FinishProgress();
    s.FlushHistory(ctx.err());

    try {
      s.host.Save(output_);
    } catch (const std::exception& e) {
      throw CliError("cannot write '" + output_ + "': " + e.what());
    }
    ctx.writePictures(s.host.document());
    return s.ui.Failed() ? kExitError : kExitOk;
  }

 private:
  // hourly-0830 for 8:30.
  static std::string FrameName(double t) {
    const std::string hm = TimeToHM(t);
    std::string digits;
    for (char c : hm)
      if (c != ':') digits += c;
    return "hourly-" + digits;
  }

  CLI::App* sub_ = nullptr;
  std::string input_, output_, frames_;
  FormOptions options_;
  PromptOptions prompts_;
};

}  // namespace

std::unique_ptr<Command> makeHourlyCommand() { return std::make_unique<HourlyCommand>(); }

}  // namespace shado::cli
