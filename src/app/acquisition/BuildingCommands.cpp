/*
 * Holds the building taken from the drawing and serves the 時刻 tab's buttons over it. The
 * constructor wires the form's command hooks to this object, and the destructor unhooks them.
 * Button2Click drives the CAD selection, passes the entities through ReadSelection and ConvertAll,
 * and copies the resulting edges into AryLineEnt_. The hourly commands then read those edges. They
 * also use a workspace kept across clicks, and they reach back into the form through the private
 * IHourlyForm overrides.
 */
#include "app/acquisition/BuildingCommands.h"

#include "app/acquisition/ReadSelection.h"
#include "automation/RunningObjects.h"

namespace shado::acquisition {

using namespace shado::cad;

TBuildingCommands::TBuildingCommands(form::TForm1& form, const CadPlatform& platform)
    : form_(form), platform_(platform), control_(platform) {
  form::TFormCommands& c = form_.Commands;
  // The lambdas capture this, so the form reaches this object through them until the destructor
  // clears them. HasBuilding turns true once a selection has produced at least one edge.
  c.HasBuilding = [this] { return !AryLineEnt_.empty(); };
  c.Button2Click = [this] { Button2Click(); };
  c.Button3Click = [this] { Button3Click(); };
  c.Button17Click = [this] { Button17Click(); };
  c.Button10Click = [this] { Button10Click(); };
}

// Clearing the hooks keeps the form from calling into a destroyed object when the form outlives
// this one.
TBuildingCommands::~TBuildingCommands() {
  form::TFormCommands& c = form_.Commands;
  c.HasBuilding = nullptr;
  c.Button2Click = c.Button3Click = c.Button17Click = c.Button10Click = nullptr;
}

void TBuildingCommands::Button2Click() {
  // The earlier run's state is reset before the CAD check, so even a click with no CAD running
  // clears the labels and sets both indices to -1.
  form_.ProgressFlag = false;
  form_.SetCaption(form_.Label22, "");
  form_.SetCaption(form_.Label2, "");
  form_.GB_hyoukaidx = -1;
  form_.GB_toujiidx = -1;

  if (!control_.IsCadRunning()) return;
  // The CAD gets a cancel and a short pause before the connection, so a command still pending
  // there does not take the selection.
  control_.SendCadCommand(kCancel);
  platform_.clock.Sleep(100);
  auto app = ConnectCad(platform_.objects);
  platform_.windows.SetForegroundWindow(app->MainWindow());
  auto doc = app->ActiveDocument();

  auto sets = doc->SelectionSets();
  std::shared_ptr<IGcadSelectionSet> set;
  for (int i = 0, n = sets->Count(); i < n; ++i) {
    auto s = sets->Item(i);
    // An existing set of this name is reused and emptied, because adding a second set with the
    // same name would clash.
    if (s->Name() == kSelectionSetName) {
      set = s;
      set->Clear();
      break;
    }
  }
  if (!set) set = sets->Add(kSelectionSetName);
  // The selection set goes in every case, an error included.
  struct DeleteSet {
    std::shared_ptr<IGcadSelectionSet> set;
    // The destructor runs on every way out, including the early return when nothing is selected. A
    // failing Delete is swallowed, so cleanup never replaces an exception already in flight.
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
    // Restore is built only after the window is minimised, and its destructor brings the window
    // back even if SelectOnScreen throws.
    ui.MinimizeMainWindow();
    Restore restore{ui};
    utility->Prompt(kSelectPrompt);
    set->SelectOnScreen({});
  }

  if (set->Count() == 0) {
    utility->Prompt(kNothingSelected);
    // An empty selection leaves AryLineEnt_ and the enabled commands as they were, so the earlier
    // building stays usable.
    return;
  }
  utility->Prompt(kSelected);
  // The lists are emptied first, because ConvertAll requires that AryShadoLine hold only the lines
  // just read.
  lists_.Clear();
  ReadSelection(*set, lists_);
  ConvertAll(lists_);
  AryLineEnt_ = lists_.AryShadoLine;

  form_.GB_cvsc = 0;
  // The preview's turn and tilt are set as they are, whatever range the
  // up-down controls step in.
  form_.UpDown4.Position = 60;
  form_.Ui().ControlChanged(form_.UpDown4);
  form_.GB_Draw3dVdeg = 60;
  form_.UpDown3.Position = 315;
  form_.Ui().ControlChanged(form_.UpDown3);
  form_.GB_Draw3dHdeg = 315;
  // The frame is redrawn only when some front end has registered DrawWaku3D.
  if (form_.Commands.DrawWaku3D) form_.Commands.DrawWaku3D(false);
  form_.EnableBuildingCommands();
}

void TBuildingCommands::N6Click() { form_.N6Click(); }

void TBuildingCommands::Button3Click() {
  // A fresh context is built on each click. It holds this object as the IHourlyForm, the current
  // edges and the workspace ws_, which survives between runs.
  diagrams::THourlyContext ctx{platform_, control_, *this, AryLineEnt_, ws_};
  diagrams::Button3Click(ctx);
}

void TBuildingCommands::Button17Click() {
  diagrams::THourlyContext ctx{platform_, control_, *this, AryLineEnt_, ws_};
  diagrams::Button17Click(ctx);
}

void TBuildingCommands::Button10Click() { diagrams::Button10Click(*this); }

diagrams::THourlyInputs TBuildingCommands::HourlyInputs() {
  diagrams::THourlyInputs in;
  in.Sun = form_.SunTexts();
  in.Edit11 = form_.Edit11.Text;
  in.Edit27 = form_.Edit27.Text;
  in.Edit38 = form_.Edit38.Text;
  in.CheckBox11 = form_.CheckBox11.Checked;
  return in;
}

TSunSettings& TBuildingCommands::Sun() { return form_.Sun; }
bool TBuildingCommands::RunFlag() { return form_.RunFlag; }
void TBuildingCommands::SetRunFlag(bool on) { form_.RunFlag = on; }
void TBuildingCommands::SetProgressFlag(bool on) { form_.ProgressFlag = on; }

// While a run is going, only Button10 (中止) is enabled. Taking a building (Button2) and starting
// another diagram (Button3, Button17) are locked until running turns false.
void TBuildingCommands::SetHourlyRunning(bool running) {
  form_.SetEnabled(form_.Button10, running);
  form_.SetEnabled(form_.Button2, !running);
  form_.SetEnabled(form_.Button3, !running);
  form_.SetEnabled(form_.Button17, !running);
}

void TBuildingCommands::SetProgressMax(int max) { form_.SetProgressMax(max); }
void TBuildingCommands::SetProgress(int position) { form_.SetProgress(position); }
int TBuildingCommands::Progress() { return form_.ProgressBar1.Position; }
void TBuildingCommands::ProcessMessages() { form_.Ui().ProcessMessages(); }
void TBuildingCommands::ShowMessage(const std::string& text) { form_.ShowMessage(text); }

void TBuildingCommands::AnimationFrame(double t) {
  // With no handler set, animation frames are silently skipped.
  if (OnAnimationFrame) OnAnimationFrame(t);
}

}  // namespace shado::acquisition
