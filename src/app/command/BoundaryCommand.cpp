#include "app/command/BoundaryCommand.h"

#include "app/acquisition/ReadSelection.h"
#include "automation/RunningObjects.h"
#include "cad/DrawingOutput.h"

namespace shado::command {

std::string TBoundaryCommand::ReadLayer(const form::TForm1& form) {
  return form.Edit39.Text;
}

void TBoundaryCommand::Button20Click() {
  last_ = {};
  if (!cad_.IsCadRunning()) return;
  cad_.SendCadCommand(cad::kCancel);
  platform_.clock.Sleep(100);
  const std::string layer = ReadLayer(form_);

  auto app = cad::ConnectCad(platform_.objects);
  platform_.windows.SetForegroundWindow(app->MainWindow());
  auto doc = app->ActiveDocument();

  auto set = cad::GetTempSelSet(*doc);
  // The scratch set goes in every case, an error included.
  struct DeleteSet {
    std::shared_ptr<cad::IGcadSelectionSet> set;
    ~DeleteSet() {
      try {
        set->Delete();
      } catch (const std::exception&) {
      }
    }
  } deleteSet{set};

  auto utility = doc->Utility();
  {
    form::IFormUi& ui = form_.Ui();
    struct Restore {
      form::IFormUi& ui;
      ~Restore() { ui.RestoreMainWindow(); }
    };
    ui.MinimizeMainWindow();
    Restore restore{ui};
    utility->Prompt(diagrams::kKyoukaiSelectPrompt);
    set->SelectOnScreen({});
  }

  lists_.Clear();
  acquisition::ReadSelection(*set, lists_);
  // Arcs and ellipses alone make no site.
  last_.selected = static_cast<int>(lists_.AryShadoLine.size() + lists_.AryCircleEnt.size() + lists_.AryLwpEnt.size());
  if (last_.selected <= 0) return;
  acquisition::ConvertAll(lists_);

  const diagrams::TKyoukaiResult result = diagrams::MakeKyoukaisen(lists_.AryShadoLine, ws_);
  lists_.Clear();
  last_.message = result.message;
  last_.drawn = diagrams::DrawKyoukaisen(*app, *doc, result, layer);
}

}  // namespace shado::command
