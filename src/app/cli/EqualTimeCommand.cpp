// shado-cli equal-time IN.dxf -o OUT.dxf --select SPEC [--levels H,H..] [--eval-step 10|30|60]: the
// equal-time shadow diagram (等時間) of the building selected in the drawing, written into a copy of it.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <sstream>

#include "app/cli/CliContext.h"
#include "app/cli/FormOptions.h"
#include "app/command/ShadoCommands.h"
#include "app/form/Settings.h"
#include "diagrams/equaltime/EqualTime.h"
#include "geometry/Geometry.h"

namespace shado::cli {

namespace {

// "2.5,3,4" as the indices of the durations 1.5 .. 8.0 h. Throws UsageError.
std::vector<int> ParseLevels(const std::string& text) {
  std::vector<int> out;
  std::istringstream in(text);
  std::string part;
  const std::string expected = " (give hours from 1.5 to 8.0 in steps of 0.5, e.g. 2.5,3,4,5)";
  while (std::getline(in, part, ',')) {
    double hours = 0;
    if (!TextToNumber(part, hours)) throw UsageError("--levels: '" + part + "' is not a number" + expected);
    const double index = (hours - diagrams::LevelHours(0)) * 2;
    if (!(std::fabs(index - std::round(index)) < 1e-9) || index < -1e-9 ||
        index > diagrams::kLevelCount - 1 + 1e-9)
      throw UsageError("--levels: " + part + " h is not offered" + expected);
    out.push_back(static_cast<int>(std::lround(index)));
  }
  if (out.empty()) throw UsageError("--levels: no duration given" + expected);
  return out;
}

class EqualTimeCommand : public Command {
 public:
  CLI::App* declare(CLI::App& parser, Context& ctx) override {
    sub_ = parser.add_subcommand("equal-time", "Draw the equal-time shadow diagram of the selected building");
    sub_->add_option("input", input_, "The drawing with the building")->required()->option_text("IN.dxf");
    sub_->add_option("-o,--output", output_, "Where to write the drawing with the diagram")
        ->required()
        ->option_text("OUT.dxf");
    sub_->add_option("--levels", levels_,
                     "Durations to draw, in hours (1.5 .. 8.0 by 0.5); the others are not drawn "
                     "(default: the check marks Touji.chk0 .. Touji.chk13 of the settings)")
        ->option_text("H[,H...]");
    sub_->add_option("--eval-step", evalStep_,
                     "Evaluation step in seconds: 10 (2000 cells), 30 (1600) or 60 (1200) "
                     "(default: Touji.kankaku2 of the settings)")
        ->check(CLI::IsMember({"10", "30", "60"}))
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
    std::vector<int> levels;
    if (!levels_.empty()) levels = ParseLevels(levels_);

    FormSession s(ctx.err(), ctx.load(input_));
    s.form = std::make_unique<form::TForm1>(s.ui, options_.paths());
    options_.apply(*s.form);
    if (!levels.empty()) {
      for (int i = 0; i < diagrams::kLevelCount; ++i) {
        const bool on = std::find(levels.begin(), levels.end(), i) != levels.end();
        form::ApplySetting(*s.form, "Touji", "chk" + std::to_string(i), on ? "1" : "0");
      }
    }
    if (!evalStep_.empty()) {
      const int index = evalStep_ == "10" ? 0 : evalStep_ == "30" ? 1 : 2;
      s.form->SetItemIndex(s.form->RadioGroup5, index);
    }
    prompts_.queue(*sub_, s.host.document(), *s.input);
    command::TShadoCommands commands(*s.form, s.platform);

    // The buttons are pressed as in the window; a failing command shows its message like there.
    if (!s.form->Run("Button2") && s.ui.Failed()) return kExitError;
    s.FlushHistory(ctx.err());
    if (commands.AryLineEnt().empty())
      throw CliError("the selection holds no building (lines, polylines, arcs, circles or ellipses)");

    // A level reaching the border of the mesh and a range with no ground shaded that long are
    // reported (their boxes went to stderr) but are no failure; a window too long for the counters is.
    if (!s.form->Run("Button6")) return kExitError;
    s.ui.FinishProgress();
    s.FlushHistory(ctx.err());
    const diagrams::TEqualTimeResult& result = commands.EqualTime().LastResult();
    if (result.noBuilding) return kExitError;
    for (const diagrams::TEqualTimeMessage& m : result.messages)
      if (m.text == diagrams::kTooManySamplesMessage) return kExitError;

    ctx.saveDrawing(s.host.document(), output_);
    ctx.writePictures(s.host.document());
    return kExitOk;
  }

 private:
  CLI::App* sub_ = nullptr;
  std::string input_, output_, levels_, evalStep_;
  FormOptions options_;
  PromptOptions prompts_;
};

}  // namespace

std::unique_ptr<Command> makeEqualTimeCommand() { return std::make_unique<EqualTimeCommand>(); }

}  // namespace shado::cli
