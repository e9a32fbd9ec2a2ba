// 天空率判定: the sky-factor check of a slope limit. The user selects the site outline (as for
// 規制判定); the building is the acquired one. The check places the measurement points, builds the
// conforming building, compares the sky factors and draws the conforming building, the points and the
// comparison table (天空率比較表) in one undo group.
#pragma once

#include <optional>
#include <string>

#include "app/acquisition/BuildingModel.h"
#include "app/acquisition/Conversions.h"
#include "app/command/FormCommandUi.h"
#include "app/form/TForm1.h"
#include "cad/Platform.h"
#include "cad/WindowControl.h"
#include "diagrams/skycheck/SkyCheckDrawing.h"

namespace shado::command {

inline constexpr const char* kSkyCheckSelectPrompt = "敷地の線分、ポリラインを選択 : \r\n";

// What the check takes besides the building and the site (drawing units, percent).
struct TSkyCheckRequest {
  diagrams::TSlopeKind kind = diagrams::TSlopeKind::Road;
  std::string zone;
  int roadSide = -1;
  double roadWidth = 0;
  double setback = 0;
  double across = 0;
  std::optional<double> far, applyDistance;
  double margin = 0;
  bool draw = true;  // the conforming building, the points and the table
  std::optional<TAcadPoint> tableAt;
};

class TSkyCheckCommand {
 public:
  TSkyCheckCommand(form::TForm1& form, const cad::CadPlatform& platform, cad::CadWindowControl& cad,
                   const acquisition::TBuildingModel& model)
      : form_(form), platform_(platform), cad_(cad), model_(model), ui_(form, form.Button7) {}

  // Runs the check of `request` on the site the user selects.
  void Run(const TSkyCheckRequest& request);

  struct TLast {
    int selected = 0;  // lines, circles and polylines of the site selection
    bool ran = false;
    diagrams::TSkyCheckResult result;
    diagrams::TSkyCheckDrawn drawn;
  };
  const TLast& Last() const { return last_; }

 private:
  form::TForm1& form_;
  const cad::CadPlatform& platform_;
  cad::CadWindowControl& cad_;
  const acquisition::TBuildingModel& model_;
  TFormCommandUi ui_;
  acquisition::TAcquisitionLists lists_;
  TLast last_;
};

}  // namespace shado::command
