// "..." beside 真北 (SpeedButton1): true north by pointing in the drawing. The user indicates the
// direction of north by two points or types its angle; the angle goes into Edit12.
#pragma once

#include "app/form/TForm1.h"
#include "cad/Platform.h"
#include "cad/WindowControl.h"

namespace shado::command {

inline constexpr const char* kNorthPrompt = "真北の方向（角度）を指示 : ";
inline constexpr const char* kNorthMessage = "指示された角度 : ";

class TNorthCommand {
 public:
  TNorthCommand(form::TForm1& form, const cad::CadPlatform& platform, cad::CadWindowControl& cad)
      : form_(form), platform_(platform), cad_(cad) {}

  // A cancelled or failed prompt leaves Edit12 as it was, without a message.
  void SpeedButton1Click();

 private:
  form::TForm1& form_;
  const cad::CadPlatform& platform_;
  cad::CadWindowControl& cad_;
};

}  // namespace shado::command
