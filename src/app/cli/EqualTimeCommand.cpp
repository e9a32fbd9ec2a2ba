// shado-cli equal-time IN.dxf -o OUT.dxf --select SPEC [--levels H,H..] [--eval-step 10|30|60]: the
// equal-time shadow diagram (等時間) of the building selected in the drawing, written into a copy of it.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <sstream>

#include "app/cli/DrawingCommand.h"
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

class EqualTimeCommand : public DrawingCommand {
 public:
  EqualTimeCommand()
      : DrawingCommand({"equal-time", "Draw the equal-time shadow diagram of the selected building",
                        "The drawing with the building", "Where to write the drawing with the diagram"}) {}

 protected:
  void declareOptions(CLI::App& sub) override {
    sub.add_option("--levels", levels_,
                   "Durations to draw, in hours (1.5 .. 8.0 by 0.5); the others are not drawn "
                   "(default: the check marks Touji.chk0 .. Touji.chk13 of the settings)")
        ->option_text("H[,H...]");
    sub.add_option("--eval-step", evalStep_,
                   "Evaluation step in seconds: 10 (2000 cells), 30 (1600) or 60 (1200) "
                   "(default: Touji.kankaku2 of the settings)")
        ->check(CLI::IsMember({"10", "30", "60"}))
        ->option_text("10|30|60");
  }

  void check() override {
    if (!levels_.empty()) levels = ParseLevels(levels_);
  }

  void configure(FormSession& s) override {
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
    // The diagram asks for no point: --point places its legend.
    if (!prompts_.points.empty() && !s.form->LegendAt) {
      const automation::GcadPoint p = PointOrUsage(prompts_.points.front(), "--point");
      s.form->LegendAt = std::array<double, 2>{p[0], p[1]};
    }
  }

  int work(Context& ctx, FormSession& s, command::TShadoCommands& commands) override {
    if (!TakeBuilding(ctx, s, commands)) return kExitError;

    // A level reaching the border of the mesh and a range with no ground shaded that long are
    // reported (their boxes went to stderr) but are no failure; a window too long for the counters is.
    if (!s.form->Run("Button6")) return kExitError;
    s.ui.FinishProgress();
    s.FlushHistory(ctx.err());
    const diagrams::TEqualTimeResult& result = commands.EqualTime().LastResult();
    if (result.noBuilding) return kExitError;
    for (const diagrams::TEqualTimeMessage& m : result.messages)
      if (m.text == diagrams::kTooManySamplesMessage) return kExitError;

    SaveDrawing(ctx, s);
    return kExitOk;
  }

 private:
  std::string levels_, evalStep_;
  std::vector<int> levels;
};

}  // namespace

std::unique_ptr<Command> makeEqualTimeCommand() { return std::make_unique<EqualTimeCommand>(); }

}  // namespace shado::cli
