// Merging: collinear segments of the soup that overlap or touch become one.
#include "engine/Outline.h"

#include "engine/OutlineIndex.h"
#include "engine/OutlineSteps.h"
#include "engine/OutlineSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace shado::outline_detail {

namespace {

// Distance2D in double, from the differences taken in long double.
double Hypot(const TAcadPoint& a, const TAcadPoint& b) {
  const double dx = static_cast<double>(a.x - b.x), dy = static_cast<double>(a.y - b.y);
  return std::sqrt(dx * dx + dy * dy);
}

// A hash of a segment's two ends (in double); equal ends give equal hashes.
std::uint64_t WalkKey(const TAcadPoint& a, const TAcadPoint& b) {
  std::uint64_t h = 1469598103934665603ull;
  for (const long double v : {a.x, a.y, b.x, b.y}) {
    const double d = static_cast<double>(v) + 0.0;  // -0 and +0 alike
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    h = (h ^ bits) * 1099511628211ull;
    h ^= h >> 29;
  }
  return h;
}

// FarthestPair, with the root taken only for the pairs that may beat the
// farthest so far: a pair whose squared distance (in double, relative error
// far below 1e-9) is clearly the smaller cannot pass FarthestPair's test.
void FarthestEnds(const TAcadPoint& a, const TAcadPoint& b, const TAcadPoint& c, const TAcadPoint& d, TAcadPoint& p,
                  TAcadPoint& q) {
  const TAcadPoint pts[4] = {a, b, c, d};
  static constexpr int pairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  double best = 0, bestSquared = 0;
  int found = -1;
  for (int k = 0; k < 6; ++k) {
    const TAcadPoint &u = pts[pairs[k][0]], &v = pts[pairs[k][1]];
    const double dx = static_cast<double>(u.x - v.x), dy = static_cast<double>(u.y - v.y);
    const double squared = dx * dx + dy * dy;
    if (found >= 0 && squared < bestSquared * (1 - 1e-9)) continue;
    const long double dist = Distance2D(u, v);
    if (dist > best) {
      best = static_cast<double>(dist);
      bestSquared = squared;
      found = k;
    }
  }
  if (found < 0) return;
  p = pts[pairs[found][0]];
  q = pts[pairs[found][1]];
}

}  // namespace

std::vector<double> EndsInDouble(const TLineList& list) {
  std::vector<double> at(4 * list.size());
  for (std::size_t j = 0; j < list.size(); ++j) {
    at[4 * j] = static_cast<double>(list[j].st.x);
    at[4 * j + 1] = static_cast<double>(list[j].st.y);
    at[4 * j + 2] = static_cast<double>(list[j].ed.x);
    at[4 * j + 3] = static_cast<double>(list[j].ed.y);
  }
  return at;
}

void MergeOverlap(TOutlineWorkspace& ws, TProgress* progress, TClockPump& pump,
                  std::vector<char>* moved, const std::vector<double>* ends) {
  TLineList& list = ws.AryShadoLine;
  const std::size_t n = list.size();
  if (moved) moved->assign(n, 0);
  // The ends in double (x, y of end k at 2k and 2k + 1), and their box.
  std::vector<double> own;
  if (!ends) {
    own = EndsInDouble(list);
    ends = &own;
  }
  const std::vector<double>& at = *ends;
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (std::size_t j = 0; j < n; ++j) {
    list[j].id = 0;
    const double* a = &at[4 * j];
    x0 = std::min({x0, a[0], a[2]});
    y0 = std::min({y0, a[1], a[3]});
    x1 = std::max({x1, a[0], a[2]});
    y1 = std::max({y1, a[1], a[3]});
  }
  if (n < 2) return;
  TProgressStepper stepper(progress, n);
  // Ends listed by cell where they lie, with their number (2i for the start
  // of segment i, 2i+1 for its end). A segment merged into a later one hands
  // its ends on to it (`heir`), so the ends found always lead to the segment
  // now holding them: its ends move only to ends of the segments merged into
  // it, which are listed where they are.
  TCellGrid grid;
  grid.Setup(x0, y0, x1, y1, 2 * n, 1);
  const std::size_t cellCount = grid.Count();
  struct TListed {
    double x, y;
    std::uint32_t k;
  };
  // Each cell's entries from `start` to `live` are still of use; the others
  // have been moved behind.
  struct TRange {
    std::uint32_t start, live;
  };
  std::vector<TRange> range(cellCount + 1, TRange{0, 0});
  std::vector<TListed> listed(2 * n);
  {
    std::vector<std::uint32_t> of(2 * n);
    for (std::size_t k = 0; k < 2 * n; ++k) {
      of[k] = static_cast<std::uint32_t>(grid.Cell(at[2 * k], at[2 * k + 1]));
      ++range[of[k] + 1].start;
    }
    for (std::size_t c = 0; c < cellCount; ++c) range[c + 1].start += range[c].start;
    for (std::size_t c = 0; c < cellCount; ++c) range[c].live = range[c].start;
    for (std::size_t k = 0; k < 2 * n; ++k)
      listed[range[of[k]].live++] = {at[2 * k], at[2 * k + 1], static_cast<std::uint32_t>(k)};
  }
  // What a query reads of a segment, in one record: the ends it has now,
  // the query that judged it last, and for each end the listed end
  // that stands for it (the other listed ends of the segments merged into it
  // lie inside it or on its ends a second time, and leave the lists when met).
  struct TSeg {
    double ax, ay, bx, by;
    std::uint32_t stamp, rep[2];
  };
  std::vector<TSeg> seg(n);
  // Kept apart from the records: most ends found lead to segments passed
  // already, which is told without reading their records.
  std::vector<std::uint32_t> heir(n);
  auto keepEnds = [&](std::size_t j) {
    seg[j].ax = static_cast<double>(list[j].st.x);
    seg[j].ay = static_cast<double>(list[j].st.y);
    seg[j].bx = static_cast<double>(list[j].ed.x);
    seg[j].by = static_cast<double>(list[j].ed.y);
  };
  for (std::size_t j = 0; j < n; ++j) {
    seg[j].ax = at[4 * j];
    seg[j].ay = at[4 * j + 1];
    seg[j].bx = at[4 * j + 2];
    seg[j].by = at[4 * j + 3];
    heir[j] = static_cast<std::uint32_t>(j);
    seg[j].stamp = 0;
    seg[j].rep[0] = static_cast<std::uint32_t>(2 * j);
    seg[j].rep[1] = static_cast<std::uint32_t>(2 * j + 1);
  }
  auto holder = [&](std::uint32_t k) {
    std::uint32_t r = k;
    while (heir[r] != r) r = heir[r];
    while (heir[k] != r) {
      const std::uint32_t up = heir[k];
      heir[k] = r;
      k = up;
    }
    return r;
  };
  std::uint32_t query = 0;
  std::vector<std::uint32_t> cand;
  // What each walk kept, by the segment's two ends (the lesser first).
  struct TWalked {
    long double ax, ay, bx, by;
    std::uint32_t from, count;
  };
  std::vector<TWalked> walked;
  std::vector<std::uint32_t> found;
  TKeyIndex walkedAt(n);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    stepper.Step();
    if (pump.Poll()) break;
    TLineEnt& c = list[i];
    const long double l = Distance2D(c.st, c.ed);
    if (l <= 1e-5L) {
      c.id = -1;
      continue;
    }
    // An end on c lies within the thin ellipse |d(st)+d(ed)-l| < 1e-5.
    const double m = 0.02 + std::sqrt(static_cast<double>(l) * 1e-5);
    const double cx = static_cast<double>(c.st.x), cy = static_cast<double>(c.st.y);
    const double len = static_cast<double>(l);
    const double ux = (static_cast<double>(c.ed.x) - cx) / len, uy = (static_cast<double>(c.ed.y) - cy) / len;
    // Collinear2D needs both ends of o within 0.01 of c's line (its
    // directions snap to the axes within 1e-5, hence the allowance).
    const double slack = 2e-5 / len;
    auto offLine = [&](double x, double y) {
      const double px = x - cx, py = y - cy;
      return std::fabs(px * uy - py * ux) > 0.02 + (std::fabs(px) + std::fabs(py)) * slack;
    };
    // The two tests of the merge, first in double where the answer is clear
    // beyond the rounding of either way of working them out; the long double
    // tests decide the rest.
    auto onC = [&](const TAcadPoint& x) {
      const double d = Hypot(c.st, x) + Hypot(c.ed, x), v = std::fabs(d - len);
      const double margin = 1e-14 * (d + len) + 1e-12;
      if (v < 1e-5 - margin) return true;
      if (v > 1e-5 + margin) return false;
      return std::fabs(Distance2D(c.st, x) + Distance2D(c.ed, x) - l) < 1e-5L;
    };
    // Collinear2D takes the offsets by angles that snap to the axes where a
    // difference of coordinates is below 1e-5: that moves an offset by at most
    // 1e-5 for the end's own angle and its distance from st times 1e-5 / len
    // for c's direction.
    auto collinear = [&](const TLineEnt& o) {
      bool clear = true;
      for (const TAcadPoint* q : {&o.st, &o.ed}) {
        const double px = static_cast<double>(q->x - c.st.x), py = static_cast<double>(q->y - c.st.y);
        const double d = std::fabs(px) + std::fabs(py);
        const double off = std::fabs(px * uy - py * ux);
        const double margin = 2e-5 + 2e-5 * d / len + 1e-13 * d + 1e-12;
        if (off > 0.01 + margin) return false;
        if (!(off < 0.01 - margin)) clear = false;
      }
      return clear || Collinear2D(c.st, c.ed, o.st, o.ed);
    };
    auto judge = [&] {
      if (cand.size() > 1) std::sort(cand.begin(), cand.end());
      for (std::uint32_t j : cand) {
        TLineEnt& o = list[j];
        if ((onC(o.st) || onC(o.ed)) && collinear(o)) {
          const TAcadPoint was[4] = {c.st, c.ed, o.st, o.ed};
          const std::uint32_t wasRep[4] = {seg[i].rep[0], seg[i].rep[1], seg[j].rep[0], seg[j].rep[1]};
          FarthestEnds(c.st, c.ed, o.st, o.ed, o.st, o.ed);
          for (int end = 0; end < 2; ++end) {
            const TAcadPoint& now = end == 0 ? o.st : o.ed;
            for (int w = 0; w < 4; ++w)
              if (was[w].x == now.x && was[w].y == now.y) {
                seg[j].rep[end] = wasRep[w];
                break;
              }
          }
          keepEnds(j);
          if (moved && (o.st.x != was[2].x || o.st.y != was[2].y || o.ed.x != was[3].x || o.ed.y != was[3].y))
            (*moved)[j] = 1;
          c.id = -1;
          heir[i] = j;
          break;
        }
      }
    };
    const std::uint32_t self = static_cast<std::uint32_t>(i);
    ++query;
    cand.clear();
    // A segment with the same two ends as one walked before finds what that
    // walk kept: the line test depends on the ends alone, and what was
    // dropped from the lists since is dropped again by the tests below.
    const bool flip = c.ed.x < c.st.x || (c.ed.x == c.st.x && c.ed.y < c.st.y);
    const TAcadPoint& lo = flip ? c.ed : c.st;
    const TAcadPoint& hi = flip ? c.st : c.ed;
    const std::uint64_t key = WalkKey(lo, hi);
    const std::uint32_t before = walkedAt.Find(key);
    if (before != kNone) {
      const TWalked& w = walked[before];
      if (w.ax == lo.x && w.ay == lo.y && w.bx == hi.x && w.by == hi.y) {
        for (std::uint32_t f = w.from; f < w.from + w.count; ++f) {
          const std::uint32_t k = found[f];
          const std::uint32_t j = holder(k >> 1);
          TSeg& o = seg[j];
          if (j <= self || (k != o.rep[0] && k != o.rep[1]) || o.stamp == query) continue;
          o.stamp = query;
          if (offLine(o.ax, o.ay) || offLine(o.bx, o.by)) continue;
          cand.push_back(j);
        }
        judge();
        continue;
      }
    }
    const std::uint32_t from = static_cast<std::uint32_t>(found.size());
    grid.ForCells(cx, cy, static_cast<double>(c.ed.x), static_cast<double>(c.ed.y), m, [&](int cell) {
      TRange& r = range[static_cast<std::size_t>(cell)];
      std::uint32_t last = r.live;
      for (std::uint32_t q = r.start; q < last;) {
        const TListed& e = listed[q];
        // Cheap first test: the end as listed lies near c's line.
        const double px = e.x - cx, py = e.y - cy;
        const double along = px * ux + py * uy;
        if (std::fabs(px * uy - py * ux) > m || along < -m || along > len + m) {
          ++q;
          continue;
        }
        const std::uint32_t j = holder(e.k >> 1);
        TSeg& o = seg[j];
        if (j < self || (e.k != o.rep[0] && e.k != o.rep[1])) {
          // Held by a segment already passed and kept, or dropped without
          // heir, or no longer an end of the segment holding it: never of
          // use again.
          --last;
          std::swap(listed[q], listed[last]);
          continue;
        }
        ++q;
        found.push_back(e.k);
        // Each segment is judged once per query: its ends do not move while c looks.
        if (j == self || o.stamp == query) continue;
        o.stamp = query;
        if (offLine(o.ax, o.ay) || offLine(o.bx, o.by)) continue;
        cand.push_back(j);
      }
      r.live = last;
    });
    walkedAt.Set(key, static_cast<std::uint32_t>(walked.size()));
    walked.push_back({lo.x, lo.y, hi.x, hi.y, from, static_cast<std::uint32_t>(found.size()) - from});
    judge();
  }
}

}  // namespace shado::outline_detail

namespace shado {

using namespace outline_detail;

void MergeOverlapLines(TOutlineWorkspace& ws, TProgress* progress) {
  TClockPump pump(progress);
  MergeOverlap(ws, progress, pump);
  KeepMarked(ws.AryShadoLine, ws.AryMergeLine);
}

}  // namespace shado
