// 境界線作成 of the 設定２ tab: the user selects a site outline in the drawing; the boundary lines 5 m
// and 10 m outside it go on the layer of 設定１ (Edit39).
#pragma once

#include <string>

#include "app/acquisition/Conversions.h"
#include "app/form/TForm1.h"
#include "cad/Platform.h"
#include "cad/WindowControl.h"
#include "diagrams/boundary/BoundaryDrawing.h"
#include "engine/Outline.h"

namespace shado::command {

class TBoundaryCommand {
 public:
  TBoundaryCommand(form::TForm1& form, const cad::CadPlatform& platform, cad::CadWindowControl& cad)
      : form_(form), platform_(platform), cad_(cad) {}

  // The layer of the lines (Edit39); an empty field leaves them on the current layer.
  static std::string ReadLayer(const form::TForm1& form);

  // 境界線作成: select the site, draw its boundary lines in one undo group.
  void Button20Click();

  // What the last run did, for front ends that report it.
  struct TLast {
    int selected = 0;  // lines, circles and polylines read from the selection
    int drawn = 0;     // polylines added
    std::string message;
  };
  const TLast& Last() const { return last_; }

 private:
  form::TForm1& form_;
  const cad::CadPlatform& platform_;
  cad::CadWindowControl& cad_;
  acquisition::TAcquisitionLists lists_;
  TOutlineWorkspace ws_;
  TLast last_;
};

}  // namespace shado::command
