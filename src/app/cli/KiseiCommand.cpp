// shado-cli check IN.dxf -o OUT.dxf --select SPEC --site SPEC --limits 4,2.5 --plane 4: the regulation
// check (規制判定) of the selected building on the selected site. Prints the verdict and its figures
// (--json: as one JSON object); exit 0 when the building complies, 3 when it does not.
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>

#include "app/cli/DrawingCommand.h"
#include "app/cli/SiteOptions.h"
#include "geometry/Geometry.h"

namespace shado::cli {

namespace {

// This exit code means a verdict of "fails", or that no height passes in the --max-height study.
// It is kept apart from kExitError, which means the run itself could not finish.
constexpr int kExitFails = 3;

// A coordinate, with the noise of a traced outline (1e-15) dropped.
std::string Coord(long double v) { return NumberText(std::round(static_cast<double>(v) * 1e6) / 1e6 + 0.0); }

// Options are read in a fixed order. check reads the option texts with --plane, configure sets the
// form from them, and answer queues the building's selection and then the site's. work runs the
// form command and prints the figures kept by the Kisei command.
class KiseiCliCommand : public DrawingCommand {
 public:
  KiseiCliCommand()
      : DrawingCommand(
            {"check",
             "Check the selected building against the shadow limits of its zone beyond the 5 m and 10 m lines "
             "of the site (exit 0: complies, 3: does not); the violating regions and the verdict go on the "
             "layer of Layer.Kisei (default SHADO_KISEI), the verdict at the site's south-west corner, with the 5 m and 10 m "
             "lines on Layer.Kyoukai and the limits' equal-time lines on Layer.Touji; --plane is the "
             "rule's measurement plane in metres (default: Kisei.takasa)",
             "The drawing with the building and the site", "Where to write the drawing with the result (optional)",
             false}) {}

 protected:
  // The --window and --eval-step values are limited by CLI::IsMember, so any other text is
  // rejected while the command line is parsed, before a drawing is loaded.
  void declareOptions(CLI::App& sub) override {
    AddSiteOption(sub, site_);
    sub.add_option("--limits", kisei_.limits,
                   "Limits in hours beyond the 5 m and beyond the 10 m line, e.g. 3,2 4,2.5 5,3 "
                   "(default: Kisei.kubun of the settings)")
        ->option_text("H5,H10");
    sub.add_option("--window", kisei_.window, "Solar-time window: 8-16, or 9-15 in cold regions (default: Kisei.jikan)")
        ->check(CLI::IsMember({"8-16", "9-15"}))
        ->option_text("8-16|9-15");
    // The option is repeatable: each occurrence adds one SIDE_INDEX:WIDTH text to kisei_.relax.
    sub.add_option("--relax", kisei_.relax,
                   "A side of the site facing a road, a river or an open space, and its width in metres "
                   "(sides numbered from 0 counter-clockwise from the south-west vertex; repeatable)")
        ->option_text("SIDE_INDEX:WIDTH");
    sub.add_option("--eval-step", kisei_.evalStep,
                   "Evaluation step in seconds: 10 (2000 cells), 30 (1600) or 60 (1200) "
                   "(default: Touji.kankaku2 of the settings)")
        ->check(CLI::IsMember({"10", "30", "60"}))
        ->option_text("10|30|60");
    sub.add_flag("--json", json_, "Print the figures as one JSON object");
    // An empty maxHeight_ means a plain check. Any value switches work to the maximum-height study
    // and configure to the matching radio item.
    AddMaxHeightOption(sub, maxHeight_, "that passes it");
  }

  // --plane (one of the common options) is the rule's plane here; without it, Kisei.takasa.
  void check() override { kisei_.Read(options_.plane); }

  // Only the value "extrude" selects item 1 of RadioGroup30; any other value selects item 0.
  // CheckBox30 follows whether an output file was given with -o.
  void configure(FormSession& s) override {
    kisei_.Configure(*s.form);
    if (!maxHeight_.empty()) {
      s.form->SetItemIndex(s.form->RadioGroup30, maxHeight_ == "extrude" ? 1 : 0);
      s.form->SetChecked(s.form->CheckBox30, !output_.empty());
    }
  }

  // The building, then the site.
  void answer(FormSession& s) override {
    // The base class queues the building's answer first. The site's selection must come after it
    // to match the order in which the form asks.
    DrawingCommand::answer(s);
    s.input->Push(ParseSelection(site_, s.host.document()));
  }

  // The Kisei command is given its limits and its plane before any form button runs, and it is
  // marked unattended. The plane is kept in millimetres, as the division by 1000 in printCheck
  // shows.
  int work(Context& ctx, FormSession& s, command::TShadoCommands& commands) override {
    command::TKiseiCommand& kisei = commands.Kisei();
    kisei.Unattended = true;
    kisei.NearHours = kisei_.nearHours;
    kisei.FarHours = kisei_.farHours;
    kisei.PlaneHeight = kisei_.planeMm;

    if (!TakeBuilding(ctx, s, commands)) return kExitError;
    // 規制判定, or with --max-height 最大高さ: the same run, then its own figures.
    const bool ran = s.form->Run(maxHeight_.empty() ? "Button30" : "Button40");
    // The progress line is ended and the host's messages are shown before the failure test. A run
    // that fails therefore still leaves a clean terminal and its explanation on stderr.
    s.ui.FinishProgress();
    s.FlushHistory(ctx.err());
    if (!ran) return kExitError;
    const auto& last = kisei.Last();
    // If the site's selection took nothing, a NoSiteError naming the --site text is thrown instead
    // of returning a plain error code.
    if (last.selected == 0) throw NoSiteError(site_);
    if (!last.ran) return kExitError;
    const bool ok = maxHeight_.empty() ? printCheck(ctx, last) : printMaxHeight(ctx, last);
    // The drawing is saved whether or not the building complies. A failure reported through the UI
    // then outranks the verdict, and exit 3 is left for a clean run that fails the limits.
    SaveDrawing(ctx, s);
    if (s.ui.Failed()) return kExitError;
    return ok ? kExitOk : kExitFails;
  }

 private:
  // The verdict and its figures; true when the building complies.
  bool printCheck(Context& ctx, const command::TKiseiCommand::TLast& last) {
    const diagrams::TKiseiResult& r = last.result;
    const diagrams::TKiseiInputs& in = last.inputs;
    // Lengths kept in millimetres are divided by 1000 so they print in metres. For example, a
    // planeHeight of 4000 prints as 4, and a mesh of 500 prints as 0.5.
    if (json_) {
      std::ostringstream o;
      o << "{\"pass\": " << (r.pass ? "true" : "false") << ", \"limits\": [" << NumberText(in.nearHours) << ", "
        << NumberText(in.farHours) << "], \"plane\": " << NumberText(in.planeHeight / 1000) << ", \"window\": [" << NumberText(in.first)
        << ", " << NumberText(in.last) << "], \"step\": " << in.stepSeconds << ", \"mesh\": " << NumberText(r.mesh.m / 1000)
        << ", \"violatingCells\": " << r.violatingCells << ", \"nearCells\": " << r.nearCells
        << ", \"farCells\": " << r.farCells << ", \"overshootHours\": " << NumberText(r.overshootHours)
        << ", \"farthestBeyond\": " << NumberText(r.farthestBeyond / 1000) << ", \"farthestLine\": "
        << NumberText(r.farthestLine / 1000.0) << ", \"farthestPoint\": [" << NumberText(static_cast<double>(r.farthestPoint.x))
        << ", " << NumberText(static_cast<double>(r.farthestPoint.y)) << "], \"maxNearHours\": " << NumberText(r.maxNearHours)
        << ", \"maxFarHours\": " << NumberText(r.maxFarHours) << ", \"marginal\": " << (r.marginal ? "true" : "false")
        << ", \"exactCells\": " << r.exactCells << ", \"regions\": " << r.regions.size() << ", \"sides\": [";
      // Each side of the site's outline is written as [start x, start y, end x, end y]. Coord
      // rounds the coordinates to six decimals.
      for (std::size_t i = 0; i < r.outline.size(); ++i)
        o << (i ? ", " : "") << "[" << Coord(r.outline[i].st.x) << ", " << Coord(r.outline[i].st.y) << ", "
          << Coord(r.outline[i].ed.x) << ", " << Coord(r.outline[i].ed.y) << "]";
      o << "], \"relax\": [";
      // Each relaxed side is written as [side index, width in metres].
      for (std::size_t i = 0; i < in.relax.size(); ++i)
        o << (i ? ", " : "") << "[" << in.relax[i].side << ", " << NumberText(in.relax[i].width / 1000) << "]";
      o << "], \"verdict\": " << JsonText(r.verdict) << "}\n";
      ctx.out() << o.str();
    } else {
      ctx.out() << r.verdict << "\n"
                << "result: " << (r.pass ? "complies" : "fails") << "\n"
                << "limits: " << NumberText(in.nearHours) << " h beyond 5 m, " << NumberText(in.farHours) << " h beyond 10 m; plane "
                << NumberText(in.planeHeight / 1000) << " m; window " << NumberText(in.first) << "-" << NumberText(in.last) << " h; step "
                << in.stepSeconds << " s; mesh " << NumberText(r.mesh.m / 1000) << " m\n"
                << "longest shadow beyond 5 m: " << NumberText(r.maxNearHours) << " h, beyond 10 m: " << NumberText(r.maxFarHours)
                << " h\n";
      // The counts of violating cells and the overshoot are printed only for a failing building.
      // The marginal note below is printed whether the building passes or fails.
      if (!r.pass)
        ctx.out() << "violating cells: " << r.violatingCells << " (" << r.nearCells << " beyond 5 m, " << r.farCells
                  << " beyond 10 m) in " << r.regions.size() << " region(s)\n"
                  << "largest overshoot: " << NumberText(r.overshootHours) << " h; farthest: " << NumberText(r.farthestBeyond / 1000)
                  << " m beyond the " << NumberText(r.farthestLine / 1000.0) << " m line\n";
      if (r.marginal) ctx.out() << "note: the margin is below one evaluation step or one mesh cell\n";
    }
    return r.pass;
  }

  // The greatest height that passes and what limits it; true when one was found.
  bool printMaxHeight(Context& ctx, const command::TKiseiCommand::TLast& last) {
    const diagrams::TKiseiMaxHeight& r = last.maxHeight;
    const diagrams::TMaxHeightResult& m = r.search;
    // The scale factor is meaningful only in the Scale study mode. Elsewhere it prints as null in
    // JSON and is left out of the text.
    const bool scale = last.mode == diagrams::TStudyMode::Scale;
    // Turns millimetres into metres with two decimals. For example, 9500 gives "9.50".
    auto height = [](double mm) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.2f", mm / 1000);
      return std::string(buf);
    };
    // Prints a factor with four decimals. For example, 0.8 gives "0.8000".
    auto factor = [](double f) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.4f", f);
      return std::string(buf);
    };
    // What limits the height: the line and the point just above it.
    std::string limitedBy = m.unbounded ? "" : m.limit.limitedBy;
    // maxHeight is null when no height was found. factor is null unless a height was found in
    // Scale mode.
    if (json_) {
      std::ostringstream o;
      o << "{\"mode\": " << JsonText(diagrams::StudyModeName(last.mode)) << ", \"found\": " << (m.found ? "true" : "false")
        << ", \"maxHeight\": " << (m.found ? height(m.height) : "null") << ", \"factor\": "
        << (m.found && scale ? factor(r.factor) : "null") << ", \"drawnHeight\": " << height(r.drawnHeight)
        << ", \"limitedBy\": " << (limitedBy.empty() ? "null" : JsonText(limitedBy));
      // The limiting point, its overshoot and the failing height appear only when a limiting line
      // is named. An unbounded search leaves limitedBy empty and omits all three fields.
      if (!limitedBy.empty())
        o << ", \"limitPoint\": [" << Coord(m.limit.point.x) << ", " << Coord(m.limit.point.y)
          << "], \"overshootHours\": " << NumberText(m.limit.overshoot) << ", \"failsAt\": " << height(m.above);
      o << ", \"unbounded\": " << (m.unbounded ? "true" : "false") << ", \"steps\": " << m.steps
        << ", \"fullChecks\": " << r.fullChecks << ", \"cellChecks\": " << r.cellChecks
        << ", \"text\": " << JsonText(diagrams::MaxHeightText(last.mode, r)) << "}\n";
      ctx.out() << o.str();
    } else {
      ctx.out() << diagrams::MaxHeightText(last.mode, r) << "\n";
      if (m.found) {
        ctx.out() << "height: " << height(m.height) << " m (" << diagrams::StudyModeName(last.mode) << "; drawn "
                  << height(r.drawnHeight) << " m)\n";
        if (scale) ctx.out() << "factor: " << factor(r.factor) << "\n";
      } else {
        // With no passing height, the report gives the height the search found to fail (m.above).
        ctx.out() << "height: none (even " << height(m.above) << " m fails)\n";
      }
      // When neither a limiting line nor an unbounded search applies, no "limited by" line is
      // printed.
      if (!limitedBy.empty())
        ctx.out() << "limited by: the " << limitedBy << " line at (" << Coord(m.limit.point.x) << ", "
                  << Coord(m.limit.point.y) << "), shaded at least the limit at " << height(m.above) << " m ("
                  << NumberText(m.limit.overshoot) << " h over)\n";
      else if (m.unbounded)
        ctx.out() << "limited by: nothing up to the highest height tried\n";
      ctx.out() << "steps: " << m.steps << " (" << r.fullChecks << " full checks, " << r.cellChecks
                << " checks of the cells that can fail)\n";
    }
    // Returning found makes work exit with 3 when no height passes.
    return m.found;
  }

  std::string maxHeight_;
  std::string site_;
  TKiseiOptionTexts kisei_;
  bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> makeKiseiCommand() { return std::make_unique<KiseiCliCommand>(); }

}  // namespace shado::cli
