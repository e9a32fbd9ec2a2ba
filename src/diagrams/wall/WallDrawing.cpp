/*
 * Writes the wall results into a CAD block. DrawKabeLine computes the grid and the time outlines
 * with ComputeKabeLine and adds them as lines, lightweight polylines and labels. DrawKabeTouji
 * runs ComputeKabeTouji with a report wired to the command UI, adds the level polylines and their
 * labels, and then adds a legend. Each function holds a Running guard, so the UI shows the running
 * state for the whole call, including early returns.
 */
#include "diagrams/wall/WallDrawing.h"

#include "diagrams/legend/LegendDrawing.h"

#include "cad/DrawingOutput.h"

namespace shado::diagrams {

namespace {

// Drops z, since wall coordinates are planar.
automation::GcadPoint P(const TAcadPoint& p) { return {static_cast<double>(p.x), static_cast<double>(p.y), 0}; }

std::shared_ptr<automation::IGcadLWPolyline> AddPolyline(automation::IGcadBlock& block, const TWallPolyline& pl) {
  automation::GcadVertexList v;
  // The vertex list is flat, two doubles (x, y) per vertex.
  v.reserve(pl.size() * 2);
  for (const TAcadPoint& p : pl) {
    v.push_back(static_cast<double>(p.x));
    v.push_back(static_cast<double>(p.y));
  }
  return block.AddLightWeightPolyline(v);
}

// Buttons off and the stop button on while a half runs; back afterwards.
struct Running {
  TCommandUi& ui;
  explicit Running(TCommandUi& u) : ui(u) { ui.SetRunning(true); }
  // The destructor runs on every return and resets the progress position to 0.
  ~Running() {
    ui.SetRunning(false);
    ui.SetPosition(0);
  }
};

}  // namespace

bool DrawKabeLine(TWallContext& ctx, const TWallInputs& in, TWallShadowResult* out) {
  Running running(ctx.ui);
  if (ctx.AryLineEnt.empty()) return false;
  // The dashed linetype is loaded before any entity in this call sets it.
  cad::LoadLinetype(ctx.app, cad::kDashedLinetype, cad::kLinetypeFile);
  cad::AddLayer(ctx.app, in.frameLayer);
  cad::AddLayer(ctx.app, in.wallLayer);
  const TWallShadowResult r = ComputeKabeLine(in, ctx.AryLineEnt, ctx.KabeEnt, ctx.sun, ctx.ws, &ctx.ui);
  for (const TWallGridLine& g : r.grid) {
    auto line = ctx.block.AddLine(P(g.a), P(g.b));
    line->SetColor(kGridColor);
    if (g.dashed) line->SetLinetype(cad::kDashedLinetype);
    line->SetLayer(in.frameLayer);
  }
  for (const TWallTime& t : r.times) {
    for (std::size_t k = 0; k < t.polylines.size(); ++k) {
      auto pl = AddPolyline(ctx.block, t.polylines[k]);
      pl->SetLayer(in.wallLayer);
      if (t.dashed) pl->SetLinetype(cad::kDashedLinetype);
      // Labels match polylines by index, because ComputeKabeLine pushes one label for each
      // polyline.
      const TWallLabel& l = t.labels[k];
      auto text = ctx.block.AddText(l.text, P(l.at), in.textHeight);
      text->SetLayer(in.wallLayer);
      text->SetHorizontalAlignment(automation::GcadHorizontalAlignment::Left);
      text->SetVerticalAlignment(automation::GcadVerticalAlignment::Top);
      text->SetTextAlignmentPoint(P(l.at));
      text->Update();
    }
  }
  // A stopped run keeps whatever was already added to the block but returns false; out still
  // receives the result.
  const bool ok = !r.cancelled;
  if (out) *out = r;
  return ok;
}

bool DrawKabeTouji(TWallContext& ctx, const TWallInputs& in, TWallToujiResult* out) {
  Running running(ctx.ui);
  if (ctx.AryLineEnt.empty()) return false;
  cad::LoadLinetype(ctx.app, cad::kDashedLinetype, cad::kLinetypeFile);
  cad::AddLayer(ctx.app, in.toujiLayer);
  TDiagramReport report;
  // Routes the computation's status and mesh-size texts to the UI's status slots, and its messages
  // to the UI's message display.
  report.status = [&](const std::string& s) { ctx.ui.SetStatus(1, s); };
  report.meshSize = [&](const std::string& s) { ctx.ui.SetStatus(0, s); };
  report.message = [&](const std::string& text, const std::string&) { ctx.ui.ShowMessage(text); };
  const TWallToujiResult r = ComputeKabeTouji(in, ctx.AryLineEnt, ctx.KabeEnt, ctx.sun, ctx.mesh, &ctx.ui, report);
  for (const TWallLevel& level : r.levels) {
    for (const TWallLevelLine& line : level.lines) {
      for (std::size_t k = 0; k < line.polylines.size(); ++k) {
        auto pl = AddPolyline(ctx.block, line.polylines[k]);
        pl->SetColor(level.color);
        pl->SetLayer(in.toujiLayer);
        const TWallLabel& l = line.labels[k];
        auto text = ctx.block.AddText(l.text, P(l.at), in.textHeight);
        text->SetRotation(l.angle);
        text->SetColor(level.color);
        text->SetLayer(in.toujiLayer);
      }
    }
  }
  // The legend is drawn only when the run was not stopped and some level line was drawn.
  const bool ok = !r.cancelled && r.Drawn();
  if (ok && ctx.legend && ctx.legend->on) {
    TLegendOptions opts = *ctx.legend;
    opts.at.reset();  // the block is placed as a whole: its legend sits beside the wall
    const std::vector<std::string> lines =
        LegendLines(ctx.sun, {ctx.sun.GB_kaisi, ctx.sun.GB_owari, StepHoursText(in.step) + " / " + StepSecondsText(in.stepSeconds)},
                    ctx.sun.GB_takasa / 1000);
    const double h = opts.textHeight;
    // The size passed to DrawLegend is the wall's plan length plus two text heights, by the block
    // height of the legend lines.
    const double length = static_cast<double>(Distance2D(ctx.KabeEnt.st, ctx.KabeEnt.ed));
    DrawLegend(ctx.app, ctx.block, opts, {length + 2 * h, LegendBlockHeight(lines.size(), h)}, lines);
  }
  if (out) *out = r;
  return ok;
}

}  // namespace shado::diagrams
