// The building's shadow at one instant, as exact regions, and the number of
// samples of a day at which given plan points lie in it. The specific points
// and the regulation check's doubtful cells are decided by it.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "engine/Progress.h"
#include "engine/Sun.h"
#include "geometry/Geometry.h"

namespace shado::diagrams {

// Plan points indexed by a uniform grid of cells, for TInstantShadow::Mark.
class TPointIndex {
 public:
  explicit TPointIndex(const std::vector<std::pair<double, double>>& points);
  std::size_t size() const { return xs_.size(); }

 private:
  // Calls f(i) for every point i whose cell overlaps the box.
  template <class F>
  void ForEachNear(double xmin, double ymin, double xmax, double ymax, F&& f) const;

  std::vector<double> xs_, ys_;
  double x0_ = 0, y0_ = 0, cell_ = 1;
  int nx_ = 0, ny_ = 0;
  std::vector<std::size_t> start_;  // per cell, into order_ (nx * ny + 1 entries)
  std::vector<std::size_t> order_;  // point indexes by cell
  friend class TInstantShadow;
};

// The building's shadow on the plane at height h at one instant, as the
// regions the edges sweep: for each edge, the quadrilateral bounded by its
// footprint, its shadow and the shadow rays of its ends (the shadow of a
// wall standing on the footprint up to the edge). A point is in shadow
// exactly when it lies in one of them; the boundary counts as shadow. Every
// separate shadow area and every lit court inside a ring of shadow is
// therefore judged as it is.
//
// A closed, strictly convex roof outline at one height (consecutive edges
// chained end to start: a box, a round tower's chords) is also kept whole:
// its walls' regions together are the hull of the outline and its shadow
// less the inside of both. Mark decides the points clearly inside or outside
// that set by it at once and tests the walls one by one only for the points
// near its boundary, so its answers are those of the walls one by one.
class TInstantShadow {
 public:
  // Takes the building's edges (their plan and heights) for the builds that
  // follow.
  void Prepare(const TLineList& AryLineEnt);
  // Builds the regions of the prepared building for solar time t. False,
  // with no region, when the building is empty.
  bool Build(const TSunSettings& sun, double h, double t);
  // Prepare and Build in one (GetShadoRinkaku).
  bool Build(const TLineList& AryLineEnt, const TSunSettings& sun, double h, double t) {
    Prepare(AryLineEnt);
    return Build(sun, h, t);
  }

  // The exact test of one plan point, wall by wall.
  bool Contains(double x, double y) const;
  // Sets shaded[i] = 1 for every indexed point i in shadow (the others are
  // left as they are). Each region is tested only against the points of
  // the cells its bounding box covers.
  void Mark(const TPointIndex& points, std::vector<char>& shaded) const;

  std::size_t RegionCount() const { return regions_.size(); }
  // Closed convex outlines found by Prepare.
  std::size_t LoopCount() const { return loops_.size(); }

 private:
  struct Edge {
    double ax, ay, bx, by;  // footprint
    long double za, zb;     // heights of the ends
    double ux, uy, len;     // unit direction and length of the footprint
  };
  struct Region {
    double xmin, ymin, xmax, ymax;
    bool flat;  // no area: a segment (sx, sy) + [0, slen] (ux, uy)
    int sides;  // otherwise convex: inward unit normals of its side lines
    double nx[4], ny[4], off[4];
    double sx, sy, ux, uy, slen;
  };
  struct Side {
    double nx, ny, off;  // inward unit normal: nx x + ny y + off >= 0 inside
  };
  struct Loop {
    std::vector<std::size_t> walls;  // its edges in order, then the vertical edges on its corners
    std::vector<Side> roof;          // the outline's sides, in the same order
    long double z;
  };
  struct LoopShadow {
    double xmin, ymin, xmax, ymax;
    std::vector<Side> hull;  // of the outline and its shadow
    double dx, dy;           // the shadow's offset from the outline
  };
  static bool Inside(const Region& r, double x, double y);
  void FindLoops();
  void BuildLoops(double h, double ratio, double c, double s);
  bool InLoopWalls(const Loop& l, double x, double y) const;
  std::vector<Edge> edges_;
  std::vector<char> inLoop_;  // per edge
  std::vector<Loop> loops_;
  std::vector<Region> regions_;
  std::vector<LoopShadow> loopShadows_;  // per loop, of the last build
};

// GetShadoRinkaku: the shadow of instant t on the plane at height h.
bool GetShadoRinkaku(TInstantShadow& shadow, const TLineList& AryLineEnt, const TSunSettings& sun,
                     double h, double t);

// For each point, the number of samples k in [first, last] at which it lies
// in the building's shadow on the plane at height h at solar time timeOf(k),
// on up to `threads` threads (0: one per core, at most two), each taking its
// share of the samples. The calling thread takes the first share and alone
// touches `progress`: with `bar` it drives the bar over [first, last] and
// passes events at every sample, else every 64 samples; it asks for a stop
// as often. False when stopped.
bool CountShadedSamples(const std::vector<std::pair<double, double>>& points, const TLineList& building,
                        const TSunSettings& sun, double h, int first, int last,
                        const std::function<double(int)>& timeOf, unsigned threads, TProgress* progress, bool bar,
                        std::vector<int>& counts);

}  // namespace shado::diagrams
