// The sky factor of tab 天空２: 再計算 of the measurement-point grid, the grid's editing fields
// (番号修正, 高さ修正) and the context menu shared by both point grids (順位を反転,
// すべてをクリップボードにコピー).
//
// ReadInputs reads the fields the sky computation needs (天空１: true north, scale, the two radii, the
// plane height, 求積対象; 設定１: the sky-map layer) into a typed record; the computation itself is
// sky::RecalculateSkyRows, which tells this command what each row's cells become.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/acquisition/BuildingModel.h"
#include "app/form/TForm1.h"
#include "cad/Platform.h"
#include "sky/Recalc.h"
#include "sky/SkyFactor.h"

namespace shado::command {

struct TSkyInputs {
  sky::TSkySettings settings;  // 真北 Edit12, 図面の尺度 Edit19, 半径 Edit15 / Edit21, layer Edit33
  std::string Takasa;          // 測定面高さ Edit17 (metres, text)
  int Menseki = 0;             // 求積対象: 0 AREA, 1 planned, 2 conforming (RadioGroup2 / RadioGroup4)
};

class TSkyCommand {
 public:
  TSkyCommand(form::TForm1& form, const cad::CadPlatform& platform, const acquisition::TBuildingModel& model)
      : form_(form), platform_(platform), model_(model) {}

  // Throws form::TInputError naming the field for a text that is no number.
  static TSkyInputs ReadInputs(const form::TForm1& form, const TAcadPoint& IDPOINT2 = {});

  // 再計算: the three values of every grid row, in order.
  void Button9Click();
  // A row of the grid chosen: its name and height into 番号修正 / 高さ修正.
  void StringGrid1Click();
  // 番号修正 / 高さ修正 typed: into the selected row.
  void Edit10Change();
  void Edit26Change();
  // The context menu of the point grids (the grid of the page shown).
  void N2Click();  // 順位を反転
  void N1Click();  // すべてをクリップボードにコピー

  bool Running() const { return running_; }
  // The measurement point computed last, and the centre of the sky map drawn last (where the temporary
  // polygon of the AREA value is put).
  TAcadPoint IDPOINT1;
  TAcadPoint IDPOINT2;
  // Rows whose building is seen over more than half the horizon carry no triangle values; after the
  // recalculation a message says why. A front end that explains it itself turns this off.
  bool ExplainNotApplicable = true;

 private:
  form::TStringGrid& ActiveGrid();

  form::TForm1& form_;
  const cad::CadPlatform& platform_;
  const acquisition::TBuildingModel& model_;
  sky::TSkyWorkspace sw_;
  bool running_ = false;
};

// The tab-separated text of a whole grid, header included, every row ended by "\r\n".
std::string GridText(const form::TStringGrid& grid);
// The data rows in reverse order; the header row stays.
void ReverseGridRows(form::TStringGrid& grid);

}  // namespace shado::command
