#include "diagrams/hourly/Hourly.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "cad/DrawingOutput.h"
#include "automation/RunningObjects.h"

namespace shado::diagrams {

namespace {

constexpr long double kDegToRad = 0.017453292519943295769L;
constexpr double kRadToDeg = 57.29577951308232;

// The number of time steps the progress bar counts, kept within its range.
int StepCount(double first, double last, double step) {
  const double n = std::trunc((last - first) / step) + 1;
  if (!(n > 0)) return 0;
  if (n >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(n);
}

}  // namespace

std::string HourlyLabel(double t, double azimuth, bool timeOnly) {
  std::string label = TimeToHM(t);
  if (timeOnly) return label;
  char deg[64];
  std::snprintf(deg, sizeof deg, "%.2f", azimuth * kRadToDeg);
  return label + " " + deg + "%%d";
}

void DrawShadoLine(THourlyContext& ctx, const THourlyInputs& in, bool AnimeFlag) {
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

  if (ctx.AryLineEnt.empty() || !ctx.cad.IsCadRunning()) return;

  auto app = cad::ConnectCad(ctx.platform.objects);
  auto doc = app->ActiveDocument();
  auto space = doc->ModelSpace();
  cad::UndoBracket undo(*doc);  // ended (and regenerated) even when an error ends the command
  ctx.platform.windows.SetForegroundWindow(app->MainWindow());
  cad::LoadLinetype(*app, cad::kDashedLinetype, cad::kLinetypeFile);
  cad::AddLayer(*app, in.Layer);

  ui.SetRunning(true);

  const TSunSettings& sun = ctx.sun;
  const double first = sun.GB_kaisi;
  const double last = sun.GB_owari;
  const double step = in.Step;
  const double h = sun.GB_takasa;

  if (!(step > 0)) {
    ui.ShowMessage(kBadStepMessage);
  } else if (first > last) {
    ui.ShowMessage(kBadWindowMessage);
  } else {
    const int steps = StepCount(first, last, step);
    ui.SetMaximum(steps);
    ui.SetPosition(0);

    for (double t = first; t <= last; t += step) {
      ui.Advance();
      if (ui.IsCancelled()) {
        ctx.ws.AryShadoLine.clear();
        break;
      }
      ui.ProcessMessages();

      double azimuth = 0, ratio = 1;
      GetTaiyouIti(sun, t, azimuth, ratio);
      const long double angle = ShadowAngle(sun, azimuth);

      auto draw = [&](const TOutlineWorkspace& ws) {
        cad::GcadVertexList vertices;
        vertices.reserve(ws.AryShadoLine.size() * 2);
        for (const TLineEnt& side : ws.AryShadoLine) {
          vertices.push_back(static_cast<double>(side.st.x));
          vertices.push_back(static_cast<double>(side.st.y));
        }
        auto outline = space->AddLightWeightPolyline(vertices);
        outline->SetClosed(true);
        outline->SetLayer(in.Layer);
        if (t - std::trunc(t) > 0) outline->SetLinetype(cad::kDashedLinetype);

        const TAcadPoint north = NorthmostVertex(ws, sun.GB_kita * kDegToRad);
        const cad::GcadPoint at{static_cast<double>(north.x), static_cast<double>(north.y), h};
        auto label = space->AddText(HourlyLabel(t, azimuth, in.TimeOnly), at, in.TextHeight);
        label->SetScaleFactor(kLabelWidthFactor);
        label->SetLayer(in.Layer);

        if (AnimeFlag) {
          doc->Regen();
          ui.ProcessMessages();
          ui.AnimationFrame(t);
          ctx.platform.clock.Sleep(kAnimationPauseMs);
          outline->Delete();
          label->Delete();
        }
      };

      const TOutlineResult r = ShadowOutlines(ctx.ws, ctx.AryLineEnt, angle, ratio, h, draw, &ui);
      if (r.cancelled) continue;
      if (r.traceFailed && r.rinkakuLeft > 3) ui.ShowMessage(TimeToHMS(t) + kTraceFailedMessage);
    }
    ui.SetPosition(steps);
  }
  undo.End();
}

}  // namespace shado::diagrams
