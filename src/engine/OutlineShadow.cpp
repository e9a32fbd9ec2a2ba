// The shadow of a building as a soup of segments, its extents over the day,
// and the outline sequence of that soup with the parts deep inside a shadow left out.
#include "engine/Outline.h"

#include "engine/OutlineIndex.h"
#include "engine/OutlineSteps.h"
#include "engine/OutlineSupport.h"
#include "engine/OutlineThreads.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace shado {

using namespace outline_detail;

bool BuildShadowSegments(TOutlineWorkspace& ws, const TLineList& AryLineEnt,
                         long double shadowAngle, double ratio, double h, TProgress* progress) {
  TLineList& out = ws.AryShadoLine;
  const std::size_t n = AryLineEnt.size();
  out.clear();
  out.reserve(4 * n);
  for (const TLineEnt& e : AryLineEnt) out.push_back(Segment(Footprint(e.st), Footprint(e.ed)));
  // ShadowOfPoint with the cosine and sine taken once (PolarPoint's own
  // arithmetic, axis directions included).
  const long double c = std::cos(shadowAngle), sn = std::sin(shadowAngle);
  const bool axis = shadowAngle == 0.0L || shadowAngle == kHalfPi || shadowAngle == kPi ||
                    shadowAngle == kThreeHalfPi;
  auto shadow = [&](const TAcadPoint& p) {
    TAcadPoint q = p;
    if (p.z > h) {
      const double len = static_cast<double>((p.z - h) * ratio);
      if (axis) {
        q = PolarPoint(p, shadowAngle, len);
      } else {
        q.x = p.x + len * c;
        q.y = p.y + len * sn;
      }
    }
    q.z = 0;
    return q;
  };
  TClockPump pump(progress);
  for (const TLineEnt& e : AryLineEnt) {
    if (pump.Poll()) {
      out.clear();
      return false;
    }
    const TAcadPoint sst = shadow(e.st);
    const TAcadPoint sed = shadow(e.ed);
    out.push_back(Segment(sst, sed));
    out.push_back(Segment(sst, Footprint(e.st)));
    out.push_back(Segment(sed, Footprint(e.ed)));
  }
  return true;
}

bool GetShadoHani(const TLineList& AryLineEnt, const TSunSettings& sun,
                  double& xmin, double& ymin, double& xmax, double& ymax) {
  if (AryLineEnt.empty()) return false;
  const double h = sun.GB_takasa;
  double x0 = static_cast<double>(AryLineEnt.front().st.x);
  double y0 = static_cast<double>(AryLineEnt.front().st.y);
  double x1 = x0, y1 = y0;
  auto widen = [&](const TAcadPoint& p) {
    if (p.x < x0) x0 = static_cast<double>(p.x);
    if (p.y < y0) y0 = static_cast<double>(p.y);
    if (p.x > x1) x1 = static_cast<double>(p.x);
    if (p.y > y1) y1 = static_cast<double>(p.y);
  };
  for (double t = sun.GB_kaisi; t <= sun.GB_owari; t += 1) {
    double azimuth = 0, ratio = 1;
    GetTaiyouIti(sun, t, azimuth, ratio);
    const long double angle = ShadowAngle(sun, azimuth);
    for (const TLineEnt& e : AryLineEnt) {
      widen(e.st);
      widen(e.ed);
      if (e.st.z > h) widen(ShadowOfPoint(e.st, angle, ratio, h));
      if (e.ed.z > h) widen(ShadowOfPoint(e.ed, angle, ratio, h));
    }
  }
  xmin = x0;
  ymin = y0;
  xmax = x1;
  ymax = y1;
  return true;
}

std::int32_t RoundAway(long double x) {
  return static_cast<std::int32_t>(x >= 0 ? std::trunc(x + 0.5L) : std::trunc(x - 0.5L));
}

namespace {

// Convex parts of the shadow, for finding the segments of the merged soup
// that lie deep inside one of them: the shadow of each edge, and the shadow of
// each level convex roof outline with its walls (the hull of the outline and
// of its shadow). Such a segment cannot take part in any outline: the sides
// of those shadows (or the longer collinear segments they were merged into)
// stay in the soup as closed chains around it, so it lies inside the outline
// of its area, away from it, and is taken out with the enclosed segments once
// that outline is traced. Its crossings with other segments lie inside too,
// so the pieces along the outlines are the same without it.
class TShadowParts {
 public:
  // `at`: the ends of the soup BuildShadowSegments leaves for the building
  // `model` and the measurement height h, in double (start x, y, end x, y of
  // each segment): the footprints, then the shadow and the two rays of each
  // edge.
  TShadowParts(const std::vector<double>& at, const TLineList& model, double h) {
    const std::size_t edges = model.size();
    if (edges == 0 || at.size() != 16 * edges) return;
    struct TEnds {
      double x[2], y[2];
    };
    auto segment = [&](std::size_t i) {
      return TEnds{{at[4 * i], at[4 * i + 2]}, {at[4 * i + 1], at[4 * i + 3]}};
    };
    // A roof's hull holds the shadows of its edges.
    const std::vector<std::vector<std::size_t>> loops = RoofLoops(model, h);
    std::vector<char> inLoop(edges, 0);
    for (const std::vector<std::size_t>& loop : loops)
      for (std::size_t i : loop) inLoop[i] = 1;
    for (std::size_t i = 0; i < edges; ++i) {
      if (inLoop[i]) continue;
      const TEnds foot = segment(i), shadow = segment(edges + 3 * i);
      const double corners[4][2] = {{foot.x[0], foot.y[0]},
                                    {foot.x[1], foot.y[1]},
                                    {shadow.x[1], shadow.y[1]},
                                    {shadow.x[0], shadow.y[0]}};
      double cx[4], cy[4];
      std::size_t m = 0;
      for (const auto& c : corners) {
        const double x = c[0], y = c[1];
        if (m > 0 && x == cx[m - 1] && y == cy[m - 1]) continue;
        cx[m] = x;
        cy[m] = y;
        ++m;
      }
      if (m > 1 && cx[0] == cx[m - 1] && cy[0] == cy[m - 1]) --m;
      // Fewer than three corners (an edge at or below the plane, a vertical
      // one) make no part.
      if (m < 3) continue;
      TPart q;
      q.x.assign(cx, cx + m);
      q.y.assign(cy, cy + m);
      Add(std::move(q));
    }
    for (const std::vector<std::size_t>& loop : loops) {
      std::vector<std::pair<double, double>> pts;
      for (std::size_t i : loop)
        for (const TEnds& e : {segment(i), segment(edges + 3 * i)})
          for (int end = 0; end < 2; ++end) pts.push_back({e.x[end], e.y[end]});
      Add(Hull(std::move(pts)));
    }
    if (parts_.empty()) return;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const TPart& q : parts_) {
      x0 = std::min(x0, q.x0), y0 = std::min(y0, q.y0);
      x1 = std::max(x1, q.x1), y1 = std::max(y1, q.y1);
    }
    grid_.Setup(x0, y0, x1, y1, parts_.size(), 1);
    cells_.Build(grid_.Count(), parts_.size(), [&](std::size_t i, auto emit) {
      const TPart& q = parts_[i];
      grid_.ForBox(q.x0, q.y0, q.x1, q.y1, emit);
    });
  }

  // True when every point of e lies inside some part, farther than kDepth
  // from each of its sides: then e keeps that distance from the outside of
  // the shadow.
  bool Deep(const TLineEnt& e) const {
    return Deep(static_cast<double>(e.st.x), static_cast<double>(e.st.y), static_cast<double>(e.ed.x),
                static_cast<double>(e.ed.y));
  }
  bool Deep(const double ax, const double ay, const double bx, const double by) const {
    if (parts_.empty()) return false;
    // From st on, the part holding the point reached so far deep inside that
    // takes the segment farthest on, until ed is reached or none does.
    double reach = 0;
    for (int steps = 0; steps < 64; ++steps) {
      const double t = reach;
      const double px = ax + (bx - ax) * t, py = ay + (by - ay) * t;
      double best = reach;
      cells_.ForItems(grid_.Cell(px, py), [&](std::uint32_t i) {
        const TPart& q = parts_[i];
        if (px < q.x0 || px > q.x1 || py < q.y0 || py > q.y1) return;
        double t0 = 0, t1 = 1;
        if (q.Clip(ax, ay, bx, by, t0, t1) && t0 <= t) best = std::max(best, t1);
      });
      if (best >= 1) return true;
      if (!(best > reach)) return false;
      reach = best;
    }
    return false;
  }

 private:
  // Far beyond the tolerances of the merge (0.01 off the line) and of the
  // end-point comparisons (1e-5), in drawing units.
  static constexpr double kDepth = 1.0;

  struct TPart {
    std::vector<double> x, y;
    std::vector<double> nx, ny, c;  // inward unit normals: nx x + ny y - c is the depth
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // A strictly convex polygon; false otherwise.
    bool Setup() {
      const std::size_t n = x.size();
      if (n < 3) return false;
      double area = 0;
      for (std::size_t k = 0; k < n; ++k) area += x[k] * y[(k + 1) % n] - x[(k + 1) % n] * y[k];
      if (!(std::fabs(area) > 0)) return false;
      const double sign = area > 0 ? 1 : -1;
      nx.resize(n), ny.resize(n), c.resize(n);
      for (std::size_t k = 0; k < n; ++k) {
        const std::size_t j = (k + 1) % n, l = (k + 2) % n;
        const double ex = x[j] - x[k], ey = y[j] - y[k];
        const double len = std::hypot(ex, ey);
        if (!(len > 1e-6)) return false;
        if (!(sign * (ex * (y[l] - y[j]) - ey * (x[l] - x[j])) > 0)) return false;
        nx[k] = -sign * ey / len;
        ny[k] = sign * ex / len;
        c[k] = nx[k] * x[k] + ny[k] * y[k];
      }
      x0 = *std::min_element(x.begin(), x.end()), x1 = *std::max_element(x.begin(), x.end());
      y0 = *std::min_element(y.begin(), y.end()), y1 = *std::max_element(y.begin(), y.end());
      return true;
    }
    // Narrows [t0, t1] to the stretch of the segment a-b deeper than kDepth
    // inside; false when there is none.
    bool Clip(double ax, double ay, double bx, double by, double& t0, double& t1) const {
      for (std::size_t k = 0; k < nx.size(); ++k) {
        const double da = nx[k] * ax + ny[k] * ay - c[k] - kDepth;  // depth beyond kDepth at a
        const double db = nx[k] * bx + ny[k] * by - c[k] - kDepth;
        if (da <= 0 && db <= 0) return false;
        if (da < 0) t0 = std::max(t0, da / (da - db));
        else if (db < 0) t1 = std::min(t1, da / (da - db));
        if (!(t0 < t1)) return false;
      }
      return true;
    }
  };

  void Add(TPart q) {
    if (q.Setup()) parts_.push_back(std::move(q));
  }

  // Convex hull (monotone chain, collinear points dropped).
  static TPart Hull(std::vector<std::pair<double, double>> pts) {
    std::sort(pts.begin(), pts.end());
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    TPart q;
    if (pts.size() < 3) return q;
    std::vector<std::pair<double, double>> h(2 * pts.size());
    std::size_t k = 0;
    auto turn = [](const std::pair<double, double>& a, const std::pair<double, double>& b,
                   const std::pair<double, double>& c) {
      return (b.first - a.first) * (c.second - a.second) - (b.second - a.second) * (c.first - a.first);
    };
    for (std::size_t i = 0; i < pts.size(); ++i) {
      while (k >= 2 && turn(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
      h[k++] = pts[i];
    }
    for (std::size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {
      while (k >= lower && turn(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
      h[k++] = pts[i];
    }
    for (std::size_t i = 0; i + 1 < k; ++i) {
      q.x.push_back(h[i].first);
      q.y.push_back(h[i].second);
    }
    return q;
  }

  // Closed loops of level edges above h (one height, each corner shared by
  // exactly two edges of the loop, bit for bit) bounding a strictly convex
  // outline: a roof whose walls reach down to the ground under it.
  static std::vector<std::vector<std::size_t>> RoofLoops(const TLineList& model, double h) {
    using TKey = std::array<long double, 3>;
    auto key = [](const TAcadPoint& p) { return TKey{p.x, p.y, p.z}; };
    // The ends of the level edges sorted by position: the edges meeting at a
    // corner are one run, in edge order.
    std::vector<std::pair<TKey, std::size_t>> ends;
    std::vector<std::size_t> level;
    for (std::size_t i = 0; i < model.size(); ++i) {
      const TLineEnt& e = model[i];
      if (!(e.st.z == e.ed.z && e.st.z > h) || (e.st.x == e.ed.x && e.st.y == e.ed.y)) continue;
      level.push_back(i);
      ends.push_back({key(e.st), i});
      ends.push_back({key(e.ed), i});
    }
    std::sort(ends.begin(), ends.end());
    std::vector<std::size_t> hits;
    auto edgesAt = [&](const TKey& k) -> const std::vector<std::size_t>& {
      hits.clear();
      auto it = std::lower_bound(ends.begin(), ends.end(), k,
                                 [](const std::pair<TKey, std::size_t>& a, const TKey& b) { return a.first < b; });
      for (; it != ends.end() && it->first == k; ++it) hits.push_back(it->second);
      return hits;
    };
    std::vector<std::vector<std::size_t>> loops;
    std::vector<char> used(model.size(), 0);
    for (std::size_t first : level) {
      if (used[first]) continue;
      std::vector<std::size_t> members{first};
      std::vector<TAcadPoint> corners{model[first].st};
      TAcadPoint next = model[first].ed;
      std::size_t current = first;
      bool closed = false;
      for (;;) {
        edgesAt(key(next));
        if (hits.size() != 2) break;
        const std::size_t other = hits[0] == current ? hits[1] : hits[0];
        if (other == first) {
          closed = key(next) == key(corners.front());
          break;
        }
        if (used[other] || members.size() > model.size()) break;
        corners.push_back(next);
        members.push_back(other);
        used[other] = 1;
        current = other;
        next = key(model[other].st) == key(next) ? model[other].ed : model[other].st;
      }
      used[first] = 1;
      if (closed && corners.size() >= 3 && Convex(corners)) loops.push_back(std::move(members));
    }
    return loops;
  }

  static bool Convex(const std::vector<TAcadPoint>& c) {
    const std::size_t n = c.size();
    long double area = 0;
    for (std::size_t i = 0; i < n; ++i) area += c[i].x * c[(i + 1) % n].y - c[(i + 1) % n].x * c[i].y;
    if (area == 0) return false;
    const long double sign = area > 0 ? 1 : -1;
    for (std::size_t i = 0; i < n; ++i) {
      const TAcadPoint &a = c[i], &b = c[(i + 1) % n], &d = c[(i + 2) % n];
      if (!(sign * ((b.x - a.x) * (d.y - b.y) - (b.y - a.y) * (d.x - b.x)) > 0)) return false;
    }
    return true;
  }

  std::vector<TPart> parts_;
  TCellGrid grid_;
  TCellLists cells_;
};

}  // namespace

TOutlineResult ShadowOutlines(TOutlineWorkspace& ws, const TLineList& AryLineEnt,
                              long double shadowAngle, double ratio, double h,
                              const TPolygonSink& sink, TProgress* progress) {
  if (!BuildShadowSegments(ws, AryLineEnt, shadowAngle, ratio, h, progress)) {
    TOutlineResult r;
    r.cancelled = true;
    return r;
  }
  // The convex parts of the shadow are found on a helper thread from the ends
  // of the soup while this one merges it; then, until the merge is done, which
  // segments of the soup as it was lie deep inside them. The merge keeps most
  // segments as they are, and their marks are those; the others are marked
  // after it.
  const bool aside = ws.AryShadoLine.size() >= ws.ThreadedFrom;
  std::optional<TShadowParts> parts;
  std::vector<char> deepBefore;
  std::size_t deepBeforeCount = 0;  // marks found, from the first segment on
  std::atomic<bool> mergeDone{false};
  std::optional<TSideTask> partsTask;
  // The ends in double, which the merge reads too and nobody changes.
  const std::vector<double> before = EndsInDouble(ws.AryShadoLine);
  if (aside)
    partsTask.emplace(true, [&, caller = std::this_thread::get_id()] {
      parts.emplace(before, AryLineEnt, h);
      if (std::this_thread::get_id() == caller) return;  // no helper thread: nothing ahead of the merge
      const std::size_t n = before.size() / 4;
      deepBefore.resize(n);
      for (std::size_t i = 0; i < n; ++i) {
        if ((i & 63) == 0 && mergeDone.load(std::memory_order_relaxed)) break;
        deepBefore[i] = parts->Deep(before[4 * i], before[4 * i + 1], before[4 * i + 2], before[4 * i + 3]);
        deepBeforeCount = i + 1;
      }
    });
  else
    parts.emplace(before, AryLineEnt, h);
  TClockPump pump(progress);
  std::vector<char> moved;
  MergeOverlap(ws, progress, pump, &moved, &before);
  mergeDone.store(true, std::memory_order_relaxed);
  // Where each kept segment stood in the soup.
  std::vector<std::uint32_t> origin;
  origin.reserve(ws.AryShadoLine.size());
  for (std::size_t i = 0; i < ws.AryShadoLine.size(); ++i)
    if (ws.AryShadoLine[i].id != -1) origin.push_back(static_cast<std::uint32_t>(i));
  KeepMarked(ws.AryShadoLine, ws.AryMergeLine);
  if (partsTask) partsTask->Join();
  if (pump.Cancelled()) return TraceMerged(ws, sink, progress, pump);
  const TShadowParts& shadows = *parts;

  // The segments deep inside a shadow are left out before the split. The
  // polygons are the same; what a failed trace leaves behind is not, so the
  // outlines are handed on only at the end, and a failed run is done again
  // with every segment.
  TLineList& soup = ws.AryShadoLine;
  std::vector<std::uint32_t> todo;  // segments without a mark from before the merge
  for (std::size_t k = 0; k < soup.size(); ++k) {
    const std::uint32_t i = origin[k];
    if (i < deepBeforeCount && !moved[i])
      soup[k].id = deepBefore[i] ? -1 : 0;
    else
      todo.push_back(static_cast<std::uint32_t>(k));
  }
  auto markDeep = [&](std::size_t from, std::size_t to) {
    for (std::size_t q = from; q < to; ++q) soup[todo[q]].id = shadows.Deep(soup[todo[q]]) ? -1 : 0;
  };
  // A helper marks the second half of those.
  const std::size_t share = aside ? todo.size() / 2 : todo.size();
  {
    TSideTask marking(aside, [&] { markDeep(share, todo.size()); });
    markDeep(0, share);
    marking.Join();
  }
  std::size_t deep = 0;
  for (const TLineEnt& e : soup) deep += e.id == -1;
  if (deep == 0) {
    GetMaxKyori(ws);
    ws.MaxKyori *= 1000;
    return TraceMerged(ws, sink, progress, pump);
  }
  // The whole merged soup is kept aside for a second run.
  TLineList merged;
  merged.reserve(soup.size() - deep);
  for (const TLineEnt& e : soup)
    if (e.id != -1) merged.push_back(e);
  soup.swap(merged);
  // Its largest end distance is taken beside the trace, which does not
  // depend on it.
  double farthest = 0;
  auto farthestAside = [&] { farthest = FarthestEndDistance(merged.data(), merged.size()); };

  struct TTraced {
    TLineList polygon;
    TAcadPoint minCorner, prevPoint, startPoint;
  };
  std::vector<TTraced> traced;
  TOutlineResult r = TraceMerged(
      ws,
      [&](const TOutlineWorkspace& w) { traced.push_back({w.AryShadoLine, w.MinCorner, w.PrevPoint, w.StartPoint}); },
      progress, pump, farthestAside);
  ws.MaxKyori = farthest * 1000;
  if (r.traceFailed && !r.cancelled) {
    for (TLineEnt& e : merged) e.id = 0;
    ws.AryShadoLine = std::move(merged);
    return TraceMerged(ws, sink, progress, pump);
  }
  if (sink && !traced.empty()) {
    TTraced last{std::move(ws.AryShadoLine), ws.MinCorner, ws.PrevPoint, ws.StartPoint};
    for (TTraced& t : traced) {
      ws.AryShadoLine = std::move(t.polygon);
      ws.MinCorner = t.minCorner;
      ws.PrevPoint = t.prevPoint;
      ws.StartPoint = t.startPoint;
      sink(ws);
    }
    ws.AryShadoLine = std::move(last.polygon);
    ws.MinCorner = last.minCorner;
    ws.PrevPoint = last.prevPoint;
    ws.StartPoint = last.startPoint;
  }
  return r;
}

}  // namespace shado
