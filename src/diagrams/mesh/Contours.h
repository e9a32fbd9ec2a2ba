// Level lines of the counter grid: the outlines of the cell regions whose
// count reaches a threshold, traced cell by cell (Moore neighbour tracing),
// each region erased once traced so that the next start search finds the
// next region; smoothing of a traced outline; the outline point farthest
// toward true north.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "diagrams/mesh/ShadowMesh.h"

namespace shado::diagrams {

// Most outlines traced for one level.
inline constexpr int kMaxContours = 50;

// How the tracing of a level ended.
enum class TLevelEnd {
  NoStart,      // no (further) cell reaches the level
  SameStart,    // the start search found the previous start again
  FewCells,     // a lone cell was met and fewer than 10 cells were left at the level
  MaxContours,  // kMaxContours outlines were traced
  Border,       // an outline reached the border band of the mesh (the level yields no further line)
  Cancelled,    // the user stopped the run (the outline being traced is dropped)
  TraceFailed,  // an outline did not close within its step limit
};

// Receives one closed outline: the traced cells as drawing points
// (TMeshGeometry::CellPoint), in trace order, unsmoothed.
using TContourSink = std::function<void(std::vector<TAcadPoint>& points)>;

// Traces the regions of the p x p mesh whose count is at least `threshold`
// (a count of samples, at least 1), first-found first (row by row from the
// north-west), at most `maxContours` of them. Each traced region, its outline
// and a band of one cell around the outline are lowered below the threshold
// before the sink is called. Pending events are handled while the search and
// the trace run; a cancel ends the level.
TLevelEnd TraceLevel(TMeshWorkspace& ws, const TMeshGeometry& g, int threshold, const TContourSink& sink,
                     TProgress* progress, int maxContours = kMaxContours);

// Smoothing with factor s, when s + 2 < the number of points: from each kept
// point, looking up to s points ahead, the next kept point is the one reached
// by the gentlest turn of at least a right angle from the way back; then the
// interior points lying (within 0.01) on the line of their two neighbours are
// dropped. The first and the last point always stay. Fewer points: unchanged.
void SmoothContour(std::vector<TAcadPoint>& points, int s);

// Index of the point farthest toward true north (the drawing angle of north,
// degrees); a later point wins a tie. -1 for no points.
int NorthmostPoint(const std::vector<TAcadPoint>& points, double northDegrees);

}  // namespace shado::diagrams
