// The sky maps (天空図) of tabs 天空１ and 天空２: 測定点指示 (pick a point in the drawing and draw its
// map), 作図(A)/(B) (the map of the selected grid row) and 一括(A)/(B) (the maps of every grid row side
// by side). Each map carries its hatch, its result text and, when their boxes are on, the triangles,
// the position marks, the area table and the position table, placed by the user.
//
// ReadInputs reads tab 天空１ (scale, radii, text heights, scale-mark and hatch intervals, the table
// boxes, the X pitches, 天空図回転, 求積対象), true north, the latitude and the layers of 設定１ into
// a typed record; the drawing itself is sky::TSkyMapDrawer. Every command is one undo group.
#pragma once

#include "app/acquisition/BuildingModel.h"
#include "app/form/TForm1.h"
#include "cad/Platform.h"
#include "cad/WindowControl.h"
#include "sky/SkyMapCad.h"

namespace shado::command {

inline constexpr const char* kSkyMapPointPrompt = "測定点を指示 : ";
inline constexpr const char* kSkyMapPointPicked = "\r\n測定点が指示されました.\r\n";
inline constexpr const char* kSkyMapCentrePrompt = "作成する天空図の中心座標を指示 : ";
inline constexpr const char* kSkyMapCentrePicked = "\r\n指示されました.\r\n";
inline constexpr const char* kSkyMapBatchDone = "天空図作成 ... 終了しました．";
inline constexpr const char* kSkyMapNoRowSelected = "測定点データが選択されていません．";

class TSkyMapCommand {
 public:
  TSkyMapCommand(form::TForm1& form, const cad::CadPlatform& platform, cad::CadWindowControl& cad,
                 const acquisition::TBuildingModel& model);
  ~TSkyMapCommand();

  // Throws form::TInputError naming the field for a text that is no number.
  static sky::TSkyMapInputs ReadInputs(const form::TForm1& form);

  void Button8Click(int typ);   // 測定点指示: Button8 (type A), Button11 (type B)
  void Button13Click(int typ);  // 作図: Button13 (A), Button14 (B)
  void Button18Click(int typ);  // 一括: Button18 (A), Button24 (B)

  const sky::TSkyMapState& State() const { return state_; }

 private:
  class Ui;
  // Draws with the form's state (plane height, names) and writes it back.
  template <class F>
  void Draw(const sky::TSkyMapInputs& in, F&& f);
  // Ends whatever runs at the CAD's prompt, brings its window to the front
  // and returns the drawing in it.
  std::shared_ptr<automation::IGcadDocument> DocumentInFront();

  form::TForm1& form_;
  const cad::CadPlatform& platform_;
  cad::CadWindowControl& cad_;
  const acquisition::TBuildingModel& model_;
  sky::TSkyWorkspace sw_;
  sky::TSkyMapState state_;
  std::unique_ptr<Ui> ui_;
};

}  // namespace shado::command
