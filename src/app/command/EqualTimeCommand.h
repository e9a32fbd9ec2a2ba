// 等時間日影, 中止 and the mesh-size preview of the 等時間 tab: the equal-time shadow diagram of the
// building model.
//
// The command reads and checks its inputs from the form (ReadInputs), refreshes the sun settings and
// hands numbers, the layer name and flags to the diagram; the progress bar, 中止, the statuses
// (Label2, Label22) and the message boxes go through the tab's command UI.
#pragma once

#include "app/acquisition/BuildingModel.h"
#include "app/command/FormCommandUi.h"
#include "app/form/TForm1.h"
#include "cad/Platform.h"
#include "cad/WindowControl.h"
#include "diagrams/equaltime/EqualTime.h"

namespace shado::command {

// The box shown by 等時間日影 when no drawing host answers.
inline constexpr const char* kNoCadMessage = "有効なCADが見つかりません．";

// What every command over the acquired building does first: without a building (取得) or a drawing
// host that answers, the message box and false; else the host's running command cancelled and
// settled, and true.
bool ReadyForBuilding(form::TForm1& form, const cad::CadPlatform& platform, cad::CadWindowControl& cad,
                      const acquisition::TBuildingModel& model);

class TEqualTimeCommand {
 public:
  TEqualTimeCommand(form::TForm1& form, const cad::CadPlatform& platform, cad::CadWindowControl& cad,
                    const acquisition::TBuildingModel& model)
      : form_(form), platform_(platform), cad_(cad), model_(model), ui_(form, form.Button7) {}

  // The diagram's inputs from the form: the checked durations (CheckListBox1), the evaluation step
  // and mesh cells of 評価時間 (RadioGroup5, by the start-up tables; their last row when nothing is
  // chosen), smoothing (CheckBox8, UpDown5), the layer (Edit28) and 文字高さ (Edit38). Throws
  // form::TInputError naming the field for a text that is no number.
  static diagrams::TEqualTimeInputs ReadInputs(const form::TForm1& form);

  void Button6Click();                    // 等時間日影
  void Button7Click() { ui_.Cancel(); }  // 中止
  // The mesh-size preview (Label22): recomputed when the first checked duration or the step changed
  // since the last one; only while 等時間日影 may start.
  void CheckListBox1Click();

  // What the last run computed (empty before the first).
  const diagrams::TEqualTimeResult& LastResult() const { return last_; }
  // Painting threads of the runs (0: one per core).
  unsigned Threads = 0;

  TFormCommandUi& Ui() { return ui_; }

 private:
  form::TForm1& form_;
  const cad::CadPlatform& platform_;
  cad::CadWindowControl& cad_;
  const acquisition::TBuildingModel& model_;
  TFormCommandUi ui_;
  diagrams::TMeshWorkspace ws_;
  diagrams::TEqualTimeResult last_;
};

}  // namespace shado::command
