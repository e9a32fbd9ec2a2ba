// shado-cli skycheck IN.dxf --select SPEC --site SPEC --kind road|adjacent|north --zone ZONE ...: the
// sky-factor check of a slope limit (天空率による斜線制限の緩和). Prints the comparison table (--json: one
// JSON object); with -o draws the conforming building, the points and the table. Exit 0 when the
// planned building passes at every point, 3 when it does not.
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>

#include "app/cli/DrawingCommand.h"
#include "app/cli/SiteOptions.h"
#include "app/cli/SkyOptions.h"
#include "geometry/Geometry.h"

namespace shado::cli {

namespace {

// Exit code for a planned building that fails at some point, or a height search that finds no
// passing height.
constexpr int kExitFails = 3;

// check() turns the option texts into request_. answer() queues the building and then the site.
// work() either runs the check and prints the table, or, with --max-height, runs the height
// search; both go through Ran(), which turns errors and an empty site selection into CLI errors.
class SkyCheckCliCommand : public DrawingCommand {
 public:
  SkyCheckCliCommand()
      : DrawingCommand(
            {"skycheck",
             "The sky-factor check of a slope limit (road, adjacent lot or north side): the measurement points, the "
             "conforming building bounded by the slope planes, and at every point the sky factor of both buildings, "
             "exact and by the triangle method (planned: inscribed, rounded down; conforming: circumscribed, rounded "
             "up; the margin added to it). Exit 0: passes at every point, 3: fails. With -o the conforming building "
             "(layer SHADO_TEKIGO), the numbered points (SHADO_TSOKUTEI) and the comparison table 天空率比較表 "
             "(SHADO_THIKAKU) are drawn. A corner lot's wider-road rule is not applied: one road at a time",
             "The drawing with the building and the site", "Where to write the drawing with the result (optional)",
             false}) {}

 protected:
  // Here --kind and --zone are required, unlike in sheet, where the sky check is optional.
  void declareOptions(CLI::App& sub) override {
    AddSiteOption(sub, site_);
    sub.add_option("--kind", skyText_.kind, "The slope: road, adjacent or north")
        ->required()
        ->check(CLI::IsMember({"road", "adjacent", "north"}))
        ->option_text("road|adjacent|north");
    sub.add_option("--zone", skyText_.zone,
                   "The zone: low1 low2 mid1 mid2 res1 res2 quasi-res rural nbr-com com quasi-ind ind excl-ind, or "
                   "its Japanese name (第一種低層住居専用地域 ...)")
        ->required()
        ->option_text("ZONE");
    sub.add_option("--road", skyText_.road,
                   "The side facing the road and the road's width in metres (sides numbered from 0 counter-clockwise "
                   "from the south-west vertex); needed for road, the sides not given are adjacent sides")
        ->option_text("SIDE:WIDTH");
    sub.add_option("--setback", skyText_.setback, "Setback (後退距離) from the boundary, metres")->option_text("M");
    sub.add_option("--across", skyText_.across, "Water, a park or a square across the road: its width in metres (令134条)")
        ->option_text("M");
    // The option is kept so that --apply-distance can exclude it; only one of the two can give the
    // road's application distance.
    auto* far = sub.add_option("--far", skyText_.far, "Floor-area ratio in percent: gives the application distance (road)")
                    ->option_text("PCT");
    sub.add_option("--apply-distance", skyText_.apply, "The road slope's application distance in metres (instead of --far)")
        ->option_text("M")
        ->excludes(far);
    sub.add_option("--margin", skyText_.margin, "Safety margin in percentage points added to the conforming value (e.g. 0.02)")
        ->option_text("PCT");
    sub.add_flag("--json", json_, "Print the result as one JSON object");
    // A non-empty --max-height makes work() run the height search instead of the check.
    AddMaxHeightOption(sub, maxHeight_, "at which every point passes");
  }

  // The check draws its result only with -o and without --max-height; the search gets its own
  // drawing flag in workMaxHeight().
  void check() override {
    skyText_.ReadInto(request_);
    request_.draw = !output_.empty() && maxHeight_.empty();
  }

  // The building, then the site.
  void answer(FormSession& s) override {
    // The site selection is queued after the base's building answer, so the two are consumed in
    // that order.
    DrawingCommand::answer(s);
    s.input->Push(ParseSelection(site_, s.host.document()));
  }

  int work(Context& ctx, FormSession& s, command::TShadoCommands& commands) override {
    if (!TakeBuilding(ctx, s, commands)) return kExitError;
    command::TSkyCheckCommand& check = commands.SkyCheck();
    check.Unattended = true;
    if (!maxHeight_.empty()) return workMaxHeight(ctx, s, check);
    const auto& last = Ran(ctx, s, check, [&] { check.Run(request_); });
    // When the check did not run and the UI recorded no failure, its own error, or a generic
    // message, is raised. Otherwise Ran() has already flushed the UI's message, and only the exit
    // code is returned.
    if (!last.ran) {
      if (!s.ui.Failed()) throw CliError(last.result.error.empty() ? "the check did not run" : last.result.error);
      return kExitError;
    }
    const diagrams::TSkyCheckResult& r = last.result;
    if (json_) {
      std::ostringstream o;
      // The application distance is turned from millimetres into metres; for example 16000 prints
      // 16.
      o << "{\"kind\": \"" << diagrams::SlopeKindName(r.kind) << "\", \"pass\": " << (r.pass ? "true" : "false")
        << ", \"margin\": " << NumberText(r.margin) << ", \"ratio\": " << NumberText(r.ratio)
        << ", \"applyDistance\": " << NumberText(r.applyDistance / 1000) << ", \"points\": [";
      for (std::size_t i = 0; i < r.points.size(); ++i) {
        const diagrams::TSkyCheckPointResult& p = r.points[i];
        // A separator goes before every point but the first. Coordinates get three decimals and
        // the sky factors four.
        o << (i ? ", " : "") << "{\"no\": " << p.point.no << ", \"x\": " << NumberText(static_cast<double>(p.point.at.x), "%.3f")
          << ", \"y\": " << NumberText(static_cast<double>(p.point.at.y), "%.3f")
          << ", \"z\": " << NumberText(static_cast<double>(p.point.at.z), "%.3f") << ", \"planned\": " << NumberText(p.planned, "%.4f")
          << ", \"conforming\": " << NumberText(p.conforming, "%.4f")
          << ", \"plannedTriangles\": " << NumberText(p.plannedTriangles, "%.4f")
          << ", \"conformingTriangles\": " << NumberText(p.conformingTriangles, "%.4f")
          << ", \"pass\": " << (p.pass ? "true" : "false") << "}";
      }
      o << "]}\n";
      ctx.out() << o.str();
    } else {
      // The text form is a title line, then a tab-separated header of kSkyCheckColumnCount
      // columns, then one row per table row, then the summary lines.
      ctx.out() << diagrams::kSkyCheckTableTitle << "  " << diagrams::SlopeKindTitle(r.kind) << "\n";
      for (int c = 0; c < diagrams::kSkyCheckColumnCount; ++c)
        ctx.out() << (c ? "\t" : "") << diagrams::kSkyCheckColumns[c];
      ctx.out() << "\n";
      for (const diagrams::TSkyCheckTableRow& row : diagrams::SkyCheckTable(r)) {
        for (int c = 0; c < diagrams::kSkyCheckColumnCount; ++c) ctx.out() << (c ? "\t" : "") << row.cells[c];
        ctx.out() << "\n";
      }
      for (const std::string& line : diagrams::SkyCheckSummary(r)) ctx.out() << line << "\n";
      ctx.out() << "result: " << (r.pass ? "passes" : "fails") << "\n";
    }
    // Saving comes after printing, so a UI failure while saving returns kExitError even though the
    // result is already on the output.
    SaveDrawing(ctx, s);
    if (s.ui.Failed()) return kExitError;
    return r.pass ? kExitOk : kExitFails;
  }

 private:
  // Runs the check or the search (`run`), its errors as the command line's; the progress ended and the
  // command line's history shown. Throws when the site selection held no outline.
  template <class Run>
  const command::TSkyCheckCommand::TLast& Ran(Context& ctx, FormSession& s, command::TSkyCheckCommand& check, Run run) {
    // Any std::exception from the run becomes a CliError, whether it came from the check or from
    // the search.
    try {
      run();
    } catch (const std::exception& e) {
      throw CliError(e.what());
    }
    s.ui.FinishProgress();
    s.FlushHistory(ctx.err());
    const auto& last = check.Last();
    // Both callers get the empty-site error from here, before they look at the result.
    if (last.selected == 0) throw NoSiteError(site_);
    return last;
  }

  int workMaxHeight(Context& ctx, FormSession& s, command::TSkyCheckCommand& check) {
    diagrams::TStudyMode mode = diagrams::TStudyMode::Scale;
    // The mode starts as Scale; the option's check has already limited the text to scale or
    // extrude.
    diagrams::ParseStudyMode(maxHeight_, mode);
    // The search is asked to draw only when -o was given.
    const auto& last = Ran(ctx, s, check, [&] { check.MaxHeight(request_, mode, !output_.empty(), s.form->Edit64.Text); });
    const diagrams::TSkyMaxHeight& r = last.maxHeight;
    const diagrams::TMaxHeightResult& m = r.search;
    if (!last.ran) {
      if (!s.ui.Failed()) throw CliError(m.error.empty() ? "the search did not run" : m.error);
      return kExitError;
    }
    const bool scale = mode == diagrams::TStudyMode::Scale;
    // Millimetres are printed as metres to two decimals; for example 12340 prints 12.34.
    auto height = [](double mm) { return NumberText(mm / 1000, "%.2f"); };
    // An unbounded search has no limiting point, so limitedBy is left blank and no limit fields
    // are printed.
    const std::string limitedBy = m.unbounded ? "" : m.limit.limitedBy;
    const std::string text = diagrams::SkyMaxHeightText(mode, r);
    if (json_) {
      std::ostringstream o;
      o << "{\"kind\": \"" << diagrams::SlopeKindName(request_.kind) << "\", \"mode\": \""
        << diagrams::StudyModeName(mode) << "\", \"found\": " << (m.found ? "true" : "false")
        << ", \"maxHeight\": " << (m.found ? height(m.height) : "null")
        << ", \"factor\": " << (m.found && scale ? NumberText(r.factor, "%.4f") : "null")
        << ", \"drawnHeight\": " << height(r.drawnHeight) << ", \"limitedBy\": "
        << (limitedBy.empty() ? "null" : JsonText(limitedBy));
      // The limit point, the shortfall and the failing height appear only when a limit was named.
      if (!limitedBy.empty())
        o << ", \"limitPoint\": [" << NumberText(static_cast<double>(m.limit.point.x), "%.3f") << ", "
          << NumberText(static_cast<double>(m.limit.point.y), "%.3f") << "], \"shortBy\": " << NumberText(m.limit.overshoot, "%.3f")
          << ", \"failsAt\": " << height(m.above);
      o << ", \"unbounded\": " << (m.unbounded ? "true" : "false") << ", \"steps\": " << m.steps
        << ", \"text\": " << JsonText(text) << "}\n";
      ctx.out() << o.str();
    } else {
      ctx.out() << text << "\n";
      if (m.found) {
        ctx.out() << "height: " << height(m.height) << " m (" << diagrams::StudyModeName(mode) << "; drawn "
                  << height(r.drawnHeight) << " m)\n";
        if (scale) ctx.out() << "factor: " << NumberText(r.factor, "%.4f") << "\n";
      } else {
        // When nothing was found, m.above is the height that failed; the option help gives 1 m as
        // that case.
        ctx.out() << "height: none (even " << height(m.above) << " m fails)\n";
      }
      if (!limitedBy.empty())
        ctx.out() << "limited by: " << limitedBy << " at (" << NumberText(static_cast<double>(m.limit.point.x), "%.3f")
                  << ", " << NumberText(static_cast<double>(m.limit.point.y), "%.3f") << "), "
                  << NumberText(m.limit.overshoot, "%.3f") << " percentage points short at " << height(m.above) << " m\n";
      else if (m.unbounded)
        ctx.out() << "limited by: nothing up to the highest height tried\n";
      ctx.out() << "steps: " << m.steps << "\n";
    }
    SaveDrawing(ctx, s);
    if (s.ui.Failed()) return kExitError;
    return m.found ? kExitOk : kExitFails;
  }

  // An empty value means the ordinary check runs.
  std::string maxHeight_;
  std::string site_;
  TSkyOptionTexts skyText_;
  bool json_ = false;
  command::TSkyCheckRequest request_;
};

}  // namespace

std::unique_ptr<Command> makeSkyCheckCommand() { return std::make_unique<SkyCheckCliCommand>(); }

}  // namespace shado::cli
