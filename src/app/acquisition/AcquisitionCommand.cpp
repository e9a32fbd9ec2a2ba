/*
 * Reads the user's on-screen pick from the running CAD into the shared line lists, converts it and
 * makes it the model's lines, recording each picked object's id and marking the model current. The
 * steps run in order: cancel any CAD command, connect, bring the CAD forward, select, read, then
 * reset the preview's angles and enable the building commands.
 */
#include "app/acquisition/AcquisitionCommand.h"

#include "app/acquisition/ReadSelection.h"
#include "automation/RunningObjects.h"
#include "cad/DrawingOutput.h"

namespace shado::acquisition {

using namespace shado::cad;
using namespace shado::automation;

void TAcquisitionCommand::Button2Click() {
  form_.SetCaption(form_.Label22, "");
  form_.SetCaption(form_.Label2, "");
  form_.GB_hyoukaidx = -1;
  form_.GB_toujiidx = -1;

  // Without a running CAD only the cleared captions and indices remain.
  if (!cad_.IsCadRunning()) return;
  cad_.SendCadCommand(kCancel);
  platform_.clock.Settle(100);
  auto app = ConnectCad(platform_.objects);
  platform_.windows.SetForegroundWindow(app->MainWindow());
  auto doc = app->ActiveDocument();

  // The selection set goes in every case, an error included.
  auto set = GetSelSet(*doc, kSelectionSetName);
  // The deleter removes the set on every exit, the empty-selection return included.
  TSelectionSetDeleter deleteSet(set);

  auto utility = doc->Utility();
  {
    // The main window stays aside only for this scope, while the user picks.
    form::TMainWindowAside aside(form_.Ui());
    utility->Prompt(kSelectPrompt);
    set->SelectOnScreen({});
  }

  if (set->Count() == 0) {
    utility->Prompt(kNothingSelected);
    return;
  }
  utility->Prompt(kSelected);
  // Cleared first so nothing from an earlier selection survives.
  lists_.Clear();
  ReadSelection(*set, lists_);
  ConvertAll(lists_);
  model_.AryLineEnt = lists_.AryShadoLine;
  model_.SourceIds.clear();
  for (int i = 0; i < set->Count(); ++i) model_.SourceIds.push_back(set->Item(i)->ObjectID());
  model_.Stale = false;

  form_.GB_cvsc = 0;
  // The preview's turn and tilt are set as they are, whatever range the
  // up-down controls step in.
  form_.UpDown4.Position = 60;
  form_.Ui().ControlChanged(form_.UpDown4);
  form_.GB_Draw3dVdeg = 60;
  form_.UpDown3.Position = 315;
  form_.Ui().ControlChanged(form_.UpDown3);
  form_.GB_Draw3dHdeg = 315;
  if (form_.Commands.DrawWaku3D) form_.Commands.DrawWaku3D(false);
  form_.EnableBuildingCommands();
}

}  // namespace shado::acquisition
