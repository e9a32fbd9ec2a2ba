#include "app/command/EqualTimeCommand.h"

#include "app/command/LegendOptions.h"

#include <algorithm>

#include "automation/RunningObjects.h"
#include "diagrams/equaltime/EqualTimeDrawing.h"

namespace shado::command {

namespace {

// The row of the start-up tables for the chosen step: the last row when nothing is chosen.
int StepRow(const form::TForm1& form) {
  const int index = form.RadioGroup5.ItemIndex;
  const int last = static_cast<int>(form::TForm1::HyoukaByou.size()) - 1;
  return index >= 0 && index < last ? index : last;
}

// The checked durations and the step: what the mesh-size preview needs.
void ReadLevels(const form::TForm1& form, diagrams::TEqualTimeInputs& in) {
  for (int i = 0; i < diagrams::kLevelCount; ++i)
    in.levels[i] = static_cast<std::size_t>(i) < form.CheckListBox1.Checked.size() && form.CheckListBox1.Checked[i];
  const int row = StepRow(form);
  in.stepSeconds = form::TForm1::HyoukaByou[row];
  in.meshCells = form::TForm1::ToujiMeshSu[row];
}

}  // namespace

diagrams::TEqualTimeInputs TEqualTimeCommand::ReadInputs(const form::TForm1& form) {
  diagrams::TEqualTimeInputs in;
  ReadLevels(form, in);
  in.smoothing = form.CheckBox8.Checked;
  in.smoothFactor = std::clamp(form.UpDown5.Position, form.UpDown5.Min, form.UpDown5.Max);
  in.layer = form.Edit28.Text;
  in.textHeight = form.Number(form.Edit38);
  return in;
}

bool ReadyForBuilding(form::TForm1& form, const cad::CadPlatform& platform, cad::CadWindowControl& host,
                      const acquisition::TBuildingModel& model) {
  if (model.empty()) {
    form.ShowMessage(diagrams::kToujiNoBuildingMessage);
    return false;
  }
  if (!host.IsCadRunning()) {
    form.ShowMessage(kNoCadMessage);
    return false;
  }
  host.SendCadCommand(cad::kCancel);
  platform.clock.Settle(100);
  return true;
}

void TEqualTimeCommand::Button6Click() {
  form_.SetCaption(form_.Label2, "");
  if (!ReadyForBuilding(form_, platform_, cad_, model_)) return;
  // Everything is read and checked before the drawing is touched.
  form_.SetSunConstants();
  diagrams::TEqualTimeInputs in = ReadInputs(form_);
  in.threads = Threads;
  const diagrams::TLegendOptions legend = LegendOptionsOf(form_);

  // However the run ends (done, stopped, an error of the drawing), the starting buttons come back,
  // 中止 goes off and the progress bar is cleared.
  struct Restore {
    form::TForm1& form;
    ~Restore() {
      form.RunEsc();
      form.SetProgress(0);
    }
  } restore{form_};
  ui_.SetRunning(true);

  diagrams::TDiagramReport report;
  report.status = [this](const std::string& text) { form_.SetCaption(form_.Label2, text); };
  report.meshSize = [this](const std::string& text) { form_.SetCaption(form_.Label22, text); };
  report.message = [this](const std::string& text, const std::string& caption) {
    form_.ShowMessage(text, caption.empty() ? form::TForm1::kApplicationTitle : caption);
  };
  last_ = {};
  last_ = diagrams::DrawToujikan5A(platform_, in, model_.AryLineEnt, form_.Sun, ws_, &ui_, report, &legend);
}

void TEqualTimeCommand::CheckListBox1Click() {
  // Never while a run uses the counter grid.
  if (!form_.Button6.Enabled || model_.empty()) return;
  diagrams::TEqualTimeInputs in;
  ReadLevels(form_, in);
  in.threads = Threads;
  const int first = form_.CheckListBox1.FirstChecked();
  const int step = form_.RadioGroup5.ItemIndex;
  if ((first >= 0 ? first : -2) == form_.GB_toujiidx && step == form_.GB_hyoukaidx) return;
  form_.SetCaption(form_.Label22, "");
  form_.SetCaption(form_.Label2, "");
  form_.SetSunConstants();
  diagrams::TMeshPreviewState state{form_.GB_toujiidx, form_.GB_hyoukaidx};
  // The coarse pass is short and handles no events, so nothing can start under it.
  const auto label = diagrams::CheckListBox1Click(state, step, in, model_.AryLineEnt, form_.Sun, ws_);
  form_.GB_toujiidx = state.GB_toujiidx;
  form_.GB_hyoukaidx = state.GB_hyoukaidx;
  if (label) form_.SetCaption(form_.Label22, *label);
}

}  // namespace shado::command
