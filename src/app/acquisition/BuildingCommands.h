// The commands of the 時刻 tab that work on the building model: taking the
// building from the drawing (取得, its pop-up items), the hourly diagram
// (時刻), its animation (ｱﾆﾒ) and the stop button (中止).
//
// The object owns the building model and the working lists, and links the
// tool window (TForm1) with the CAD. One per window; front ends call its
// handlers when the buttons are pressed.
#pragma once

#include <functional>
#include <string>

#include "app/acquisition/Conversions.h"
#include "app/form/TForm1.h"
#include "cad/Platform.h"
#include "cad/WindowControl.h"
#include "diagrams/hourly/Hourly.h"
#include "engine/Outline.h"

namespace shado::acquisition {

inline constexpr const char* kSelectionSetName = "ssShado";
inline constexpr const char* kSelectPrompt = "建物図形を選択して下さい.\r\n";
inline constexpr const char* kNothingSelected = "何も選択されませんでした.\r\n";
inline constexpr const char* kSelected = "図形が選択されました.\r\n";

class TBuildingCommands : private diagrams::IHourlyForm {
 public:
  // Registers itself with the form: Commands.HasBuilding and the button
  // hooks Commands.Button2Click / Button3Click / Button17Click / Button10Click.
  TBuildingCommands(form::TForm1& form, const cad::CadPlatform& platform);
  ~TBuildingCommands() override;
  TBuildingCommands(const TBuildingCommands&) = delete;
  TBuildingCommands& operator=(const TBuildingCommands&) = delete;

  // 取得: the user selects the building in the drawing; it becomes the
  // building model and the commands that need one are enabled.
  void Button2Click();
  // Pop-up items of 取得: the building in memory is taken again.
  void N6Click();
  // 時刻, ｱﾆﾒ, 中止.
  void Button3Click();
  void Button17Click();
  void Button10Click();

  // The building model: every edge of the acquired building, in 3D.
  const TLineList& AryLineEnt() const { return AryLineEnt_; }
  // Replaces the building model (a building read another way).
  void SetBuilding(TLineList edges) { AryLineEnt_ = std::move(edges); }

  // Called in animation mode while each outline is shown (solar time t).
  std::function<void(double t)> OnAnimationFrame;

  cad::CadWindowControl& Cad() { return control_; }

 private:
  // IHourlyForm over the window's controls.
  diagrams::THourlyInputs HourlyInputs() override;
  TSunSettings& Sun() override;
  bool RunFlag() override;
  void SetRunFlag(bool on) override;
  void SetProgressFlag(bool on) override;
  void SetHourlyRunning(bool running) override;
  void SetProgressMax(int max) override;
  void SetProgress(int position) override;
  int Progress() override;
  void ProcessMessages() override;
  void ShowMessage(const std::string& text) override;
  void AnimationFrame(double t) override;

  form::TForm1& form_;
  cad::CadPlatform platform_;
  cad::CadWindowControl control_;
  TAcquisitionLists lists_;
  TLineList AryLineEnt_;
  TOutlineWorkspace ws_;
};

}  // namespace shado::acquisition
