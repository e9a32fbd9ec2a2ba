#include "diagrams/hourly/Hourly.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <optional>

#include "cad/DrawingOutput.h"
#include "automation/RunningObjects.h"

namespace shado::diagrams {

namespace {

constexpr long double kDegToRad = 0.017453292519943295769L;
constexpr double kRadToDeg = 57.29577951308232;

// The stop button and the GUI's event loop, as the outline routines see them.
class FormProgress : public TProgress {
 public:
  explicit FormProgress(IHourlyForm& form) : form_(form) {}
  void ProcessMessages() override { form_.ProcessMessages(); }
  bool IsCancelled() const override { return !form_.RunFlag(); }

 private:
  IHourlyForm& form_;
};

double Number(const std::string& field, const std::string& text) {
  double v = 0;
  if (!TextToNumber(text, v)) throw TSunInputError(field, text);
  return v;
}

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

void Button3Click(THourlyContext& ctx) {
  ctx.form.SetProgressFlag(false);
  if (!ctx.cad.IsCadRunning()) return;
  ctx.cad.SendCadCommand(cad::kCancel);
  ctx.platform.clock.Sleep(100);
  if (!ctx.AryLineEnt.empty()) DrawShadoLine(ctx, false);
}

void Button17Click(THourlyContext& ctx) {
  ctx.form.SetProgressFlag(false);
  if (!ctx.cad.IsCadRunning()) return;
  ctx.cad.SendCadCommand(cad::kCancel);
  ctx.platform.clock.Sleep(100);
  if (!ctx.AryLineEnt.empty()) DrawShadoLine(ctx, true);
}

void Button10Click(IHourlyForm& form) { form.SetRunFlag(false); }

void DrawShadoLine(THourlyContext& ctx, bool AnimeFlag) {
  IHourlyForm& form = ctx.form;
  // However the command ends, the starting buttons come back and the
  // progress bar is cleared.
  struct Restore {
    IHourlyForm& form;
    ~Restore() {
      form.SetHourlyRunning(false);
      form.SetProgress(0);
    }
  } restore{form};

  if (ctx.AryLineEnt.empty() || !ctx.cad.IsCadRunning()) return;

  auto app = cad::ConnectCad(ctx.platform.objects);
  auto doc = app->ActiveDocument();
  auto space = doc->ModelSpace();
  cad::UndoBracket undo(*doc);  // ended (and regenerated) even when an error ends the command
  ctx.platform.windows.SetForegroundWindow(app->MainWindow());
  const THourlyInputs in = form.HourlyInputs();
  cad::LoadLinetype(*app, cad::kDashedLinetype, cad::kLinetypeFile);
  cad::AddLayer(*app, in.Edit27);

  form.SetRunFlag(true);
  form.SetHourlyRunning(true);

  TSunSettings& sun = form.Sun();
  SetSunConstants(sun, in.Sun);
  const double first = sun.GB_kaisi;
  const double last = sun.GB_owari;
  const double step = Number("Edit11", in.Edit11);
  const double h = sun.GB_takasa;
  std::optional<double> textHeight;  // converted when the first label is drawn

  if (!(step > 0)) {
    form.ShowMessage(kBadStepMessage);
  } else if (first > last) {
    form.ShowMessage(kBadWindowMessage);
  } else {
    const int steps = StepCount(first, last, step);
    form.SetProgressMax(steps);
    form.SetProgress(0);
    FormProgress progress(form);

    for (double t = first; t <= last; t += step) {
      form.SetProgress(form.Progress() + 1);
      if (!form.RunFlag()) {
        ctx.ws.AryShadoLine.clear();
        break;
      }
      form.ProcessMessages();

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
        outline->SetLayer(in.Edit27);
        if (t - std::trunc(t) > 0) outline->SetLinetype(cad::kDashedLinetype);

        const TAcadPoint north = NorthmostVertex(ws, sun.GB_kita * kDegToRad);
        const cad::GcadPoint at{static_cast<double>(north.x), static_cast<double>(north.y), h};
        if (!textHeight) textHeight = Number("Edit38", in.Edit38);
        auto label = space->AddText(HourlyLabel(t, azimuth, in.CheckBox11), at, *textHeight);
        label->SetScaleFactor(kLabelWidthFactor);
        label->SetLayer(in.Edit27);

        if (AnimeFlag) {
          doc->Regen();
          form.ProcessMessages();
          form.AnimationFrame(t);
          ctx.platform.clock.Sleep(kAnimationPauseMs);
          outline->Delete();
          label->Delete();
        }
      };

      const TOutlineResult r = ShadowOutlines(ctx.ws, ctx.AryLineEnt, angle, ratio, h, draw, &progress);
      if (r.cancelled) continue;
      if (r.traceFailed && r.rinkakuLeft > 3) form.ShowMessage(TimeToHMS(t) + kTraceFailedMessage);
    }
    form.SetProgress(steps);
  }
  undo.End();
}

}  // namespace shado::diagrams
