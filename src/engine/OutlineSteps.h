// The steps of the indexed outline routines that more than one file of the
// outline engine needs. Not for callers outside the engine: they use Outline.h.
#pragma once

#include "engine/Outline.h"
#include "engine/OutlineIndex.h"
#include "engine/OutlineSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace shado::outline_detail {

// --- Merge (OutlineMerge.cpp) ---

// The ends of a segment list in double: start x, y, end x, y of each segment.
std::vector<double> EndsInDouble(const TLineList& list);

// MergeOverlapLines without the final packing: merged-away segments are
// marked -1. `moved`, when given, gets a mark for each segment whose ends were
// moved by taking in another one. `ends`, when given, holds the ends of the
// soup in double as EndsInDouble gives them.
void MergeOverlap(TOutlineWorkspace& ws, TProgress* progress, TClockPump& pump,
                  std::vector<char>* moved = nullptr, const std::vector<double>* ends = nullptr);

// --- Measure (OutlineMeasure.cpp) ---

// The largest distance between ends of different segments of the n
// segments from `list` on.
double FarthestEndDistance(const TLineEnt* list, std::size_t n);

// --- Split (OutlineSplit.cpp) ---

// SplitAtIntersections with the caller's pump.
void SplitAll(TOutlineWorkspace& ws, TProgress* progress, TClockPump& pump);

// --- Duplicates (OutlineDuplicates.cpp) ---

// RemoveDupLines with the caller's pump.
void RemoveDuplicates(TOutlineWorkspace& ws, TProgress* progress, TClockPump& pump);

// --- Trace (OutlineTrace.cpp) ---

// The walk of TraceOutline over the segments of AryRinkaku still `alive`
// (all when null); n is their number. `throughNecks`: a start on a neck of
// zero width does not end the walk (TWalkClose); the outline sequence, which
// traces each separate area on its own, ends it there.
bool Walk(TOutlineWorkspace& ws, const TPointIndex& ends, const std::vector<char>* alive, std::size_t n,
          TProgress* progress, TClockPump& pump, bool throughNecks);

// --- Sequence (OutlineSequence.cpp) ---

// The outline sequence from the split on, over the merged soup in
// ws.AryShadoLine (MaxKyori set); nothing is done when already cancelled.
// `alongside`, when given, is done beside the building of the trace's
// indexes (on a helper thread for large lists); it must not touch the lists.
TOutlineResult TraceMerged(TOutlineWorkspace& ws, const TPolygonSink& sink, TProgress* progress, TClockPump& pump,
                           const std::function<void()>& alongside = {});

// --- Small helpers used by several steps ---

// A segment in double, for tests that only rule pairs out.
struct TFlat {
  double ax, ay, bx, by;
};

inline TFlat Flat(const TLineEnt& e) {
  return {static_cast<double>(e.st.x), static_cast<double>(e.st.y), static_cast<double>(e.ed.x),
          static_cast<double>(e.ed.y)};
}

inline double SegmentDistance(double px, double py, const TFlat& f) {
  const double dx = f.bx - f.ax, dy = f.by - f.ay;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((px - f.ax) * dx + (py - f.ay) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (f.ax + t * dx), py - (f.ay + t * dy));
}

// True when a later segment of `list` has the same ends as segment i, either
// way round (RemoveDupLines drops segment i then).
inline bool RepeatedLater(const TLineList& list, const TPointIndex& ends, std::size_t i) {
  const TLineEnt& e = list[i];
  bool dup = false;
  ends.Near(e.st, [&](std::uint32_t k) {
    const std::size_t j = k >> 1;
    if (dup || j <= i) return;
    const TLineEnt& m = list[j];
    dup = (SamePoint2D(e.st, m.st, kTol) && SamePoint2D(e.ed, m.ed, kTol)) ||
          (SamePoint2D(e.st, m.ed, kTol) && SamePoint2D(e.ed, m.st, kTol));
  });
  return dup;
}

// Inside-or-on test of points against one closed chain of sides, with the
// sides listed per grid cell: the on-the-boundary tests of InsidePolygon2D on
// the sides near the point, then the crossings of a ray toward +x.
class TPolygonTest {
 public:
  explicit TPolygonTest(const TLineList& sides) : sides_(sides), seen_(sides.size()) {
    if (!Extents(sides, x0_, y0_, x1_, y1_)) return;
    grid_.Setup(x0_, y0_, x1_, y1_, sides.size(), 2);
    cells_.Build(grid_.Count(), sides.size(), [&](std::size_t i, auto emit) {
      grid_.ForCells(static_cast<double>(sides[i].st.x), static_cast<double>(sides[i].st.y),
                     static_cast<double>(sides[i].ed.x), static_cast<double>(sides[i].ed.y), kMargin, emit);
    });
  }

  void Box(double& x0, double& y0, double& x1, double& y1) const {
    x0 = x0_ - kMargin;
    y0 = y0_ - kMargin;
    x1 = x1_ + kMargin;
    y1 = y1_ + kMargin;
  }

  bool Inside(const TAcadPoint& p) {
    if (sides_.empty()) return false;
    const double px = static_cast<double>(p.x), py = static_cast<double>(p.y);
    if (px < x0_ - kMargin || px > x1_ + kMargin || py < y0_ - kMargin || py > y1_ + kMargin) return false;
    bool on = false;
    cells_.ForItems(grid_.Cell(px, py), [&](std::uint32_t i) {
      if (on) return;
      const TLineEnt& s = sides_[i];
      if (SamePoint2D(p, s.st, kTol) || SamePoint2D(p, s.ed, kTol)) {
        on = true;
        return;
      }
      // The foot test of InsidePolygon2D holds within 1e-5 of the side only.
      if (SegmentDistance(px, py, Flat(s)) > kMargin) return;
      const TAcadPoint foot = PolarPoint(p, Angle2D(s.st, s.ed) + kHalfPi, 100);
      TAcadPoint x;
      on = Intersect2D(p, foot, s.st, s.ed, false, x) && SamePoint2D(x, p, kTol) && OnSegment2D(p, s.st, s.ed);
    });
    if (on) return true;
    // Crossings of a ray toward the nearer side of the box, +x or -x.
    bool in = false;
    seen_.Next();
    const int row = grid_.Row(py);
    const int col = grid_.Col(px);
    const bool east = x1_ - px < px - x0_;
    const int from = east ? col : 0, to = east ? grid_.Cols() - 1 : col;
    for (int c = from; c <= to; ++c) {
      cells_.ForItems(row * grid_.Cols() + c, [&](std::uint32_t i) {
        if (!seen_.First(i)) return;
        const TAcadPoint& a = sides_[i].st;
        const TAcadPoint& b = sides_[i].ed;
        if ((a.y > p.y) == (b.y > p.y)) return;
        const long double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (east ? x > p.x : x < p.x) in = !in;
      });
    }
    return in;
  }

 private:
  static constexpr double kMargin = 1e-3;
  const TLineList& sides_;
  TCellGrid grid_;
  TCellLists cells_;
  TStamps seen_;
  double x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
};

}  // namespace shado::outline_detail
