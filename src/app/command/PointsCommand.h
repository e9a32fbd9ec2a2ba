// The 特定点 tab: specific points picked in the drawing or taken from circle marks, their shadow hours
// and entry/exit times in the point grid (StringGrid2), 再計算 / 中止, the result table (作成), the
// renaming field and the grid's context menu. The two picking commands also serve the measurement
// points of the 天空２ tab (Button12, Button16): they fill StringGrid1 and start the sky-factor
// recalculation instead.
#pragma once

#include <functional>

#include "app/acquisition/BuildingModel.h"
#include "app/command/FormCommandUi.h"
#include "app/form/TForm1.h"
#include "cad/Platform.h"
#include "cad/WindowControl.h"
#include "diagrams/points/PointsDrawing.h"

namespace shado::command {

inline constexpr const char* kPointPrompt = "特定点を指示 <Enter=終了> : ";
inline constexpr const char* kSkyPointPrompt = "測定点を指示 <Enter=終了> : ";
inline constexpr const char* kPointPickedMessage = "座標が指示されました.\r\n";
inline constexpr const char* kMarksPrompt = "測定点の円、文字を選択して下さい.\r\n";
inline constexpr const char* kRecalcCaption = "再計算";
inline constexpr const char* kStopCaption = "中止";

class TPointsCommand {
 public:
  TPointsCommand(form::TForm1& form, const cad::CadPlatform& platform, cad::CadWindowControl& cad,
                 const acquisition::TBuildingModel& model)
      : form_(form), platform_(platform), cad_(cad), model_(model), ui_(form, form.Button7) {}

  // The computation's inputs: the sun settings of the form (SetSunConstants done by the caller), the
  // plane height 測定面の高さ (Edit6, metres) and the step of 評価時間 (RadioGroup3, 1/10 by CheckBox2).
  // Throws form::TInputError naming the field.
  static diagrams::TPointsInputs ReadInputs(const form::TForm1& form);
  // The table's inputs: the height as typed, the step choice, 文字高さ (Edit38) and the layer (Edit32).
  static diagrams::TPointsTableInputs ReadTableInputs(const form::TForm1& form);

  // The grid's data rows as point rows (11 cells each), and back (the rows replace the data rows).
  static diagrams::TPointRows Rows(const form::TStringGrid& grid);
  void SetRows(form::TStringGrid& grid, const diagrams::TPointRows& rows);

  void Button21Click(bool sky);  // 特定点連続指示 (sky: 測定点連続指示, Button12)
  void Button22Click(bool sky);  // 特定点一括取得 (sky: 測定点一括取得, Button16)
  void Button23Click();          // 再計算, or 中止 while the computation runs
  void Button15Click();          // 作成: the result table, placed by the user
  void StringGrid2Click();       // the selected point's name into 番号修正
  void Edit41Change();           // 番号修正: renames the selected point
  void Edit6Change();            // a new height: the table waits for 再計算
  void N2Click();                // 順位を反転 of the active page's grid
  void N1Click();                // すべてをクリップボードにコピー of the active page's grid

  // The computation over the grid's points (GetTokuteiJikan); nothing without a building.
  void GetTokuteiJikan();

  // What the sky-factor measurement points start once loaded; unset: the registered 再計算 (Button9)
  // of the 天空２ tab, when there is one.
  std::function<void()> SkyRecalculation;

 private:
  void LoadPoints(TTempPointList& points, bool sky);
  void AfterPicking(bool sky);
  // The checks of 再計算 and 作成; false after the message box.
  bool CheckReady();
  form::TStringGrid& MenuGrid();

  form::TForm1& form_;
  const cad::CadPlatform& platform_;
  cad::CadWindowControl& cad_;
  const acquisition::TBuildingModel& model_;
  TFormCommandUi ui_;
  bool running_ = false;  // a computation runs (the picking commands stay usable meanwhile)
};

}  // namespace shado::command
