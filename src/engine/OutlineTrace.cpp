// Tracing: the walk round one closed outline from its lowest-left vertex, and the
// pruning of chains with a free end.
#include "engine/Outline.h"

#include "engine/OutlineIndex.h"
#include "engine/OutlineSteps.h"
#include "engine/OutlineSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace shado::outline_detail {

// Walks from ws.StartPoint, having come from ws.PrevPoint, and writes through WalkSide into
// ws.AryShadoLine; at each vertex it leaves by the live segment with the smallest TurnAngle. It
// gives up after 2n + 1 steps, and returns false on a stop request, on a walk that does not close,
// or when CloseWalk fails.
bool Walk(TOutlineWorkspace& ws, const TPointIndex& ends, const std::vector<char>* alive, std::size_t n,
          TProgress* progress, TClockPump& pump, bool throughNecks) {
  const TLineList& rk = ws.AryRinkaku;
  TLineList& out = ws.AryShadoLine;
  TAcadPoint P = ws.StartPoint;
  TAcadPoint Q = ws.PrevPoint;
  out.clear();
  out.reserve(1000);
  TProgressStepper stepper(progress, n, 30, true);
  std::vector<std::uint32_t> at;
  bool closed = false;
  TWalkClose close(ws.StartPoint, throughNecks);
  for (std::size_t step = 0; step < 2 * n + 1; ++step) {
    stepper.Step();
    if (pump.Poll()) return false;
    at.clear();
    ends.Near(P, [&](std::uint32_t k) {
      // Entry k stands for end k & 1 of segment k >> 1, so a segment with both ends near P is
      // reported twice; the sort and unique below keep one copy, and the ascending order lets the
      // lowest index win a tie, since only a strictly smaller angle replaces best.
      const std::uint32_t j = k >> 1;
      if (!alive || (*alive)[j]) at.push_back(j);
    });
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    // Any TurnAngle is below 2π, so the first candidate always wins; with no candidate next stays
    // Q and back stays P, a turn back along the incoming edge, which is what ClosedBefore's second
    // argument reports.
    double best = 2 * M_PI;
    TAcadPoint next = Q;
    TAcadPoint back = P;
    for (std::uint32_t j : at) {
      const TLineEnt& e = rk[j];
      // A segment whose far end is Q is skipped, so the walk does not reverse onto the edge it
      // came along while another edge leaves P.
      if (SamePoint2D(e.st, P, kTol) && !SamePoint2D(e.ed, Q, kTol)) {
        const double a = TurnAngle(Q, P, e.ed);
        if (a < best) {
          best = a;
          next = e.ed;
          back = e.st;
        }
      } else if (SamePoint2D(e.ed, P, kTol) && !SamePoint2D(e.st, Q, kTol)) {
        const double a = TurnAngle(Q, P, e.st);
        if (a < best) {
          best = a;
          next = e.st;
          back = e.ed;
        }
      }
    }
    if (close.ClosedBefore(next, SamePoint2D(next, Q, kTol) && SamePoint2D(back, P, kTol))) {
      closed = true;
      break;
    }
    // A zero-length segment has its far end at P; the loop then ends unclosed and Walk returns
    // false.
    if (SamePoint2D(next, P, kTol)) break;
    close.Step(next);
    WalkSide(out, P, Q, next, back);
    P = next;
    Q = back;
    if (close.ClosedAt(P)) {
      closed = true;
      break;
    }
  }
  if (!closed) return false;
  return CloseWalk(out);
}

}  // namespace shado::outline_detail

namespace shado {

using namespace outline_detail;

// x and y minima are taken separately, so the corner need not be a vertex, and an empty list gives
// a default point; GetStartVertex reads ws.MinCorner, so this must run first.
TAcadPoint GetMinCorner(TOutlineWorkspace& ws) {
  const TLineList& list = ws.AryRinkaku;
  TAcadPoint m;
  if (!list.empty()) {
    m = list.front().st;
    for (const TLineEnt& e : list) {
      m.x = std::fmin(m.x, std::fmin(e.st.x, e.ed.x));
      m.y = std::fmin(m.y, std::fmin(e.st.y, e.ed.y));
    }
  }
  ws.MinCorner = m;
  return m;
}

// Among ends within 1e-5 of the corner's x it takes the one nearest the corner: corner (0, 0) with
// ends (0, 5) and (0, 2) gives (0, 2). The first of equal distances is kept; with no such end the
// corner itself is returned.
TAcadPoint GetStartVertex(const TOutlineWorkspace& ws) {
  const TAcadPoint& mc = ws.MinCorner;
  TAcadPoint best = mc;
  bool found = false;
  long double bestDist = 0;
  auto consider = [&](const TAcadPoint& v) {
    if (std::fabs(v.x - mc.x) >= 1e-5L) return;
    const long double d = Distance2D(v, mc);
    if (!found || d < bestDist) {
      found = true;
      bestDist = d;
      best = v;
    }
  };
  for (const TLineEnt& e : ws.AryRinkaku) {
    consider(e.st);
    consider(e.ed);
  }
  return best;
}

// Angle2D(p, x) minus Angle2D(p, q), wrapped into [0, 2π): values 0.5 and 1.0 give −0.5 + 2π ≈
// 5.78.
double TurnAngle(const TAcadPoint& q, const TAcadPoint& p, const TAcadPoint& x) {
  constexpr double twoPi = 2 * M_PI;
  double a = static_cast<double>(Angle2D(p, x) - Angle2D(p, q));
  while (a < 0) a += twoPi;
  while (a >= twoPi) a -= twoPi;
  return a;
}

// Scores each vertex by its y after a rotation about the origin by π/2 − northAngle; ties go to
// the later vertex, and a segment's end is scored only when its start did not win.
TAcadPoint NorthmostVertex(const TLineList& polygon, long double northAngle) {
  if (polygon.empty()) return TAcadPoint{};
  const long double c = northAngle - kHalfPi;
  const TAcadPoint origin{};
  auto score = [&](const TAcadPoint& v) {
    return PolarPoint(origin, Angle2D(origin, v) - c, Distance2D(origin, v)).y;
  };
  TAcadPoint best = polygon.front().st;
  long double bestScore = score(best);
  for (const TLineEnt& s : polygon) {
    const long double a = score(s.st);
    if (a >= bestScore) {
      best = s.st;
      bestScore = a;
      continue;
    }
    const long double b = score(s.ed);
    if (b >= bestScore) {
      best = s.ed;
      bestScore = b;
    }
  }
  return best;
}

bool TraceOutline(TOutlineWorkspace& ws, TProgress* progress) {
  TClockPump pump(progress);
  const TPointIndex ends(ws.AryRinkaku);
  return Walk(ws, ends, nullptr, ws.AryRinkaku.size(), progress, pump, true);
}

namespace {

bool Touches(const TLineList& list, const TPointIndex& ends, const std::vector<char>* alive, std::size_t self,
             const TAcadPoint& v) {
  bool hit = false;
  ends.Near(v, [&](std::uint32_t k) {
    const std::size_t j = k >> 1;
    if (hit || j == self || (alive && !(*alive)[j])) return;
    hit = SamePoint2D(v, (k & 1) ? list[j].ed : list[j].st, kTol);
  });
  return hit;
}

}  // namespace

// Keeps only segments with both ends meeting another segment, marking id 0 to keep and −1 to drop;
// the marks come from the unpruned list, so a segment that is left open only by this pass's drops
// stays.
void PruneOpenLines(TOutlineWorkspace& ws) {
  TLineList& list = ws.AryRinkaku;
  const TPointIndex ends(list);
  const std::size_t n = list.size();
  std::vector<bool> keep(n);
  for (std::size_t i = 0; i < n; ++i)
    keep[i] = Touches(list, ends, nullptr, i, list[i].st) && Touches(list, ends, nullptr, i, list[i].ed);
  for (std::size_t i = 0; i < n; ++i) list[i].id = keep[i] ? 0 : -1;
  KeepMarked(list, ws.AryPackLine);
}

}  // namespace shado
