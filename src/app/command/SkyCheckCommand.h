// 天空率判定 (tab 天空３): the sky-factor check of a slope limit. The user selects the site outline (as for
// 規制判定) and, when no road side is given, picks the road side on it; the building is the acquired one.
// 判定 places the measurement points, builds the conforming building and compares the sky factors into
// the grid; 作図 draws the conforming building, the points and the comparison table (天空率比較表) of the
// last 判定 in one undo group; 最大高さ finds the greatest height at which every point still passes.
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
#include "diagrams/skycheck/SkyMaxHeight.h"

namespace shado::command {

inline constexpr const char* kSkyCheckSelectPrompt = "敷地の線分、ポリラインを選択 : \r\n";
inline constexpr const char* kSkyCheckRoadPrompt = "前面道路に接する敷地の辺を指示 : ";
inline constexpr const char* kSkyCheckTablePrompt = "天空率比較表の挿入位置を指定 <Enter=測定点の右> : ";
inline constexpr const char* kSkyCheckNotRun = "先に判定を行ってください。";

// What the check takes besides the building and the site (drawing units, percent).
struct TSkyCheckRequest {
  diagrams::TSlopeKind kind = diagrams::TSlopeKind::Road;
  std::string zone;
  int roadSide = -1;  // -1 with the road kind: picked on the site (not Unattended)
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
      : form_(form), platform_(platform), cad_(cad), model_(model), ui_(form, form.Button71) {}

  // The request of the tab's controls. Throws form::TInputError naming the field that cannot be read.
  static TSkyCheckRequest ReadRequest(const form::TForm1& form);

  // Runs the check of `request` on the site the user selects.
  void Run(const TSkyCheckRequest& request);
  // 判定: the check of the tab into its grid and verdict label (nothing drawn).
  void Button70Click();
  // 作図: the last 判定 drawn (its table where the user points).
  void Button72Click();
  // 最大高さ: the greatest height (grown as RadioGroup71 says) in the verdict label and the grid; with
  // CheckBox70 the building at that height goes on the layer of Edit64 in one undo group.
  void Button73Click();
  // The same for a front end: the study of `request` grown as `mode` says, drawn on `layer` when `draw`.
  void MaxHeight(const TSkyCheckRequest& request, diagrams::TStudyMode mode, bool draw, const std::string& layer);

  // The front end asks for nothing beyond the site (shado-cli).
  bool Unattended = false;

  struct TLast {
    int selected = 0;  // lines, circles and polylines of the site selection
    bool ran = false;
    diagrams::TSkyCheckResult result;
    diagrams::TSkyCheckDrawn drawn;
    // 最大高さ
    bool maxHeightRun = false;
    diagrams::TStudyMode mode = diagrams::TStudyMode::Scale;
    diagrams::TSkyMaxHeight maxHeight;
    int studyDrawn = 0;
  };
  const TLast& Last() const { return last_; }
  // Another drawing: the last check belongs to the one it was made in, 作図 no longer draws it.
  void Forget() { last_ = {}; }

 private:
  struct TSession {
    diagrams::TSkyCheckInput in;
    double textHeight = 0;
    std::shared_ptr<automation::IGcadApplication> app;
    std::shared_ptr<automation::IGcadDocument> doc;
  };
  // The input read and the site selected (and its road side picked). False when there is nothing to do.
  bool Begin(const TSkyCheckRequest& request, TSession& s);
  // The grid and the label from a result.
  void Show(const diagrams::TSkyCheckResult& r, const std::string& verdict);

  form::TForm1& form_;
  const cad::CadPlatform& platform_;
  cad::CadWindowControl& cad_;
  const acquisition::TBuildingModel& model_;
  TFormCommandUi ui_;
  acquisition::TAcquisitionLists lists_;
  TOutlineWorkspace ows_;
  TLast last_;
};

}  // namespace shado::command
