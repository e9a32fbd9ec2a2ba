// 時刻, ｱﾆﾒ and 中止 of the 時刻 tab: the hourly shadow diagram of the building model.
//
// The command reads and checks its inputs from the form (ReadInputs), refreshes the sun settings and
// hands numbers, the layer name and flags to the diagram; progress, stop and messages go through the
// tab's command UI.
#pragma once

#include "app/acquisition/BuildingModel.h"
#include "app/command/FormCommandUi.h"
#include "app/form/TForm1.h"
#include "cad/Platform.h"
#include "cad/WindowControl.h"
#include "diagrams/hourly/HourlyDrawing.h"

namespace shado::command {

// The prompt of 倍率表.
inline constexpr const char* kSunTablePrompt = "日影倍率表の位置を指示 : ";

class THourlyCommand {
 public:
  THourlyCommand(form::TForm1& form, const cad::CadPlatform& platform, cad::CadWindowControl& cad,
                 const acquisition::TBuildingModel& model)
      : form_(form), platform_(platform), cad_(cad), model_(model), ui_(form, form.Button10) {}

  // The diagram's inputs from the form: 間隔 (Edit11), the layer (Edit27), 文字高さ (Edit38) and
  // 時刻のみ (CheckBox11). Throws form::TInputError naming the field for a text that is no number.
  static diagrams::THourlyInputs ReadInputs(const form::TForm1& form);

  void Button3Click() { Run(false); }   // 時刻
  void Button17Click() { Run(true); }   // ｱﾆﾒ
  void Button10Click() { ui_.Cancel(); }  // 中止
  // 倍率表: the sun table of the window (日影倍率表) at a point picked in the drawing, with the legend.
  void Button60Click();

  TFormCommandUi& Ui() { return ui_; }

 private:
  void Run(bool anime);

  form::TForm1& form_;
  const cad::CadPlatform& platform_;
  cad::CadWindowControl& cad_;
  const acquisition::TBuildingModel& model_;
  TFormCommandUi ui_;
  TOutlineWorkspace ws_;
};

}  // namespace shado::command
