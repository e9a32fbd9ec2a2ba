/*
 * Draws the hourly diagram into the running CAD. DrawShadoLine connects to the CAD, opens an undo
 * bracket, and loads the dashed linetype and the layer. It then runs ComputeHourly with a drawing
 * callback, which adds each traced time's outlines and labels to model space on this thread as
 * they arrive. In animation mode each outline and its label are shown for a pause and then
 * deleted. Otherwise, once tracing ends, a legend goes under the extents of the building and all
 * outlines. A scope guard restores the buttons and clears the progress bar on every exit.
 */
#include "diagrams/hourly/HourlyDrawing.h"

#include "automation/RunningObjects.h"
#include "cad/DrawingOutput.h"
#include "diagrams/legend/LegendDrawing.h"

namespace shado::diagrams {

THourlyResult DrawShadoLine(THourlyContext& ctx, const THourlyInputs& in, bool AnimeFlag) {
  TCommandUi& ui = ctx.ui;
  // However the command ends, the starting buttons come back and the
  // progress bar is cleared.
  struct Restore {
    TCommandUi& ui;
    ~Restore() {
      ui.SetRunning(false);
      ui.SetPosition(0);
    }
  } restore{ui};

  // Without a building or a running CAD the result is default-constructed: no flags set, no times,
  // and the drawing is untouched.
  if (ctx.AryLineEnt.empty() || !ctx.cad.IsCadRunning()) return {};

  auto app = automation::ConnectCad(ctx.platform.objects);
  auto doc = app->ActiveDocument();
  auto space = doc->ModelSpace();
  cad::UndoBracket undo(*doc);  // ended (and regenerated) even when an error ends the command
  ctx.platform.windows.SetForegroundWindow(app->MainWindow());
  // Loaded before tracing starts, because non-whole-hour outlines set this linetype by name while
  // drawing.
  cad::LoadLinetype(*app, cad::kDashedLinetype, cad::kLinetypeFile);
  cad::AddLayer(*app, in.Layer);

  ui.SetRunning(true);

  TDiagramReport report;
  // Only the text reaches the window; the second argument is ignored.
  report.message = [&](const std::string& text, const std::string&) { ui.ShowMessage(text); };
  // Each time is drawn as soon as it is traced, on this thread.
  auto draw = [&](const THourlyTime& time) {
    for (const THourlyOutline& polygon : time.outlines) {
      automation::GcadVertexList vertices;
      // The polyline takes flat x,y pairs in plan, so a four-vertex outline becomes eight doubles;
      // only the label keeps z.
      vertices.reserve(polygon.points.size() * 2);
      for (const TAcadPoint& p : polygon.points) {
        vertices.push_back(static_cast<double>(p.x));
        vertices.push_back(static_cast<double>(p.y));
      }
      auto outline = space->AddLightWeightPolyline(vertices);
      outline->SetClosed(true);
      outline->SetLayer(in.Layer);
      if (time.dashed) outline->SetLinetype(cad::kDashedLinetype);

      const automation::GcadPoint at{static_cast<double>(polygon.label.x), static_cast<double>(polygon.label.y),
                              static_cast<double>(polygon.label.z)};
      auto label = space->AddText(time.label, at, in.TextHeight);
      label->SetScaleFactor(kLabelWidthFactor);
      label->SetLayer(in.Layer);

      // This runs per outline, not per time, so a time with three outlines takes about three
      // pauses of kAnimationPauseMs, and nothing stays in the drawing afterwards.
      if (AnimeFlag) {
        doc->Regen();
        ui.ProcessMessages();
        ui.AnimationFrame(time.t);
        ctx.platform.clock.Sleep(kAnimationPauseMs);
        outline->Delete();
        label->Delete();
      }
    }
  };
  // ComputeHourly calls draw for each time in order on this thread, and uses ui for the step count
  // and for stop requests.
  THourlyResult result = ComputeHourly(in, ctx.AryLineEnt, ctx.sun, ctx.ws, &ui, draw, report);
  // The legend beside the building and its outlines, in the same undo group.
  if (ctx.legend && ctx.legend->on && !AnimeFlag && !result.times.empty()) {
    TLegendExtents extents;
    for (const TLineEnt& e : ctx.AryLineEnt) {
      extents.Add(static_cast<double>(e.st.x), static_cast<double>(e.st.y));
      extents.Add(static_cast<double>(e.ed.x), static_cast<double>(e.ed.y));
    }
    for (const THourlyTime& time : result.times)
      for (const THourlyOutline& polygon : time.outlines)
        for (const TAcadPoint& p : polygon.points) extents.Add(static_cast<double>(p.x), static_cast<double>(p.y));
    // The window runs from GB_kaisi to GB_owari with the step as text (0.5 gives "0:30"); the
    // plane height is divided by 1000 before being passed as metres.
    DrawDiagramLegend(*app, *space, *ctx.legend, extents, ctx.sun,
                      {ctx.sun.GB_kaisi, ctx.sun.GB_owari, StepHoursText(in.Step)}, ctx.sun.GB_takasa / 1000);
  }
  undo.End();
  return result;
}

}  // namespace shado::diagrams
