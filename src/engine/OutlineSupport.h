// Helpers shared by the outline routines and their reference versions.
#pragma once

#include "engine/Outline.h"

#include <chrono>

namespace shado::outline_detail {

// Lets the front end handle its events about every 50 ms of wall time while a
// long loop runs, and notices a stop request there, however large the input.
class TClockPump {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kEvery{50};

  explicit TClockPump(TProgress* progress) : progress_(progress) {
    if (!progress_) return;
    cancelled_ = progress_->IsCancelled();
    next_ = Clock::now() + kEvery;
  }

  // True once the user asked to stop. Reads the clock every few calls only.
  bool Poll() {
    if (!progress_) return false;
    if (cancelled_) return true;
    if ((++calls_ & 15u) != 0) return false;
    const Clock::time_point now = Clock::now();
    if (now < next_) return false;
    next_ = now + kEvery;
    progress_->ProcessMessages();
    cancelled_ = progress_->IsCancelled();
    return cancelled_;
  }

  bool Cancelled() const { return cancelled_; }

 private:
  TProgress* progress_;
  Clock::time_point next_{};
  unsigned calls_ = 0;
  bool cancelled_ = false;
};

constexpr double kTol = kPointTol;

// Drives the progress bar over a list of n items when a progress object is
// given: maximum n for short lists, else 100 with one step per n/100
// items. `scale` multiplies the maximum; with `wrap` the position restarts at
// 0 when the bar is full.
class TProgressStepper {
 public:
  TProgressStepper(TProgress* progress, std::size_t n, int scale = 1, bool wrap = false)
      : progress_(progress), wrap_(wrap) {
    if (!progress_) return;
    const std::size_t base = n <= 100 ? n : 100;
    every_ = n <= 100 ? 1 : n / 100;
    maximum_ = static_cast<int>(base) * scale;
    progress_->SetMaximum(maximum_);
    progress_->SetPosition(0);
  }

  void Step() {
    if (!progress_) return;
    if (++count_ < every_) return;
    count_ = 0;
    if (wrap_ && position_ >= maximum_) {
      position_ = 0;
      progress_->SetPosition(0);
    }
    ++position_;
    progress_->Advance();
    progress_->ProcessMessages();
  }

 private:
  TProgress* progress_;
  bool wrap_;
  std::size_t every_ = 1;
  std::size_t count_ = 0;
  int maximum_ = 0;
  int position_ = 0;
};

inline TLineEnt Segment(const TAcadPoint& st, const TAcadPoint& ed) {
  TLineEnt e;
  e.st = st;
  e.ed = ed;
  return e;
}

inline TAcadPoint Footprint(const TAcadPoint& p) { return TAcadPoint{p.x, p.y, 0}; }

// Keeps the elements of `list` whose id is not -1, in order, rebuilding
// through the scratch array `pack` (left empty afterwards).
inline void KeepMarked(TLineList& list, TLineList& pack) {
  pack.clear();
  pack.reserve(list.size());
  for (const TLineEnt& e : list)
    if (e.id != -1) pack.push_back(e);
  list.swap(pack);
  pack.clear();
}

// One step of an outline walk from P (reached from Q) to `next` along a side
// (`back` is the end of that side at P). The walk appends the side, except where it goes
// back the way it came: at a dead end (no way on but back) and on the way down
// a spike of zero width (the sun along a wall: the side taken is the reverse of
// the last one). There the last side is taken back instead.
inline void WalkSide(TLineList& out, const TAcadPoint& P, const TAcadPoint& Q, const TAcadPoint& next,
                     const TAcadPoint& back) {
  if (SamePoint2D(back, P, kTol) && SamePoint2D(next, Q, kTol)) {
    if (!out.empty()) out.pop_back();
    return;
  }
  if (!out.empty() && SamePoint2D(out.back().st, next, kTol) && SamePoint2D(out.back().ed, P, kTol)) {
    out.pop_back();
    return;
  }
  out.push_back(Segment(P, next));
}

// Where a single trace closes. Without `throughNecks` any return to the start
// vertex closes the walk (the outline sequence traces each area on its own,
// and a neck of zero width through the start ends one). With it the walk is
// the whole boundary of one region: back at the start it goes on, and it is
// closed only when the side it would take next is its first side again (or
// there is no way on). So a start on a neck (a stretch the outline runs along
// twice, such as a rim arc across open sky between two covered parts of a sky
// map) or where a neck leaves a corner does not cut off what lies beyond.
class TWalkClose {
 public:
  TWalkClose(const TAcadPoint& start, bool throughNecks) : start_(start), throughNecks_(throughNecks) {}

  // Before a step from P towards `next` (`deadEnd`: no way on but back):
  // true when the walk is closed instead.
  bool ClosedBefore(const TAcadPoint& next, bool deadEnd) const {
    return atStart_ && throughNecks_ && (deadEnd || SamePoint2D(next, firstNext_, kTol));
  }
  // The walk takes a side towards `next`.
  void Step(const TAcadPoint& next) {
    if (!haveFirst_) firstNext_ = next;
    haveFirst_ = true;
  }
  // After a step, at P: true when the walk is closed there.
  bool ClosedAt(const TAcadPoint& P) {
    atStart_ = SamePoint2D(P, start_, kTol);
    return atStart_ && !throughNecks_;
  }

 private:
  TAcadPoint start_;
  bool throughNecks_;
  bool haveFirst_ = false;
  bool atStart_ = false;
  TAcadPoint firstNext_;
};

// Ends a closed walk: spikes through the start vertex (first side the reverse
// of the last) are taken off. True when a polygon of more than 2 sides is left.
inline bool CloseWalk(TLineList& out) {
  while (out.size() > 1 && SamePoint2D(out.front().st, out.back().ed, kTol) &&
         SamePoint2D(out.front().ed, out.back().st, kTol)) {
    out.pop_back();
    out.erase(out.begin());
  }
  return out.size() > 2;
}

}  // namespace shado::outline_detail
