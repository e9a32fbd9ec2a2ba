// 取得: the user selects the building in the drawing and it becomes the building model; the pop-up
// items of 取得 (N8, N6) take the building in memory again.
#pragma once

#include "app/acquisition/BuildingModel.h"
#include "app/acquisition/Conversions.h"
#include "app/form/TForm1.h"
#include "cad/Platform.h"
#include "cad/WindowControl.h"

namespace shado::acquisition {

inline constexpr const char* kSelectionSetName = "ssShado";
inline constexpr const char* kSelectPrompt = "建物図形を選択して下さい.\r\n";
inline constexpr const char* kNothingSelected = "何も選択されませんでした.\r\n";
inline constexpr const char* kSelected = "図形が選択されました.\r\n";

class TAcquisitionCommand {
 public:
  TAcquisitionCommand(form::TForm1& form, const cad::CadPlatform& platform, cad::CadWindowControl& cad,
                      TBuildingModel& model)
      : form_(form), platform_(platform), cad_(cad), model_(model) {}

  // 取得: the selection becomes the building model and the commands that need one are enabled.
  void Button2Click();
  // N8 / N6: the building in memory is taken again.
  void N6Click() { form_.N6Click(); }

 private:
  form::TForm1& form_;
  const cad::CadPlatform& platform_;
  cad::CadWindowControl& cad_;
  TBuildingModel& model_;
  TAcquisitionLists lists_;
};

}  // namespace shado::acquisition
