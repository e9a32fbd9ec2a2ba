// Wall shadows: the shadow the building casts on a vertical wall (for example
// a neighbour's facade), drawn as an elevation of the wall.
//
// Wall coordinates: u is the signed plan distance along the wall from its
// start st toward its end ed, v the height above the ground z = 0. The wall
// rectangle is 0 <= u <= L, 0 <= v <= B (L the wall length, B its height).
// The computations take plain values and touch no CAD; WallDrawing.h puts
// their results into a block.
#pragma once

#include <string>
#include <vector>

#include "diagrams/mesh/Contours.h"
#include "diagrams/mesh/LevelDriver.h"
#include "diagrams/mesh/ShadowMesh.h"
#include "diagrams/report/DiagramReport.h"
#include "engine/Outline.h"
#include "engine/Sun.h"
#include "geometry/Geometry.h"

namespace shado::diagrams {

inline constexpr const char* kWallPickPrompt = "壁面の線分を選択して下さい : ";
inline constexpr const char* kWallPickedMessage = "線分が選択されました.\r\n";
inline constexpr const char* kWallNotLineMessage = "選択された図形は線分ではありません．壁面の線分を選択して下さい．";
inline constexpr const char* kWallNotOrientedMessage = "建物と壁面の位置関係が決められません．";
inline constexpr const char* kKabeToujiFailedMessage = "壁面等時間は作成できません．";
inline constexpr const char* kKabeToujiCaption = "Shado.exe";
inline constexpr double kDefaultWallHeight = 20000;  // a wall line at z 0 without thickness
inline constexpr int kGridColor = 251;
inline constexpr int kWallLevelCount = 8;              // 8, 7, ... 1 hours

// Sets up the wall KabeEnt from the picked line (its ends and thickness):
// the ends ordered so that st is the left end for an observer on the
// building's side looking at the wall, and the heights of the ends (a z of 0
// becomes 20 m; a larger thickness wins). False when the building is empty or
// lies entirely on the wall line (the wall cannot be oriented).
bool SetupKabeEnt(const TAcadPoint& st, const TAcadPoint& ed, double atumi, const TLineList& AryLineEnt,
                  TLineEnt& KabeEnt);

double WallLength(const TLineEnt& KabeEnt);  // L
double WallHeight(const TLineEnt& KabeEnt);  // B: the larger end height, 20 m when neither is above 0

// One open polyline in wall coordinates (x = u, y = v, z 0).
using TWallPolyline = std::vector<TAcadPoint>;

struct TWallLabel {
  std::string text;
  TAcadPoint at;       // insertion (and alignment) point
  double angle = 0;    // rotation, radians
};

// The outlines of one instant, cut to the wall rectangle.
struct TWallTime {
  double t = 0;
  bool dashed = false;  // not a whole hour
  std::vector<TWallPolyline> polylines;
  std::vector<TWallLabel> labels;  // one per polyline: the time, left/top aligned
};

struct TWallGridLine {
  TAcadPoint a, b;
  bool dashed = false;
};

struct TWallShadowResult {
  double L = 0, B = 0;
  std::vector<TWallGridLine> grid;
  std::vector<TWallTime> times;  // only instants that drew something
  bool cancelled = false;
  int PolylineCount() const;
};

struct TWallInputs {
  bool senjou = true;    // placed on the wall line (the lowest height line is then left out)
  bool block = false;    // kept as a block
  double step = 1.0;     // hourly step, decimal hours
  int stepSeconds = 60;  // evaluation step of the equal-time lines: 10, 30, 60 (120 when none)
  int meshCells = 1200;  // cells per mesh side (a multiple of 8, at most 2000)
  int smoothFactor = 4;
  bool lowerFullWindow = true;  // a level as long as the window is lowered by one sample
  std::string wallLayer = "SHADO_HEKIMEN";
  std::string frameLayer = "SHADO_HWAKU";
  std::string toujiLayer = "SHADO_HTOJI";
  double textHeight = 300;
  unsigned threads = 0;
};

// The wall-image segments of the building at solar time t in wall
// coordinates: per edge its image, the verticals below its ends and its foot.
// With `chk`, none when no ground shadow ray of a building point crosses the
// (prolonged) wall line. False when there are none.
bool KabeSegments(const TLineList& AryLineEnt, const TLineEnt& KabeEnt, const TSunSettings& sun, double t,
                  bool chk, TLineList& out);

// The wall image of the building at solar time t, as the outline engine
// traces it in wall coordinates (before any cut); one callback per traced
// outline with the closed chain in ws.AryShadoLine. With `chk`, nothing
// when no ground shadow ray of a building point crosses the (prolonged) wall
// line. `sun` must have its constants set. Returns the number of outlines.
int MakeKabeLine(TOutlineWorkspace& ws, const TLineList& AryLineEnt, const TLineEnt& KabeEnt,
                 const TSunSettings& sun, double t, bool chk, const TPolygonSink& sink,
                 TProgress* progress = nullptr);

// Cuts a chain of sides to the rectangle 0 <= x <= L, 0 <= y <= B (sides of
// zero length dropped) and joins the kept sides into open polylines.
std::vector<TWallPolyline> ClipToWall(const TLineList& sides, double L, double B);

// The elevation grid and the outlines of every time of the window (first,
// last from `sun`, step from `in`). The time step must be positive and the
// first time not after the last (the caller checks).
TWallShadowResult ComputeKabeLine(const TWallInputs& in, const TLineList& AryLineEnt, const TLineEnt& KabeEnt,
                                  const TSunSettings& sun, TOutlineWorkspace& ws, TProgress* progress = nullptr);

// --- Equal-time lines on the wall --------------------------------------

// Extent in wall coordinates of the wall images of the hourly instants
// (starting from the wall's lower-left corner).
void GetKabeHani(const TLineList& AryLineEnt, const TLineEnt& KabeEnt, const TSunSettings& sun, double& xmin,
                 double& ymin, double& xmax, double& ymax);
// The range of the fine mesh: where the wall is shaded for an hour in the
// coarse pass, with a margin. Empty (MeshSize 0) when nowhere.
TMeshRange GetKabeToujiHani(const TLineList& AryLineEnt, const TLineEnt& KabeEnt, const TSunSettings& sun,
                           TMeshWorkspace& ws, TProgress* progress = nullptr, unsigned threads = 0);
// The wall images of the edges at instant t in the cell coordinates of g
// (an edge counts when the sun ray from one of its ends reaches the wall line
// before the ground). False when nothing was painted.
bool DrawKabeBitmap(const TLineList& AryLineEnt, const TLineEnt& KabeEnt, const TSunSettings& sun, double t,
                    const TMeshGeometry& g, std::vector<TCellPolygon>& out);

struct TWallLevelLine {
  std::vector<TWallPolyline> polylines;
  std::vector<TWallLabel> labels;
};

struct TWallLevel {
  double hours = 0;
  std::string text;  // "8.0Hr"
  int color = 0;
  int threshold = 0;
  TLevelEnd end = TLevelEnd::NoStart;
  std::vector<TWallLevelLine> lines;
};

struct TWallToujiResult {
  TMeshRange range;
  TMeshGeometry mesh;
  bool emptyRange = false;
  bool cancelled = false;
  int samples = 0;
  std::vector<TWallLevel> levels;
  bool Drawn() const;  // some level line was kept on the wall
};

std::string WallLevelText(int w);   // w = 0 .. 7: "8.0Hr" .. "1.0Hr"
int WallLevelColor(int w);

// The equal-time lines of the wall: 8, 7, ... 1 hours, on the driver of
// diagrams/mesh (LevelDriver.h) as the ground's equal-time lines. The status
// goes to report.status (Label26), the mesh size to report.meshSize
// (Label24).
TWallToujiResult ComputeKabeTouji(const TWallInputs& in, const TLineList& AryLineEnt, const TLineEnt& KabeEnt,
                                  const TSunSettings& sun, TMeshWorkspace& ws, TProgress* progress = nullptr,
                                  const TDiagramReport& report = {});

}  // namespace shado::diagrams
