// 線分化 of the 設定２ tab: the user picks one object in the drawing and it is drawn again as the
// straight lines the tool makes of it. The CAD writes the object into the scratch DXF file of the
// settings folder (form.DxfFileName), which is read back and removed.
#pragma once

#include "app/form/TForm1.h"
#include "cad/DxfReader.h"
#include "cad/Platform.h"
#include "cad/WindowControl.h"

namespace shado::command {

// What the pick of 線分化 is for, shown while the CAD asks for the object.
inline constexpr const char* kLineToolPrompt = "線分化する図形を選択: ";

class TLineToolCommand {
 public:
  TLineToolCommand(form::TForm1& form, const cad::CadPlatform& platform, cad::CadWindowControl& cad);

  // 線分化.
  void Button19Click();

  // Lines drawn by the last run (0: nothing picked, cancelled or nothing read).
  int LastDrawn() const { return drawn_; }

 private:
  form::TForm1& form_;
  const cad::CadPlatform& platform_;
  cad::CadWindowControl& cad_;
  cad::TDxfReader dxf_;
  int drawn_ = 0;
};

}  // namespace shado::command
