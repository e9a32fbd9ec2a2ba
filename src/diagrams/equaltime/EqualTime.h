// The equal-time shadow diagram: the closed lines bounding the ground that
// the building shades for at least 1.5, 2.0, ... 8.0 hours within the
// solar-time window, computed on the counter grid (diagrams/mesh).
//
// The computation takes plain values and reports through TProgress (progress
// bar, pending events, stop) and TDiagramReport (status texts, message
// boxes); it touches no CAD. It runs on the driver of diagrams/mesh
// (LevelDriver.h), as the wall's equal-time lines do. EqualTimeDrawing.h puts
// its result into the drawing.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "diagrams/mesh/Contours.h"
#include "diagrams/mesh/LevelDriver.h"
#include "diagrams/mesh/Sampling.h"
#include "diagrams/mesh/ShadowMesh.h"
#include "diagrams/report/DiagramReport.h"
#include "engine/Outline.h"
#include "engine/Sun.h"
#include "geometry/Geometry.h"

namespace shado::diagrams {

// The durations offered: index 0 .. 13 for 1.5 .. 8.0 hours.
inline constexpr int kLevelCount = 14;

inline constexpr const char* kToujiNoBuildingMessage = "基準データが作成されていません．";
inline constexpr const char* kEmptyRangeMessage =
    "指定された時間以上の日影となる範囲がないため、等時間日影図は作成できません．";
inline constexpr const char* kTooManySamplesMessage =
    "時刻の範囲が長すぎるため、等時間日影図は作成できません．";
inline constexpr const char* kBorderCaption = "Shado";
inline constexpr double kEqualTimeWidthFactor = 0.8;

// "1.5Hr" .. "8.0Hr", the hours, and the colour index (index mod 5) + 2.
std::string LevelText(int index);
double LevelHours(int index);
int LevelColor(int index);

// The message of a level whose line reaches the border of the mesh.
// `longerThanWindow`: the duration exceeds the solar-time window.
std::string BorderMessage(const std::string& levelText, bool longerThanWindow);
// "ﾒｯｼｭｻｲｽﾞ : 12.3" (mesh size m); for an empty range (m <= 0) a text saying so.
std::string MeshSizeLabel(double m);

struct TEqualTimeInputs {
  std::array<bool, kLevelCount> levels{};  // the durations that become lines
  int stepSeconds = 30;   // evaluation step: 10, 30, 60 (120 when none is chosen)
  int meshCells = 1600;   // cells per mesh side: 2000, 1600, 1200 (640); a multiple of 8, at most 2000
  bool smoothing = true;  // smooth the lines
  int smoothFactor = 4;   // 2 .. 20
  std::string layer = "SHADO_TOUJI";
  double textHeight = 300;  // drawing units
  unsigned threads = 0;     // painting threads; 0: one per core
  // Paint the shadow of a level convex roof outline (a box, a round tower) as
  // one polygon where that gives the same cells as its edges' shadows, and
  // join the runs of consecutive edges' shadows row by row (false: always
  // edge by edge, each edge's runs on their own: the plain painting the fast
  // one is checked against).
  bool wholeOutlines = true;
  // When above 0: the range covers where this duration occurs instead of
  // the shortest checked one (for a run that only samples, with no level checked).
  double rangeHours = 0;
  // When set: the fine mesh covers this range, and no range pass runs.
  std::optional<TMeshRange> range;
};

// The coarse pass (480 cells, 2-minute samples): where the shortest duration
// `hours` can occur, with a margin of about 10 cells. `sun` must have its
// constants set (SetSunConstants). Uses (and clears) the counter grid. The
// range is empty (MeshSize 0) when no cell reaches the duration or the
// building is empty.
TMeshRange GetToujiHani(const TLineList& AryLineEnt, const TSunSettings& sun, double hours, TMeshWorkspace& ws,
                        TProgress* progress = nullptr, unsigned threads = 0, bool wholeOutlines = true);

// What the mesh-size preview was last computed for: the first checked
// duration (-2 none) and the evaluation-step choice.
struct TMeshPreviewState {
  int GB_toujiidx = -1;
  int GB_hyoukaidx = -1;
};

// The mesh-size preview of the tab: when the first checked duration or the
// step choice `hyoukaIndex` differs from what `state` remembers, recomputes
// the range and returns the new mesh-size text (the status line is then to be
// cleared); otherwise nullopt. Never to run while a diagram runs (it clears
// the counter grid).
std::optional<std::string> CheckListBox1Click(TMeshPreviewState& state, int hyoukaIndex,
                                              const TEqualTimeInputs& in, const TLineList& AryLineEnt,
                                              const TSunSettings& sun, TMeshWorkspace& ws,
                                              TProgress* progress = nullptr);

// One closed line of a level.
struct TEqualTimeLine {
  std::vector<TAcadPoint> points;  // polyline vertices (z 0)
  TAcadPoint label;                // label insertion: the vertex farthest toward true north, z = h
};

struct TEqualTimeLevel {
  int index = 0;          // 0 .. 13
  std::string text;       // "3.0Hr"
  double hours = 0;
  int color = 0;          // colour index of its lines and labels
  int threshold = 0;      // samples a cell must be shaded in
  std::vector<TEqualTimeLine> lines;
  TLevelEnd end = TLevelEnd::NoStart;
};

struct TEqualTimeMessage {
  std::string text;
  std::string caption;  // empty: the application title
};

struct TEqualTimeResult {
  bool noBuilding = false;  // nothing to compute
  bool emptyRange = false;  // no ground reaches the shortest duration: nothing drawn
  bool cancelled = false;   // stopped by the user; the lines traced before stay
  TMeshRange range;
  TMeshGeometry mesh;       // p, m and the origin (txmin, tymin)
  double h = 0;             // measurement-plane height, mm (the labels' z)
  double stepMinutes = 0;
  int samples = 0;          // time samples painted
  std::vector<TEqualTimeLevel> levels;  // the checked levels, longest first
  std::vector<TEqualTimeMessage> messages;  // as sent to TDiagramReport::message
  // The "12.3 mm/mesh" text at (txmin, tymin), when some line was traced and
  // the run was not stopped.
  std::optional<std::string> meshText;
  std::string status;    // the last status text
  std::string meshSize;  // the last mesh-size text (empty when none was set)
  int LineCount() const;
};

// The diagram: range, sampling, levels. `sun` must have its constants set
// (SetSunConstants); the window, the measurement height and true north are
// taken from it.
TEqualTimeResult ComputeEqualTime(const TEqualTimeInputs& in, const TLineList& AryLineEnt,
                                  const TSunSettings& sun, TMeshWorkspace& ws, TProgress* progress = nullptr,
                                  const TDiagramReport& report = {});

// The shadow of one edge on the measurement plane h as a polygon in plan
// (up to four points): the wall standing under the edge, swept along the
// shadow direction; the part of the edge at or below h casts none. False when
// the edge lies at or below h.
struct TEdgeShadow {
  int n = 0;
  double x[4] = {0, 0, 0, 0};
  double y[4] = {0, 0, 0, 0};
};
bool EdgeShadow(const TLineEnt& edge, double h, double dirX, double dirY, TEdgeShadow& out);

}  // namespace shado::diagrams
