// 壁面/壁面等時間 (Button5) of the 等時間 tab: the user picks the line of a wall in plan (a neighbour's
// facade); the command draws the wall's elevation with the hourly shadow outlines and the equal-time
// lines on it into a new numbered block and places the block on the wall line or where the user
// clicks. 中止 (Button7) stops it.
#pragma once

#include "app/acquisition/BuildingModel.h"
#include "app/command/FormCommandUi.h"
#include "app/form/TForm1.h"
#include "cad/Platform.h"
#include "cad/WindowControl.h"
#include "diagrams/mesh/ShadowMesh.h"
#include "diagrams/wall/Wall.h"

namespace shado::command {

// The command UI of the wall group: its status lines are the mesh size (Label24) and the status
// (Label26).
class TWallCommandUi : public TFormCommandUi {
 public:
  explicit TWallCommandUi(form::TForm1& form) : TFormCommandUi(form, form.Button7), form_(form) {}
  void SetStatus(int line, const std::string& text) override {
    form_.SetCaption(line == 0 ? form_.Label24 : form_.Label26, text);
  }

 private:
  form::TForm1& form_;
};

class TWallCommand {
 public:
  TWallCommand(form::TForm1& form, const cad::CadPlatform& platform, cad::CadWindowControl& cad,
               const acquisition::TBuildingModel& model)
      : form_(form), platform_(platform), cad_(cad), model_(model), ui_(form) {}

  // The drawing's inputs from the form: 壁線上に描く (CheckBox4), ブロックとして作成 (CheckBox12), 評価時間
  // (RadioGroup6), 間隔 of the hourly diagram (Edit11), the smoothing factor (UpDown5), the wall, frame
  // and wall equal-time layers (Edit29, Edit30, Edit31) and 文字高さ (Edit38). Throws
  // form::TInputError naming the field for a text that is no number.
  static diagrams::TWallInputs ReadInputs(const form::TForm1& form);

  void Button5Click();                     // 壁面/壁面等時間
  void Button7Click() { ui_.Cancel(); }    // 中止

  TWallCommandUi& Ui() { return ui_; }
  // The wall of the last pick.
  const TLineEnt& KabeEnt() const { return KabeEnt_; }

 private:
  form::TForm1& form_;
  const cad::CadPlatform& platform_;
  cad::CadWindowControl& cad_;
  const acquisition::TBuildingModel& model_;
  TWallCommandUi ui_;
  TOutlineWorkspace ws_;
  diagrams::TMeshWorkspace mesh_;
  TLineEnt KabeEnt_;
};

}  // namespace shado::command
