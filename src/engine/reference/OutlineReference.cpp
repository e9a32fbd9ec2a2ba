// The outline sequence as first written: every routine compares each segment
// with every other. Slow (quadratic and worse) but plain; the indexed routines
// of the engine must give the same outlines, and the tests hold them to it.
#include "engine/reference/OutlineReference.h"

#include "engine/OutlineSupport.h"

#include <cmath>

namespace shado::literal {

using namespace outline_detail;
using shado::GetMinCorner;
using shado::GetStartVertex;
using shado::SortTempPoints;
using shado::TurnAngle;

// Collapses overlapping collinear segments of ws.AryShadoLine: when a later segment is collinear
// with c and has an end on it, that segment takes their combined extent and c is marked -1;
// degenerate segments are marked too, and the list goes to KeepMarked with ws.AryMergeLine.
void MergeOverlapLines(TOutlineWorkspace& ws, TProgress* progress) {
  TLineList& list = ws.AryShadoLine;
  const std::size_t n = list.size();
  for (TLineEnt& e : list) e.id = 0;
  TProgressStepper stepper(progress, n);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    stepper.Step();
    TLineEnt& c = list[i];
    const long double l = Distance2D(c.st, c.ed);
    if (l <= 1e-5L) {
      c.id = -1;
      continue;
    }
    // x lies on c when |c.st x| + |c.ed x| equals l within 1e-5: for c (0,0)-(2,0), x = (1,0)
    // gives 1 + 1 = 2.
    auto onC = [&](const TAcadPoint& x) {
      return std::fabs(Distance2D(c.st, x) + Distance2D(c.ed, x) - l) < 1e-5L;
    };
    for (std::size_t j = i + 1; j < n; ++j) {
      TLineEnt& o = list[j];
      // Both tests are pure; the cheap one goes first.
      if ((onC(o.st) || onC(o.ed)) && Collinear2D(c.st, c.ed, o.st, o.ed)) {
        // The later segment takes the farthest two of the four ends, so c (0,0)-(2,0) and o
        // (1,0)-(5,0) leave o as (0,0)-(5,0); o may pass this on in turn, so a run of overlaps
        // ends in its last member.
        FarthestPair(c.st, c.ed, o.st, o.ed, o.st, o.ed);
        c.id = -1;
        break;
      }
    }
  }
  KeepMarked(list, ws.AryMergeLine);
}

// Largest end-to-end distance between two different segments, over all four end pairings; 0 with
// fewer than two segments.
double GetMaxKyori(TOutlineWorkspace& ws) {
  const TLineList& list = ws.AryShadoLine;
  double best = 0;
  const std::size_t n = list.size();
  for (std::size_t i = 0; i < n; ++i) {
    const TLineEnt& a = list[i];
    for (std::size_t j = i + 1; j < n; ++j) {
      const TLineEnt& b = list[j];
      const long double d[4] = {Distance2D(a.st, b.ed), Distance2D(a.st, b.st),
                                Distance2D(a.ed, b.ed), Distance2D(a.ed, b.st)};
      for (long double v : d)
        if (v > best) best = static_cast<double>(v);
    }
  }
  ws.MaxKyori = best;
  return best;
}

void SplitAtIntersections(TOutlineWorkspace& ws, TProgress* progress) {
  const TLineList& src = ws.AryShadoLine;
  const std::size_t n = src.size();
  // Copies stretched by 1e-5 at each end, so a touch exactly at an end point falls inside the
  // parameter range Intersect2D accepts; parallel pairs still give no cut.
  std::vector<TLineEnt> ext(n);
  for (std::size_t i = 0; i < n; ++i) {
    const long double a = Angle2D(src[i].st, src[i].ed);
    ext[i].st = PolarPoint(src[i].st, a, -1e-5L);
    ext[i].ed = PolarPoint(src[i].ed, a, 1e-5L);
  }
  TLineList& out = ws.AryRinkaku;
  out.clear();
  out.reserve(1000);
  TTempPointList& pts = ws.AryTempPoint;
  TProgressStepper stepper(progress, n);
  for (std::size_t i = 0; i < n; ++i) {
    stepper.Step();
    pts.clear();
    pts.push_back(TTempPoint{0, src[i].st, {}});
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i) continue;
      TAcadPoint x;
      if (Intersect2D(ext[i].st, ext[i].ed, ext[j].st, ext[j].ed, true, x))
        pts.push_back(TTempPoint{static_cast<std::int32_t>(pts.size()), x, {}});
    }
    pts.push_back(TTempPoint{static_cast<std::int32_t>(pts.size()), src[i].ed, {}});
    // After sorting from the start point, neighbouring points bound the pieces, and a pair within
    // kTol of each other adds none.
    SortTempPoints(ws, src[i].st);
    for (std::size_t k = 0; k + 1 < pts.size(); ++k)
      if (!SamePoint2D(pts[k].pt, pts[k + 1].pt, kTol)) out.push_back(Segment(pts[k].pt, pts[k + 1].pt));
  }
}

// Among segments with the same two ends, in either direction, every copy but the last is marked
// -1.
void RemoveDupLines(TOutlineWorkspace& ws, TProgress* progress) {
  TLineList& list = ws.AryRinkaku;
  const std::size_t n = list.size();
  for (TLineEnt& e : list) e.id = 0;
  TProgressStepper stepper(progress, n);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    stepper.Step();
    const TLineEnt& e = list[i];
    for (std::size_t j = i + 1; j < n; ++j) {
      const TLineEnt& m = list[j];
      if ((SamePoint2D(e.st, m.st, kTol) && SamePoint2D(e.ed, m.ed, kTol)) ||
          (SamePoint2D(e.st, m.ed, kTol) && SamePoint2D(e.ed, m.st, kTol))) {
        list[i].id = -1;
        break;
      }
    }
  }
  KeepMarked(list, ws.AryPackLine);
}

namespace {

// Walks ws.AryRinkaku from ws.StartPoint, arriving from ws.PrevPoint, into ws.AryShadoLine: at
// each vertex P it takes, of the segments with one end at P and the other not at Q, the one with
// the smallest TurnAngle(Q, P, other). At most 2n + 1 steps are taken, and the result is false
// unless TWalkClose reports the walk closed and CloseWalk succeeds.
bool Trace(TOutlineWorkspace& ws, TProgress* progress, bool throughNecks) {
  const TLineList& rk = ws.AryRinkaku;
  TLineList& out = ws.AryShadoLine;
  TAcadPoint P = ws.StartPoint;
  TAcadPoint Q = ws.PrevPoint;
  out.clear();
  out.reserve(1000);
  const std::size_t n = rk.size();
  TProgressStepper stepper(progress, n, 30, true);
  bool closed = false;
  TWalkClose close(ws.StartPoint, throughNecks);
  for (std::size_t step = 0; step < 2 * n + 1; ++step) {
    stepper.Step();
    double best = 2 * M_PI;
    // With no candidate, next is Q and back is P: a dead end reads as turning back, and
    // ClosedBefore is told so.
    TAcadPoint next = Q;
    TAcadPoint back = P;
    for (const TLineEnt& e : rk) {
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
    // A step that does not move ends the walk unclosed.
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

}  // namespace

bool TraceOutline(TOutlineWorkspace& ws, TProgress* progress) { return Trace(ws, progress, true); }

// Even-odd test in which a point on a segment or at its end counts as inside. The ray runs factor
// × 1000 long in the first half-degree direction at least 1e-5 rad from every end point's
// direction, so it passes no vertex; if none is clear, the last direction tried is used.
bool InsidePolygon2D(const TAcadPoint& p, const TLineList& segments, double factor) {
  // Directions of every end point seen from p; a ray must pass clear of them all.
  std::vector<long double> endAngles;
  endAngles.reserve(2 * segments.size());
  for (const TLineEnt& s : segments) {
    endAngles.push_back(Angle2D(p, s.st));
    endAngles.push_back(Angle2D(p, s.ed));
  }
  constexpr double kStep = 0.008726646259971648;  // half a degree
  constexpr double twoPi = 2 * M_PI;
  double dir = 0;
  for (double a = 0; a < twoPi; a += kStep) {
    dir = a;
    bool clear = true;
    for (long double ea : endAngles)
      if (std::fabs(ea - a) < 1e-5L) {
        clear = false;
        break;
      }
    if (clear) break;
  }
  const TAcadPoint R = PolarPoint(p, dir, static_cast<long double>(factor) * 1000);
  std::vector<TAcadPoint> hits;
  for (const TLineEnt& s : segments) {
    if (SamePoint2D(p, s.st, kTol) || SamePoint2D(p, s.ed, kTol)) return true;
    // The line from p to foot is at right angles to s, so it meets s's line at p only when p lies
    // on that line.
    const TAcadPoint foot = PolarPoint(p, Angle2D(s.st, s.ed) + kHalfPi, 100);
    TAcadPoint x;
    if (Intersect2D(p, foot, s.st, s.ed, false, x) && SamePoint2D(x, p, kTol) &&
        OnSegment2D(p, s.st, s.ed))
      return true;
    if (Intersect2D(p, R, s.st, s.ed, true, x)) {
      if (SamePoint2D(x, p, kTol)) return true;
      bool seen = false;
      for (const TAcadPoint& h : hits)
        if (SamePoint2D(h, x, kTol)) {
          seen = true;
          break;
        }
      // Segments meeting at one crossing count it once.
      if (!seen) hits.push_back(x);
    }
  }
  return hits.size() % 2 == 1;
}

// Marks -1 each segment of ws.AryRinkaku with an end inside or on the outline held in
// ws.AryShadoLine.
void RemoveEnclosedLines(TOutlineWorkspace& ws) {
  for (TLineEnt& e : ws.AryRinkaku) {
    e.id = (literal::InsidePolygon2D(e.st, ws.AryShadoLine, ws.MaxKyori) ||
            literal::InsidePolygon2D(e.ed, ws.AryShadoLine, ws.MaxKyori))
               ? -1
               : 0;
  }
  KeepMarked(ws.AryRinkaku, ws.AryPackLine);
}

// Keeps segments whose two ends both meet another segment's end. keep is filled before any mark is
// set, so each pass judges against the whole list: a chain hanging off a loop with a free end
// loses one segment per pass.
void PruneOpenLines(TOutlineWorkspace& ws) {
  TLineList& list = ws.AryRinkaku;
  const std::size_t n = list.size();
  auto touches = [&](std::size_t self, const TAcadPoint& v) {
    for (std::size_t j = 0; j < n; ++j) {
      if (j == self) continue;
      if (SamePoint2D(v, list[j].st, kTol) || SamePoint2D(v, list[j].ed, kTol)) return true;
    }
    return false;
  };
  std::vector<bool> keep(n);
  for (std::size_t i = 0; i < n; ++i) keep[i] = touches(i, list[i].st) && touches(i, list[i].ed);
  for (std::size_t i = 0; i < n; ++i) list[i].id = keep[i] ? 0 : -1;
  KeepMarked(list, ws.AryPackLine);
}

// Traces outline after outline, each starting from GetMinCorner and GetStartVertex, until fewer
// than three segments remain, a failed trace leaves nothing to prune, or progress is cancelled.
TOutlineResult TraceOutlines(TOutlineWorkspace& ws, const TPolygonSink& sink, TProgress* progress) {
  TOutlineResult result;
  literal::MergeOverlapLines(ws, progress);
  literal::GetMaxKyori(ws);
  // Scaled again by 1000 inside InsidePolygon2D, so a longest distance of 50 gives rays 50,000,000
  // long.
  ws.MaxKyori *= 1000;
  ws.AryRinkaku.clear();
  literal::SplitAtIntersections(ws, progress);
  literal::RemoveDupLines(ws, progress);
  for (;;) {
    GetMinCorner(ws);
    ws.PrevPoint = ws.MinCorner;
    ws.StartPoint = GetStartVertex(ws);
    ws.AryShadoLine.clear();
    const bool ok = Trace(ws, progress, false);
    if (progress && progress->IsCancelled()) {
      result.cancelled = true;
      break;
    }
    if (!ok) {
      // A walk that starts on a chain with a free end only goes out and
      // back; such chains bound nothing, so they are taken out and the
      // trace starts again.
      const std::size_t before = ws.AryRinkaku.size();
      // was starts above the size so one pass always runs; passes repeat while each one shrinks
      // the list.
      for (std::size_t was = before + 1; ws.AryRinkaku.size() < was;) {
        was = ws.AryRinkaku.size();
        literal::PruneOpenLines(ws);
      }
      if (ws.AryRinkaku.size() == before) {
        result.traceFailed = true;
        break;
      }
      if (ws.AryRinkaku.size() < 3) break;
      continue;
    }
    ++result.polygons;
    // sink runs while ws.AryShadoLine still holds this outline.
    if (sink) sink(ws);
    literal::RemoveEnclosedLines(ws);
    literal::PruneOpenLines(ws);
    while (ws.AryRinkaku.size() > 3) {
      const std::size_t before = ws.AryRinkaku.size();
      literal::PruneOpenLines(ws);
      if (ws.AryRinkaku.size() == before) break;
    }
    if (ws.AryRinkaku.size() < 3) break;
  }
  result.rinkakuLeft = ws.AryRinkaku.size();
  return result;
}

// A failed BuildShadowSegments is reported as cancelled, with no outline traced.
TOutlineResult ShadowOutlines(TOutlineWorkspace& ws, const TLineList& AryLineEnt,
                              long double shadowAngle, double ratio, double h,
                              const TPolygonSink& sink, TProgress* progress) {
  if (!BuildShadowSegments(ws, AryLineEnt, shadowAngle, ratio, h, progress)) {
    TOutlineResult r;
    r.cancelled = true;
    return r;
  }
  return literal::TraceOutlines(ws, sink, progress);
}

}  // namespace shado::literal
