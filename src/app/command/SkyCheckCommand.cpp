#include "app/command/SkyCheckCommand.h"

#include "app/acquisition/ReadSelection.h"
#include "app/command/EqualTimeCommand.h"
#include "automation/RunningObjects.h"
#include "cad/DrawingOutput.h"
#include "diagrams/equaltime/EqualTime.h"

namespace shado::command {

void TSkyCheckCommand::Run(const TSkyCheckRequest& request) {
  last_ = {};
  if (model_.empty()) {
    form_.ShowMessage(diagrams::kToujiNoBuildingMessage);
    return;
  }
  if (!cad_.IsCadRunning()) {
    form_.ShowMessage(kNoCadMessage);
    return;
  }
  cad_.SendCadCommand(cad::kCancel);
  platform_.clock.Settle(100);
  // Everything is read before the drawing is touched.
  diagrams::TSkyCheckInput in;
  in.kind = request.kind;
  in.zone = request.zone;
  in.roadSide = request.roadSide;
  in.roadWidth = request.roadWidth;
  in.setback = request.setback;
  in.across = request.across;
  in.far = request.far;
  in.applyDistance = request.applyDistance;
  in.margin = request.margin;
  in.north = form_.Number(form_.Edit12);
  in.building = model_.AryLineEnt;
  const double scale = form_.Number(form_.Edit19);

  auto app = automation::ConnectCad(platform_.objects);
  platform_.windows.SetForegroundWindow(app->MainWindow());
  auto doc = app->ActiveDocument();

  last_.selected = acquisition::SelectSite(*doc, form_.Ui(), kSkyCheckSelectPrompt, lists_);
  if (last_.selected <= 0) return;
  acquisition::ConvertAll(lists_);
  in.site = lists_.AryShadoLine;
  lists_.Clear();

  {
    struct Restore {
      form::TForm1& form;
      ~Restore() {
        form.RunEsc();
        form.SetProgress(0);
      }
    } restore{form_};
    ui_.SetRunning(true);
    last_.result = diagrams::SkyCheck(in, &ui_);
  }
  const diagrams::TSkyCheckResult& r = last_.result;
  if (!r.ok) {
    if (!r.cancelled) form_.ShowMessage("天空率の判定ができません: " + r.error);
    return;
  }
  last_.ran = true;
  if (request.draw) {
    diagrams::TSkyCheckDrawInputs draw;
    draw.textHeight = 2.5 * (scale > 0 ? scale : 100);
    draw.table = request.tableAt;
    last_.drawn = diagrams::DrawSkyCheck(*app, *doc, r, draw);
  }
  const auto summary = diagrams::SkyCheckSummary(r);
  if (!summary.empty()) doc->Utility()->Prompt("\r\n" + summary.front() + "\r\n");
}

}  // namespace shado::command
