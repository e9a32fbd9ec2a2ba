// The shadow-regulation check (日影規制): does the building keep the shadow
// time on the measurement plane within the limits of its zone, beyond the 5 m
// and beyond the 10 m line around its site?
//
// The shadow time comes from the counter grid of the equal-time diagram
// (diagrams/mesh) on the winter solstice. A cell beyond the 5 m line counts
// as violating when it is shaded at least the first limit; beyond the 10 m
// line, at least the second. The raster count of a cell never falls short of
// the shadow time of its centre (a cell counts as shaded as soon as a shadow
// touches it), so cells below a level are decided by the raster; the cells
// near a line or near the edge of a level region are decided again by the
// exact shadow of their centre at every sample (TInstantShadow, the test of
// the specific points), so that a verdict does not move with the mesh.
//
// The deemed boundary: the site outline, each side moved outward where the
// site faces a road, a river or an open space (to the middle of it; when it
// is wider than 10 m, to 5 m short of its far side). The lines lie 5 m and
// 10 m outside it (the offset with round outer corners: the points at that
// distance from the deemed site).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "diagrams/boundary/Boundary.h"
#include "diagrams/equaltime/EqualTime.h"
#include "diagrams/mesh/LevelDriver.h"
#include "diagrams/mesh/ShadowMesh.h"
#include "engine/Outline.h"
#include "engine/Sun.h"
#include "geometry/Geometry.h"

namespace shado::diagrams {

// --- The rule -------------------------------------------------------------

// The regulated times of a zone: the band between the 5 m and 10 m lines and
// beyond the 10 m line (hours).
struct TKiseiPair {
  double nearHours;
  double farHours;
  bool cold;  // the shorter pairs of cold regions (window 9-15 h)
};
inline constexpr std::array<TKiseiPair, 6> kKiseiPairs = {{
    {3, 2, false},
    {4, 2.5, false},
    {5, 3, false},
    {2, 1.5, true},
    {3, 2, true},
    {4, 2.5, true},
}};
// "4h/2.5h" and, for the cold pairs, the mark of the cold region.
std::string KiseiPairText(int index);

// Measurement-plane heights (metres).
inline constexpr std::array<double, 3> kKiseiPlanes = {1.5, 4.0, 6.5};

// Solar-time windows: 8-16 h, and 9-15 h of cold regions.
struct TKiseiWindow {
  double first, last;
};
inline constexpr std::array<TKiseiWindow, 2> kKiseiWindows = {{{8, 16}, {9, 15}}};

inline constexpr const char* kKiseiLayer = "SHADO_KISEI";
inline constexpr int kKiseiColor = 1;  // red
inline constexpr double kKiseiWidthFactor = 0.8;
inline constexpr double kKiseiNear = 5000;   // the 5 m line
inline constexpr double kKiseiFar = 10000;   // the 10 m line
inline constexpr double kKiseiRelaxWide = 10000;  // a road wider than this: 5 m short of its far side

inline constexpr const char* kKiseiSelectPrompt = "敷地の線分、ポリラインを選択 : \r\n";
inline constexpr const char* kKiseiTextPrompt = "判定結果の記入位置を指示 <Enter=敷地の南西角> : ";
inline constexpr const char* kKiseiSidePrompt = "緩和する敷地の辺を指示 <Enter=終了> : ";
inline constexpr const char* kKiseiWidthPrompt = "道路・水面等の幅 (m) : ";

// A side of the site facing a road, a river or an open space of `width`
// (drawing units). The side is numbered along the traced outline: 0 is the
// side leaving its south-west vertex (the lowest vertex of the left edge),
// then counter-clockwise.
struct TKiseiRelax {
  int side = 0;
  double width = 0;
};
// How far the deemed boundary moves out for a width: half of it, or, when
// wider than 10 m, the width less 5 m.
double RelaxDistance(double width);

struct TKiseiInputs {
  double nearHours = 4;      // limit between the 5 m and 10 m lines
  double farHours = 2.5;     // limit beyond the 10 m line
  double planeHeight = 4000; // mm
  double first = 8, last = 16;  // solar-time window
  int stepSeconds = 10;      // 10, 30, 60
  int meshCells = 2000;      // cells per mesh side (multiple of 8, at most 2000)
  std::vector<TKiseiRelax> relax;
  unsigned threads = 0;      // painting threads; 0: one per core
};

// Checks the inputs: limits above 0 with the far one not above the near
// one, a window inside 8-16 h, a step above 0, widths not below 0. Returns
// the complaint, empty when all is well.
std::string KiseiInputProblem(const TKiseiInputs& in);

// --- The result -------------------------------------------------------------

struct TKiseiResult {
  bool computed = false;  // false: no building or no site; see `error`
  std::string error;
  bool pass = true;
  // The site and its deemed boundary (counter-clockwise), drawing units.
  TLineList outline;
  std::vector<TAcadPoint> deemed;
  TAcadPoint southWest;   // the corner of the site's bounding box
  // The mesh and the sampling.
  TMeshGeometry mesh;     // m <= 0 when no ground is shaded as long as the far limit
  double stepMinutes = 0;
  int samples = 0;
  int nearThreshold = 0, farThreshold = 0;  // samples
  // Figures. Times in hours, distances in drawing units.
  int violatingCells = 0;
  int nearCells = 0, farCells = 0;   // cells failing beyond the 5 m / 10 m line
  double overshootHours = 0;         // largest time beyond a limit (0 when none)
  TAcadPoint overshootPoint;         // centre of that cell
  double farthestBeyond = 0;         // farthest violating cell beyond its line
  int farthestLine = 0;              // 5000 or 10000: the line of farthestBeyond (0: none)
  TAcadPoint farthestPoint;          // centre of that cell
  double maxNearHours = 0;           // longest shadow found beyond the 5 m line
  double maxFarHours = 0;            // and beyond the 10 m line
  // The verdict rests on less than one step of time: a decisive cell lies
  // within a step of its limit.
  bool marginal = false;
  int exactCells = 0;                // cells decided by their exact shadow time
  // The violating regions: closed outlines enclosing the violating cells.
  std::vector<std::vector<TAcadPoint>> regions;
  std::string verdict;               // the one-line text
  TSunSettings sun;                  // the sun of the rule the check used (its legend)
};

// The check. `sun` gives latitude and true north (its constants set); the
// season is the winter solstice and the window and plane come from `in`.
// `site` holds the site's plan segments as the acquisition converts them.
// `ws` is the counter grid (cleared and overwritten).
TKiseiResult CheckKisei(const TKiseiInputs& in, const TLineList& AryLineEnt, const TLineList& site,
                        const TSunSettings& sun, TMeshWorkspace& ws, TOutlineWorkspace& ows,
                        TProgress* progress = nullptr);

// --- The parts a search over heights shares ----------------------------------

// What does not change with the building: the site's outline and deemed
// boundary, the sun of the rule and its sampling.
struct TKiseiRule {
  TKiseiInputs in;
  TLineList outline;
  std::vector<TAcadPoint> deemed;
  TAcadPoint southWest;
  TSunSettings sun;        // the winter solstice over the window, on the plane of the rule
  double stepMinutes = 0;
  int steps = 0;           // samples 1 .. steps - 1 of the window
  int nearThreshold = 0, farThreshold = 0;  // samples
  // Distance from a plan point to the deemed site (0 inside).
  double Distance(double x, double y) const;
  double SampleTime(int k) const { return in.first + k * stepMinutes / 60; }
};

// Traces the site and sets up the rule; returns the complaint (empty when
// the rule is ready).
std::string PrepareKiseiRule(const TKiseiInputs& in, const TLineList& site, const TSunSettings& sun,
                             TOutlineWorkspace& ows, TKiseiRule& rule);

// The fine mesh over a range: p cells of a size rounded up to a multiple of
// 1/8 of the power of two below it, the corner on a multiple of that size.
// Meshes of nearly equal ranges thus share their cell centres, so the checks
// of nearly equal buildings look at the same points.
TMeshGeometry KiseiLattice(const TMeshRange& range, int meshCells);

// The fine mesh of a building: where the far limit can be reached (the
// coarse pass), on its lattice; m <= 0 when no ground is shaded that long.
TMeshGeometry KiseiMesh(const TKiseiRule& rule, const TLineList& AryLineEnt, TMeshWorkspace& ws,
                        TProgress* progress = nullptr);

// A cell beyond the 5 m line whose raster count reaches the limit of where
// it lies: `need` samples.
struct TKiseiCell {
  double x = 0, y = 0, dist = 0;
  int need = 0;
};

// The check on a given mesh. With `regions` the violating cells are traced
// into regions. `mayFail` receives the cells that can fail: the shadow of a
// building never grows when it is lowered, so below this building (of the
// same plan) only these cells can fail, on the same mesh.
TKiseiResult CheckKiseiOn(const TKiseiRule& rule, const TLineList& AryLineEnt, const TMeshGeometry& mesh,
                          TMeshWorkspace& ws, TProgress* progress = nullptr, bool regions = true,
                          std::vector<TKiseiCell>* mayFail = nullptr);

// --- The lines the verdict is read by ------------------------------------------

// What a reviewer checks the verdict against: the 5 m and 10 m lines of the
// deemed boundary (the site's own boundary lines when no side is relaxed)
// and the equal-time lines of the two limits on the rule's sun, window,
// plane and step (a limit off the half-hour levels 1.5 .. 8.0 h has none).
struct TKiseiLines {
  std::vector<TKyoukaisen> boundary;  // at 5 m, then at 10 m
  TEqualTimeResult limits;            // the levels of the two limits, longest first
  int nearLevel = -1, farLevel = -1;  // their level indices (-1: off the list)
};

// The level index (0 .. 13) of a duration in hours, -1 when it is not one of them.
int KiseiLevelIndex(double hours);

// The lines of a computed check `r` made with `in` on `site` (the plan
// segments CheckKisei took). `look` gives the equal-time lines' smoothing
// (its levels, step and mesh are those of the rule).
TKiseiLines KiseiLines(const TKiseiInputs& in, const TKiseiResult& r, const TLineList& AryLineEnt,
                       const TLineList& site, TMeshWorkspace& ws, TOutlineWorkspace& ows,
                       const TEqualTimeInputs& look = {}, TProgress* progress = nullptr);

// The one-line verdict of a result.
std::string KiseiVerdictText(const TKiseiInputs& in, const TKiseiResult& r);

// The side of a traced outline nearest to a plan point (-1 for none).
int NearestSide(const TLineList& outline, const TAcadPoint& p);

}  // namespace shado::diagrams
