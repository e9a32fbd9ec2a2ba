// The driver of the equal-time drawings on the counter grid, on the ground and
// on a wall alike: range -> mesh -> samples -> levels. The drawings supply
// only what differs: how the range is found, the shadow polygons of an
// instant, the checks and texts around the steps, and what becomes of a
// traced outline.
#pragma once

#include <functional>
#include <vector>

#include "diagrams/mesh/Contours.h"
#include "diagrams/mesh/ShadowMesh.h"
#include "diagrams/report/DiagramReport.h"
#include "engine/Outline.h"
#include "engine/Sun.h"
#include "geometry/Geometry.h"

namespace shado::diagrams {

// The range the fine mesh covers, in the plane of the drawing (drawing units).
struct TMeshRange {
  double txmin = 0, tymin = 0, txmax = 0, tymax = 0;
  // Mesh size for p cells per side: max(span) / p; 0 for an empty range.
  double MeshSize(int p) const;
};

// The range of nothing: MeshSize 0.
inline constexpr TMeshRange kEmptyMeshRange{0, 0, -1, -1};

// The range pass on the coarse grid g (kCoarseCells per side): samples 1 ..
// n - 1 of the window, kCoarseStepMinutes apart, painted by `polygonsOf`;
// the box of the cells counted at least `threshold`, widened by about ten
// cells, or the empty range when no cell is. The pass is short: it is not
// stopped half way, only events are handled; with `showProgress` the
// progress bar also counts its samples.
TMeshRange CoarseRange(TMeshWorkspace& ws, const TMeshGeometry& g, int n, int threshold,
                       const TSamplePolygons& polygonsOf, TProgress* progress, bool showProgress,
                       unsigned threads, bool mergeRuns = true);

// What a drawing supplies to the driver. Every hook is called on the thread
// that runs the driver.
struct TLevelDiagram {
  // Finds the range of the fine mesh (uses and clears the counter grid).
  std::function<TMeshRange()> range;
  int meshCells = 1600;      // cells per side asked for (made a multiple of 8 within 8 .. kMeshMax)
  double stepMinutes = 0.5;  // evaluation step
  unsigned threads = 0;      // painting threads; 0: one per core
  bool mergeRuns = true;     // TSampleRun::mergeRuns
  // The mesh is laid out; `steps` is the number of steps of the window (0
  // for a step not above 0). False ends the run as an empty range (the
  // drawing has said why).
  std::function<bool(const TMeshGeometry& mesh, int steps)> ready;
  // The shadow polygons of solar time t in the cell coordinates of the mesh.
  std::function<void(double t, const TMeshGeometry& mesh, std::vector<TCellPolygon>& out)> paint;
  // After the sampling; false: it was stopped (the run ends).
  std::function<void(bool complete)> sampled;
  int levels = 0;  // levels 0 .. levels - 1, traced in that order
  // Before level i: its threshold in samples (at least 1), kSkipLevel to
  // leave it out, kStopLevels to end the run here as stopped.
  std::function<int(int i)> beginLevel;
  // Each outline traced for level i (unsmoothed).
  std::function<void(int i, std::vector<TAcadPoint>& points)> line;
  // After level i, with how its tracing ended.
  std::function<void(int i, TLevelEnd end)> endLevel;
};

inline constexpr int kSkipLevel = 0;
inline constexpr int kStopLevels = -1;

struct TLevelRun {
  TMeshRange range;
  TMeshGeometry mesh;        // p, m and the origin (txmin, tymin)
  bool emptyRange = false;   // `ready` refused: nothing sampled
  bool cancelled = false;    // stopped by the user
  int samples = 0;           // time samples painted
};

// Runs the drawing: the range, the mesh laid over it, the samples of the
// window (status "時刻：hh:mm" per sample; the progress bar counts them), then
// the levels (a stop ends the run after the level being traced). The
// progress bar is set back to 0 after the sampling and after the levels.
TLevelRun RunLevels(const TLevelDiagram& d, const TSunSettings& sun, TMeshWorkspace& ws, TProgress* progress,
                    const TDiagramReport& report);

}  // namespace shado::diagrams
