/*
 * Button20Click is the whole 境界線作成 run: it cancels the drawing host's running command, reads the
 * layer, lets the user select the site, and converts what was read. It then builds the boundary
 * lines from the converted lines and draws them. last_ records the run's counts and message for
 * Last().
 */
#include "app/command/BoundaryCommand.h"

#include "app/acquisition/ReadSelection.h"
#include "automation/RunningObjects.h"
#include "cad/DrawingOutput.h"

namespace shado::command {

std::string TBoundaryCommand::ReadLayer(const form::TForm1& form) {
  return form.Edit39.Text;
}

void TBoundaryCommand::Button20Click() {
  // The record is reset first, so a run that returns early (no host, nothing selected) reports
  // zero selected and zero drawn.
  last_ = {};
  if (!cad_.IsCadRunning()) return;
  cad_.SendCadCommand(cad::kCancel);
  platform_.clock.Settle(100);
  const std::string layer = ReadLayer(form_);

  auto app = automation::ConnectCad(platform_.objects);
  platform_.windows.SetForegroundWindow(app->MainWindow());
  auto doc = app->ActiveDocument();

  last_.selected = acquisition::SelectSite(*doc, form_.Ui(), diagrams::kKyoukaiSelectPrompt, lists_);
  // With nothing read from the selection, nothing is converted or drawn.
  if (last_.selected <= 0) return;
  acquisition::ConvertAll(lists_);

  const diagrams::TKyoukaiResult result = diagrams::MakeKyoukaisen(lists_.AryShadoLine, ws_);
  // The lists are cleared once the result is built, so the next run's selection does not add to
  // this one.
  lists_.Clear();
  last_.message = result.message;
  last_.drawn = diagrams::DrawKyoukaisen(*app, *doc, result, layer);
}

}  // namespace shado::command
