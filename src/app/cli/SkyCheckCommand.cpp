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
#include "geometry/Geometry.h"

namespace shado::cli {

namespace {

constexpr int kExitFails = 3;

std::string Num(double v, const char* fmt = "%.6g") {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

std::string JsonText(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

double Metres(const std::string& option, const std::string& text, bool positive = false) {
  double v = 0;
  if (!TextToNumber(text, v) || v < 0 || (positive && v <= 0))
    throw UsageError(option + ": '" + text + "' is not a length in metres" + (positive ? " above 0" : ""));
  return v * 1000;
}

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
  void declareOptions(CLI::App& sub) override {
    sub.add_option("--site", site_, "The site outline, selected as --select selects")->required()->option_text("SPEC");
    sub.add_option("--kind", kind_, "The slope: road, adjacent or north")
        ->required()
        ->check(CLI::IsMember({"road", "adjacent", "north"}))
        ->option_text("road|adjacent|north");
    sub.add_option("--zone", zone_,
                   "The zone: low1 low2 mid1 mid2 res1 res2 quasi-res rural nbr-com com quasi-ind ind excl-ind, or "
                   "its Japanese name (第一種低層住居専用地域 ...)")
        ->required()
        ->option_text("ZONE");
    sub.add_option("--road", road_,
                   "The side facing the road and the road's width in metres (sides numbered from 0 counter-clockwise "
                   "from the south-west vertex); needed for road, the sides not given are adjacent sides")
        ->option_text("SIDE:WIDTH");
    sub.add_option("--setback", setback_, "Setback (後退距離) from the boundary, metres")->option_text("M");
    sub.add_option("--across", across_, "Water, a park or a square across the road: its width in metres (令134条)")
        ->option_text("M");
    auto* far = sub.add_option("--far", far_, "Floor-area ratio in percent: gives the application distance (road)")
                    ->option_text("PCT");
    sub.add_option("--apply-distance", apply_, "The road slope's application distance in metres (instead of --far)")
        ->option_text("M")
        ->excludes(far);
    sub.add_option("--margin", margin_, "Safety margin in percentage points added to the conforming value (e.g. 0.02)")
        ->option_text("PCT");
    sub.add_flag("--json", json_, "Print the result as one JSON object");
    sub.add_option("--max-height", maxHeight_,
                   "Instead of the check: the greatest height at which every point passes, to 1 cm; scale: every "
                   "height times one factor, extrude: the plan raised as one flat-topped block (exit 0: found, 3: "
                   "even 1 m fails); with -o the building at that height goes on the layer of Layer.Kentou (default "
                   "SHADO_KENTOU)")
        ->check(CLI::IsMember({"scale", "extrude"}))
        ->option_text("scale|extrude");
  }

  void check() override {
    if (kind_ == "road") request_.kind = diagrams::TSlopeKind::Road;
    else if (kind_ == "adjacent") request_.kind = diagrams::TSlopeKind::Adjacent;
    else request_.kind = diagrams::TSlopeKind::North;
    if (!diagrams::FindZone(zone_))
      throw UsageError("--zone: '" + zone_ +
                       "' is not a zone (low1 low2 mid1 mid2 res1 res2 quasi-res rural nbr-com com quasi-ind ind "
                       "excl-ind, or the Japanese name)");
    request_.zone = zone_;
    if (!road_.empty()) {
      const auto colon = road_.find(':');
      double side = 0;
      if (colon == std::string::npos || !TextToNumber(road_.substr(0, colon), side) || side < 0 ||
          side != std::floor(side))
        throw UsageError("--road: '" + road_ + "' is not SIDE:WIDTH (a side number from 0 and a width in metres)");
      request_.roadSide = static_cast<int>(side);
      request_.roadWidth = Metres("--road", road_.substr(colon + 1), true);
    }
    if (!setback_.empty()) request_.setback = Metres("--setback", setback_);
    if (!across_.empty()) request_.across = Metres("--across", across_);
    if (!far_.empty()) {
      double v = 0;
      if (!TextToNumber(far_, v) || v <= 0) throw UsageError("--far: '" + far_ + "' is not a ratio in percent");
      request_.far = v;
    }
    if (!apply_.empty()) request_.applyDistance = Metres("--apply-distance", apply_, true);
    if (!margin_.empty()) {
      double v = 0;
      if (!TextToNumber(margin_, v) || v < 0) throw UsageError("--margin: '" + margin_ + "' is not percentage points");
      request_.margin = v;
    }
    if (request_.kind == diagrams::TSlopeKind::Road) {
      if (request_.roadSide < 0) throw UsageError("--kind road needs --road SIDE:WIDTH");
      if (!request_.far && !request_.applyDistance) throw UsageError("--kind road needs --far PCT or --apply-distance M");
    }
    request_.draw = !output_.empty() && maxHeight_.empty();
  }

  // The building, then the site.
  void answer(FormSession& s) override {
    DrawingCommand::answer(s);
    s.input->Push(ParseSelection(site_, s.host.document()));
  }

  int work(Context& ctx, FormSession& s, command::TShadoCommands& commands) override {
    if (!TakeBuilding(ctx, s, commands)) return kExitError;
    command::TSkyCheckCommand& check = commands.SkyCheck();
    check.Unattended = true;
    if (!maxHeight_.empty()) return workMaxHeight(ctx, s, check);
    try {
      check.Run(request_);
    } catch (const std::exception& e) {
      throw CliError(e.what());
    }
    s.ui.FinishProgress();
    s.FlushHistory(ctx.err());
    const auto& last = check.Last();
    if (last.selected == 0) throw CliError("the selection '" + site_ + "' holds no site outline (lines, polylines or circles)");
    if (!last.ran) {
      if (!s.ui.Failed()) throw CliError(last.result.error.empty() ? "the check did not run" : last.result.error);
      return kExitError;
    }
    const diagrams::TSkyCheckResult& r = last.result;
    if (json_) {
      std::ostringstream o;
      o << "{\"kind\": \"" << diagrams::SlopeKindName(r.kind) << "\", \"pass\": " << (r.pass ? "true" : "false")
        << ", \"margin\": " << Num(r.margin) << ", \"ratio\": " << Num(r.ratio)
        << ", \"applyDistance\": " << Num(r.applyDistance / 1000) << ", \"points\": [";
      for (std::size_t i = 0; i < r.points.size(); ++i) {
        const diagrams::TSkyCheckPointResult& p = r.points[i];
        o << (i ? ", " : "") << "{\"no\": " << p.point.no << ", \"x\": " << Num(static_cast<double>(p.point.at.x), "%.3f")
          << ", \"y\": " << Num(static_cast<double>(p.point.at.y), "%.3f")
          << ", \"z\": " << Num(static_cast<double>(p.point.at.z), "%.3f") << ", \"planned\": " << Num(p.planned, "%.4f")
          << ", \"conforming\": " << Num(p.conforming, "%.4f")
          << ", \"plannedTriangles\": " << Num(p.plannedTriangles, "%.4f")
          << ", \"conformingTriangles\": " << Num(p.conformingTriangles, "%.4f")
          << ", \"pass\": " << (p.pass ? "true" : "false") << "}";
      }
      o << "]}\n";
      ctx.out() << o.str();
    } else {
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
    SaveDrawing(ctx, s);
    if (s.ui.Failed()) return kExitError;
    return r.pass ? kExitOk : kExitFails;
  }

 private:
  int workMaxHeight(Context& ctx, FormSession& s, command::TSkyCheckCommand& check) {
    diagrams::TStudyMode mode = diagrams::TStudyMode::Scale;
    diagrams::ParseStudyMode(maxHeight_, mode);
    try {
      check.MaxHeight(request_, mode, !output_.empty(), s.form->Edit64.Text);
    } catch (const std::exception& e) {
      throw CliError(e.what());
    }
    s.ui.FinishProgress();
    s.FlushHistory(ctx.err());
    const auto& last = check.Last();
    if (last.selected == 0) throw CliError("the selection '" + site_ + "' holds no site outline (lines, polylines or circles)");
    const diagrams::TSkyMaxHeight& r = last.maxHeight;
    const diagrams::TMaxHeightResult& m = r.search;
    if (!last.ran) {
      if (!s.ui.Failed()) throw CliError(m.error.empty() ? "the search did not run" : m.error);
      return kExitError;
    }
    const bool scale = mode == diagrams::TStudyMode::Scale;
    auto height = [](double mm) { return Num(mm / 1000, "%.2f"); };
    const std::string limitedBy = m.unbounded ? "" : m.limit.limitedBy;
    const std::string text = diagrams::SkyMaxHeightText(mode, r);
    if (json_) {
      std::ostringstream o;
      o << "{\"kind\": \"" << diagrams::SlopeKindName(request_.kind) << "\", \"mode\": \""
        << diagrams::StudyModeName(mode) << "\", \"found\": " << (m.found ? "true" : "false")
        << ", \"maxHeight\": " << (m.found ? height(m.height) : "null")
        << ", \"factor\": " << (m.found && scale ? Num(r.factor, "%.4f") : "null")
        << ", \"drawnHeight\": " << height(r.drawnHeight) << ", \"limitedBy\": "
        << (limitedBy.empty() ? "null" : JsonText(limitedBy));
      if (!limitedBy.empty())
        o << ", \"limitPoint\": [" << Num(static_cast<double>(m.limit.point.x), "%.3f") << ", "
          << Num(static_cast<double>(m.limit.point.y), "%.3f") << "], \"shortBy\": " << Num(m.limit.overshoot, "%.3f")
          << ", \"failsAt\": " << height(m.above);
      o << ", \"unbounded\": " << (m.unbounded ? "true" : "false") << ", \"steps\": " << m.steps
        << ", \"text\": " << JsonText(text) << "}\n";
      ctx.out() << o.str();
    } else {
      ctx.out() << text << "\n";
      if (m.found) {
        ctx.out() << "height: " << height(m.height) << " m (" << diagrams::StudyModeName(mode) << "; drawn "
                  << height(r.drawnHeight) << " m)\n";
        if (scale) ctx.out() << "factor: " << Num(r.factor, "%.4f") << "\n";
      } else {
        ctx.out() << "height: none (even " << height(m.above) << " m fails)\n";
      }
      if (!limitedBy.empty())
        ctx.out() << "limited by: " << limitedBy << " at (" << Num(static_cast<double>(m.limit.point.x), "%.3f")
                  << ", " << Num(static_cast<double>(m.limit.point.y), "%.3f") << "), "
                  << Num(m.limit.overshoot, "%.3f") << " percentage points short at " << height(m.above) << " m\n";
      else if (m.unbounded)
        ctx.out() << "limited by: nothing up to the highest height tried\n";
      ctx.out() << "steps: " << m.steps << "\n";
    }
    SaveDrawing(ctx, s);
    if (s.ui.Failed()) return kExitError;
    return m.found ? kExitOk : kExitFails;
  }

  std::string maxHeight_;
  std::string site_, kind_, zone_, road_, setback_, across_, far_, apply_, margin_;
  bool json_ = false;
  command::TSkyCheckRequest request_;
};

}  // namespace

std::unique_ptr<Command> makeSkyCheckCommand() { return std::make_unique<SkyCheckCliCommand>(); }

}  // namespace shado::cli
