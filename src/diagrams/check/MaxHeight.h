// The greatest height of a building that still complies (a volume study):
// the building raised or lowered in one of two ways until the check turns,
// found by bisection to a centimetre. The search runs on any test of a
// height (pass or fail, and what failed); the shadow-regulation check is one
// (TKiseiHeightTest), and a sky-factor check plugs in the same way as a
// THeightTest.
//
// Both ways of changing the building only grow it with the height (a taller
// building holds the lower one), so its shadow only grows and a bisection
// between a passing and a failing height is sound.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "diagrams/check/Check.h"
#include "diagrams/mesh/ShadowMesh.h"
#include "engine/Outline.h"
#include "engine/Progress.h"
#include "geometry/Geometry.h"

namespace shado::diagrams {

// --- The building at a height -------------------------------------------------

enum class TStudyMode {
  Scale,    // every height above the ground times one factor (the stepped shape kept)
  Extrude,  // the plan raised as one flat-topped block
};
// "scale" / "extrude"; false for another text.
bool ParseStudyMode(const std::string& text, TStudyMode& mode);
const char* StudyModeName(TStudyMode mode);

// The selected building and what it becomes at a height (drawing units). The
// height is that of the tallest point above the ground (the lowest point of
// the building).
struct TStudyShape {
  TStudyMode mode = TStudyMode::Scale;
  TLineList drawn;        // the building as acquired
  long double ground = 0;
  double drawnHeight = 0;  // tallest point above the ground
  // Extrude: the closed outlines of the plan (z = ground).
  std::vector<std::vector<TAcadPoint>> plan;

  TLineList At(double height) const;
  // The factor of the scale mode (height / drawn height).
  double Factor(double height) const { return drawnHeight > 0 ? height / drawnHeight : 0; }
};

// The shape of a mode; empty error when it can be studied (a building above
// its ground, and for Extrude a plan with a closed outline).
std::string MakeStudyShape(TStudyMode mode, const TLineList& AryLineEnt, TOutlineWorkspace& ows, TStudyShape& shape);

// --- The search ---------------------------------------------------------------

// What a test of one height says.
struct THeightVerdict {
  bool computed = true;  // false: the test could not run (see error), or was stopped
  std::string error;
  bool pass = true;
  // When failing: what failed first, e.g. "10m" (the line) or a point's name,
  // the point and by how much (hours of shadow for the shadow check).
  std::string limitedBy;
  TAcadPoint point;
  double overshoot = 0;
};
using THeightTest = std::function<THeightVerdict(double height)>;

struct TMaxHeightOptions {
  double drawn = 0;         // the height as drawn: the first one tried
  double lowest = 1000;     // below this the search gives up (1 m)
  double highest = 1000000; // above this it stops looking for a failing height (1 km)
  double tolerance = 10;    // 1 cm: heights tried are whole multiples of it once bracketed
  // A guess of the limit (0: none) from the first test; asked after it.
  std::function<double()> estimate;
};

struct TMaxHeightResult {
  bool computed = false;   // false: an error or a stop (see error)
  std::string error;
  bool found = false;      // a passing height was found (false: even the lowest fails)
  bool unbounded = false;  // even the highest tried passes
  double height = 0;       // the greatest passing height (a multiple of the tolerance)
  double above = 0;        // the least failing height tried (height + tolerance)
  THeightVerdict limit;    // the verdict at `above`: what limits the height
  int steps = 0;           // heights tested
};

// Brackets the limit from the drawn height (with the estimate when there is
// one, else by factors of 1.5), then halves the bracket until a passing and a
// failing height lie one tolerance apart. `progress` gets one step per test
// and is asked for a stop between tests.
TMaxHeightResult SearchMaxHeight(const TMaxHeightOptions& options, const THeightTest& test,
                                 TProgress* progress = nullptr);

// The outcome of a search as one line: "最大高さ 24.01m (倍率 1.143), 制限 <limit>", " 以上" after the
// height when even the highest tried passes, or why there is none. `factor` is the scale mode's;
// `limit` names what limits the height (empty: nothing is named).
std::string StudyHeightText(TStudyMode mode, const TMaxHeightResult& search, double factor, const std::string& limit);

// --- The shadow-regulation check as a test of heights ------------------------------

// The check of the rule on the shape at a height, with what stays the same
// between heights kept: the rule (site, deemed boundary, sun and samples),
// and after a failing check its mesh and the cells that can fail at lower
// heights. A lower height on the same mesh is then decided by the exact
// shadow time of those cells alone (the check decides the doubtful cells the
// same way), stopping as soon as one fails or none can; a height above it,
// or one whose mesh moved onto another lattice, runs the full check.
class TKiseiHeightTest {
 public:
  TKiseiHeightTest(const TKiseiRule& rule, const TStudyShape& shape, TMeshWorkspace& ws,
                   TProgress* progress = nullptr)
      : rule_(rule), shape_(shape), ws_(ws), progress_(progress) {}

  THeightVerdict operator()(double height);

  // Exact (the default): a height is decided on the mesh the check of that
  // building alone lays out, so the verdict is the check's. Not exact: on the
  // mesh of the lowest failing height checked, whatever the height's own
  // mesh (a quick first pass, to be confirmed exactly near its end).
  void SetExact(bool exact) { exact_ = exact; }

  // The guess of the limit from the last full check: where the ground shaded
  // as long as each limit would reach its line, its reach beyond the deemed
  // site taken as growing with the height above the plane. 0 when there is
  // none.
  double Estimate() const;

  int FullChecks() const { return fullChecks_; }
  int CellChecks() const { return cellChecks_; }

  // Above this many cells that can fail, a lower height runs the full check.
  static constexpr std::size_t kMaxCells = 20000;
  // How far above a height whose mesh lies on another lattice than the
  // cells' the full check is run (3 cm).
  static constexpr double kProbeAbove = 30;

 private:
  // A failing full check becomes the cells' height when below it, or when `replace`.
  THeightVerdict Full(double height, const TLineList& building, const TMeshGeometry& mesh, bool replace);
  THeightVerdict Cells(double height, const TLineList& building);
  void Reach(double height, const TMeshGeometry& mesh);

  const TKiseiRule& rule_;
  const TStudyShape& shape_;
  TMeshWorkspace& ws_;
  TProgress* progress_;
  bool exact_ = true;
  // The lowest failing height checked, its mesh and the cells that can fail at or below it.
  bool haveRef_ = false;
  double refHeight_ = 0;
  TMeshGeometry refMesh_;
  std::vector<TKiseiCell> cells_;
  // Per full check: the height and the reach beyond the deemed site of the
  // ground shaded as long as the near and the far limit.
  struct TReach {
    double height, nearReach, farReach;
  };
  std::vector<TReach> reach_;
  int fullChecks_ = 0, cellChecks_ = 0;
};

// The line a cell at `dist` from the deemed site is judged against, as named
// in a verdict: "10m" beyond the 10 m line, else "5m".
std::string KiseiLineName(double dist);

// The whole study of the shadow regulation: the rule, the shape, the search.
struct TKiseiMaxHeight {
  TMaxHeightResult search;
  TKiseiResult check;  // not computed when the rule could not be set up (check.error)
  double factor = 0;   // scale mode: height / drawn height
  double drawnHeight = 0;
  int fullChecks = 0, cellChecks = 0;
  TLineList building;  // the building at the height found (empty when none)
};
TKiseiMaxHeight KiseiMaxHeight(const TKiseiInputs& in, TStudyMode mode, const TLineList& AryLineEnt,
                               const TLineList& site, const TSunSettings& sun, TMeshWorkspace& ws,
                               TOutlineWorkspace& ows, TProgress* progress = nullptr);

// "最大高さ 24.01m (倍率 1.143), 制限 10mライン" and the like.
std::string MaxHeightText(TStudyMode mode, const TKiseiMaxHeight& r);

}  // namespace shado::diagrams
