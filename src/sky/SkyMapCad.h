// Drawing sky maps (天空図) into the running CAD: the map block and its
// placement (MakeTenkuzu), the traced building region with its hatch,
// triangles, marks and result text (TenkuRinkaku, InsertLineEnt,
// DrawTenkuText), the area calculation table and the building position table
// (DrawTateiti), each table a block the user places.
//
// Numbers, names and flags come in through TSkyMapInputs; what the commands
// keep between maps (the measurement point, the placed centre, the plane
// height, the names, the position rows) lives in TSkyMapState. The commands
// that pick points and read the grid live in the app.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "automation/Automation.h"
#include "cad/Platform.h"
#include "cad/WindowControl.h"
#include "commandui/CommandUi.h"
#include "sky/SkyFactor.h"
#include "sky/SkyMap.h"

namespace shado::sky {

inline constexpr const char* kTraceFailedMessage = "天空率の計算に失敗しました. ";

// The settings of tab 天空１ and the layers of 設定１, per type (0 A, 1 B).
struct TSkyMapInputs {
  TSkySettings settings;  // true north, scale, radii
  TSkyLayers layers;
  double moji[2] = {1.5, 15};            // text height, paper mm
  std::string memori[2] = {"30", "30"};  // scale-mark interval as typed, degrees
  double hatch[2] = {20, 20};            // hatch interval, degrees
  bool kyuseki[2] = {false, true};       // draw the area table
  bool tateiti[2] = {false, true};       // draw the position table
  double pitch[2] = {50, 500};           // X pitch of the batch drawing, paper mm
  bool kaiten = true;                    // turn the placed map to true north
  int menseki = 0;                       // 0 AREA, 1 planned (inscribed), 2 conforming (circumscribed)
  std::string latitude;                  // LatitudeText(...)
  // What the command writes into each map's block beside the map, so that it is placed with it (the
  // legend): called with the block, the corner right of the circle where it starts and the map's text
  // height, drawing units. None: nothing.
  std::function<void(automation::IGcadApplication& app, automation::IGcadBlock& block,
                     const std::array<double, 2>& corner, double textHeight)>
      besideMap;

  double MemoriValue(int typ) const;     // the interval as a number (0 when not one)
  long double R(int typ) const { return settings.R(typ); }
  long double U(int typ) const { return static_cast<long double>(moji[typ == kTypeB]) * settings.syakudo; }
  // The rotation the map is placed with, degrees.
  double Rotation() const { return kaiten ? settings.kita - 90 : 0; }
};

// What the sky-map commands carry from one map to the next.
struct TSkyMapState {
  TAcadPoint IDPOINT1;       // the measurement point
  TAcadPoint IDPOINT2;       // the centre of the map placed last
  std::string MENTAKA = "0"; // plane height, metres (text)
  std::string GB_TenMeiA, GB_TenMeiB;  // names of the points of the last A / B map
  std::vector<TTateiti> AryTateiti;    // position rows of the last map
};

// One row of the batch drawing (columns 1 to 4 of the point grid).
struct TSkyMapRow {
  std::string x, y, name, height;
};

class TSkyMapDrawer {
 public:
  TSkyMapDrawer(const cad::CadPlatform& platform, cad::CadWindowControl& cad, TCommandUi& ui,
                const TLineList& AryLineEnt, TSkyWorkspace& sw, TSkyMapState& state, const TSkyMapInputs& in)
      : platform_(platform), cad_(cad), ui_(ui), model_(AryLineEnt), sw_(sw), st_(state), in_(in) {}

  // The sky map of IDPOINT1 as a new block "TENKU_"n; returns its name (empty when nothing was drawn).
  // The building region is traced before the map is shown: when that fails the box
  // kTraceFailedMessage is shown and the block removed. With InsertFlag the user places the map
  // (a cancelled placement removes the block and returns ""), then TenkuRinkaku runs.
  std::string MakeTenkuzu(int typ, bool InsertFlag);
  // The block MakeTenkuzu made last, while it is not placed.
  std::shared_ptr<automation::IGcadBlock> Block() const { return block_; }

  // Hatch, triangles, marks, result text and tables of the traced region on the placed map.
  void TenkuRinkaku(int Sw, bool InsertFlag);
  // Returns the AREA method's polygon area (drawing units²), else 0.
  double InsertLineEnt(int typ, bool InsertFlag);
  void DrawTenkuText(double menseki, int typ);
  // The position table of the numbered rows; the user places it. Empties AryTateiti.
  void DrawTateiti(int typ);

  // 一括: the maps of `rows` side by side from `centre`, each `pitch` drawing units to the right of the
  // one before; stops at a row without coordinates. Returns the number of maps drawn.
  int DrawBatch(int typ, const std::vector<TSkyMapRow>& rows, TAcadPoint centre);

 private:
  bool Connect();
  void Write(automation::IGcadBlock& block, const TSkyItems& items);

  const cad::CadPlatform& platform_;
  cad::CadWindowControl& cad_;
  TCommandUi& ui_;
  const TLineList& model_;
  TSkyWorkspace& sw_;
  TSkyMapState& st_;
  const TSkyMapInputs& in_;
  std::shared_ptr<automation::IGcadApplication> app_;
  std::shared_ptr<automation::IGcadDocument> doc_;
  std::shared_ptr<automation::IGcadBlock> block_;
  bool traced_ = false;
};

}  // namespace shado::sky
