// 規制判定 of the 等時間 tab: does the building keep the shadow time beyond the 5 m and 10 m lines of
// its site within the limits of the zone? The user selects the site outline (as for 境界線作成), may
// pick the sides that face a road or water (each gets the width of 指示幅), and places the verdict;
// the violating regions and the verdict go on the layer of 設定１ (Edit52, default SHADO_KISEI).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/acquisition/BuildingModel.h"
#include "app/acquisition/Conversions.h"
#include "app/command/FormCommandUi.h"
#include "app/form/TForm1.h"
#include "cad/Platform.h"
#include "cad/WindowControl.h"
#include "diagrams/check/CheckDrawing.h"
#include "diagrams/check/MaxHeight.h"
#include "diagrams/mesh/ShadowMesh.h"
#include "engine/Outline.h"

namespace shado::command {

// "2:6, 0:12.5" (side:width in metres) as relaxations in drawing units. Throws std::invalid_argument
// with a message naming the part that is wrong.
std::vector<diagrams::TKiseiRelax> ParseRelaxList(const std::string& text);
// The list back as text ("2:6,0:12.5").
std::string RelaxListText(const std::vector<diagrams::TKiseiRelax>& relax);

class TKiseiCommand {
 public:
  TKiseiCommand(form::TForm1& form, const cad::CadPlatform& platform, cad::CadWindowControl& cad,
                const acquisition::TBuildingModel& model)
      : form_(form), platform_(platform), cad_(cad), model_(model), ui_(form, form.Button7) {}

  // The rule from the form: the pair (RadioGroup20), the plane (RadioGroup21), the window
  // (RadioGroup22), the step and mesh of 評価時間 (RadioGroup5), the relaxations (Edit50). Throws
  // form::TInputError naming the field for a text that cannot be read.
  static diagrams::TKiseiInputs ReadInputs(const form::TForm1& form);

  // 規制判定.
  void Button30Click();
  // 最大高さ: the greatest height of the building (grown as RadioGroup30 says) that passes the same
  // check, in the verdict label; with CheckBox30 the building at that height goes on the layer of
  // Edit64 in one undo group.
  void Button40Click();

  // The front end places the verdict at the site's south-west corner instead of asking for a point,
  // and asks for no sides (shado-cli).
  bool Unattended = false;
  unsigned Threads = 0;
  // Limits and plane given by a front end instead of the choices of the form (hours, millimetres).
  std::optional<double> NearHours, FarHours, PlaneHeight;

  struct TLast {
    int selected = 0;  // lines, circles and polylines of the site selection
    bool ran = false;
    diagrams::TKiseiInputs inputs;
    diagrams::TKiseiResult result;
    diagrams::TKiseiLines lines;  // the 5 m / 10 m lines and the limits' equal-time lines
    int drawn = 0;
    // 最大高さ
    bool maxHeightRun = false;
    diagrams::TStudyMode mode = diagrams::TStudyMode::Scale;
    diagrams::TKiseiMaxHeight maxHeight;
  };
  const TLast& Last() const { return last_; }

 private:
  struct TSession {
    diagrams::TKiseiInputs in;
    TLineList site;
    double textHeight = 0;
    std::shared_ptr<automation::IGcadApplication> app;
    std::shared_ptr<automation::IGcadDocument> doc;
    std::shared_ptr<automation::IGcadUtility> utility;
  };
  bool Begin(TSession& s);

  form::TForm1& form_;
  const cad::CadPlatform& platform_;
  cad::CadWindowControl& cad_;
  const acquisition::TBuildingModel& model_;
  TFormCommandUi ui_;
  acquisition::TAcquisitionLists lists_;
  TOutlineWorkspace ows_;
  diagrams::TMeshWorkspace ws_;
  TLast last_;
};

}  // namespace shado::command
