#include "diagrams/points/InstantShadow.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <cmath>
#include <thread>
#include <tuple>

#include "base/Angles.h"
#include "geometry/ConvexHull.h"

namespace shado::diagrams {

namespace {

// Points closer than this to a region count as inside it (drawing units).
constexpr double kShadowTol = kPointTol;

// A point this far inside or outside the shadow of a convex outline's walls
// is decided by the outline as a whole (drawing units).
constexpr double kLoopMargin = 1e-3;
// Edges shorter and corners turning less (sine) than these keep an outline
// out of the convex ones.
constexpr double kLoopMinEdge = 1e-3;
constexpr double kLoopMinTurn = 1e-9;

double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

}  // namespace

TPointIndex::TPointIndex(const std::vector<std::pair<double, double>>& points) {
  for (auto [x, y] : points) {
    xs_.push_back(x);
    ys_.push_back(y);
  }
  if (points.empty()) return;
  double x1 = xs_[0], y1 = ys_[0];
  x0_ = x1, y0_ = y1;
  for (std::size_t i = 0; i < xs_.size(); ++i) {
    x0_ = std::min(x0_, xs_[i]), x1 = std::max(x1, xs_[i]);
    y0_ = std::min(y0_, ys_[i]), y1 = std::max(y1, ys_[i]);
  }
  // About one point per cell.
  const double extent = std::max({x1 - x0_, y1 - y0_, 1.0});
  const double side = std::ceil(std::sqrt(static_cast<double>(points.size())));
  cell_ = extent / side;
  nx_ = static_cast<int>(std::min(side, std::floor((x1 - x0_) / cell_))) + 1;
  ny_ = static_cast<int>(std::min(side, std::floor((y1 - y0_) / cell_))) + 1;
  auto cellOf = [&](std::size_t i) {
    const int cx = std::min(nx_ - 1, static_cast<int>((xs_[i] - x0_) / cell_));
    const int cy = std::min(ny_ - 1, static_cast<int>((ys_[i] - y0_) / cell_));
    return static_cast<std::size_t>(cy) * nx_ + cx;
  };
  start_.assign(static_cast<std::size_t>(nx_) * ny_ + 1, 0);
  for (std::size_t i = 0; i < xs_.size(); ++i) ++start_[cellOf(i) + 1];
  for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
  order_.resize(xs_.size());
  std::vector<std::size_t> fill(start_.begin(), start_.end() - 1);
  for (std::size_t i = 0; i < xs_.size(); ++i) order_[fill[cellOf(i)]++] = i;
}

template <class F>
void TPointIndex::ForEachNear(double xmin, double ymin, double xmax, double ymax, F&& f) const {
  if (xs_.empty()) return;
  const double fx0 = std::floor((xmin - x0_) / cell_), fx1 = std::floor((xmax - x0_) / cell_);
  const double fy0 = std::floor((ymin - y0_) / cell_), fy1 = std::floor((ymax - y0_) / cell_);
  if (fx1 < 0 || fy1 < 0 || fx0 >= nx_ || fy0 >= ny_) return;
  const int cx0 = static_cast<int>(std::max(0.0, fx0)), cx1 = static_cast<int>(std::min<double>(nx_ - 1, fx1));
  const int cy0 = static_cast<int>(std::max(0.0, fy0)), cy1 = static_cast<int>(std::min<double>(ny_ - 1, fy1));
  for (int cy = cy0; cy <= cy1; ++cy) {
    const std::size_t row = static_cast<std::size_t>(cy) * nx_;
    for (std::size_t k = start_[row + cx0]; k < start_[row + cx1 + 1]; ++k) f(order_[k]);
  }
}

void TInstantShadow::Prepare(const TLineList& AryLineEnt) {
  edges_.clear();
  edges_.reserve(AryLineEnt.size());
  for (const TLineEnt& e : AryLineEnt) {
    Edge g;
    g.ax = static_cast<double>(e.st.x), g.ay = static_cast<double>(e.st.y);
    g.bx = static_cast<double>(e.ed.x), g.by = static_cast<double>(e.ed.y);
    g.za = e.st.z, g.zb = e.ed.z;
    g.len = std::hypot(g.bx - g.ax, g.by - g.ay);
    g.ux = g.len > 0 ? (g.bx - g.ax) / g.len : 0;
    g.uy = g.len > 0 ? (g.by - g.ay) / g.len : 0;
    edges_.push_back(g);
  }
  FindLoops();
}

// Horizontal edges chained end to start into closed outlines, each turning
// one way by less than a half turn at every corner and by one full turn in
// all; a corner where two edges start or two end keeps its edges out. The
// vertical edges standing on an outline's corners up to its height at most
// shade nothing outside its walls' shadow and go with it.
void TInstantShadow::FindLoops() {
  loops_.clear();
  inLoop_.assign(edges_.size(), 0);
  using Key = std::tuple<double, double, long double>;
  constexpr std::size_t kNone = static_cast<std::size_t>(-1), kMany = kNone - 1;
  std::map<Key, std::size_t> from;
  for (std::size_t i = 0; i < edges_.size(); ++i) {
    const Edge& e = edges_[i];
    if (e.za != e.zb || !(e.len > kLoopMinEdge)) continue;
    auto [it, fresh] = from.emplace(Key{e.ax, e.ay, e.za}, i);
    if (!fresh) it->second = kMany;
  }
  std::map<Key, int> ends;  // corners where more than one edge ends are left out
  for (const auto& [key, i] : from)
    if (i != kMany) ++ends[Key{edges_[i].bx, edges_[i].by, edges_[i].za}];
  std::vector<char> seen(edges_.size(), 0);
  std::map<std::pair<double, double>, std::size_t> corners;  // plan corner -> loop (kMany: several)
  for (const auto& [key, start] : from) {
    if (start == kMany || seen[start]) continue;
    std::vector<std::size_t> chain;
    std::size_t cur = start;
    bool closed = false;
    while (chain.size() <= edges_.size()) {
      seen[cur] = 1;
      chain.push_back(cur);
      const Edge& e = edges_[cur];
      const Key next{e.bx, e.by, e.za};
      if (ends[next] != 1) break;
      const auto it = from.find(next);
      if (it == from.end() || it->second == kMany) break;
      if (it->second == start) {
        closed = true;
        break;
      }
      if (seen[it->second]) break;
      cur = it->second;
    }
    const std::size_t count = chain.size();
    if (!closed || count < 3) continue;
    double turn = 0, sign = 0;
    bool convex = true;
    for (std::size_t k = 0; k < count && convex; ++k) {
      const Edge& e = edges_[chain[k]];
      const Edge& f = edges_[chain[(k + 1) % count]];
      const double cr = Cross(e.ux, e.uy, f.ux, f.uy), dot = e.ux * f.ux + e.uy * f.uy;
      if (std::fabs(cr) <= kLoopMinTurn) convex = false;
      else if (sign == 0) sign = cr > 0 ? 1 : -1;
      else if ((cr > 0 ? 1 : -1) != sign) convex = false;
      turn += std::atan2(cr, dot);
    }
    if (!convex || std::fabs(std::fabs(turn) - kTwoPi) > 1e-6) continue;
    Loop l{{}, {}, edges_[start].za};
    for (std::size_t k : chain) {
      const Edge& e = edges_[k];
      // Inward: to the left of a counter-clockwise outline.
      const double nx = -sign * e.uy, ny = sign * e.ux;
      l.roof.push_back({nx, ny, -(nx * e.ax + ny * e.ay)});
      l.walls.push_back(k);
      auto [it, fresh] = corners.emplace(std::pair{e.ax, e.ay}, loops_.size());
      if (!fresh) it->second = kMany;
    }
    loops_.push_back(std::move(l));
  }
  for (std::size_t i = 0; i < edges_.size(); ++i) {
    const Edge& e = edges_[i];
    if (e.ax != e.bx || e.ay != e.by || e.za == e.zb) continue;
    const auto it = corners.find({e.ax, e.ay});
    if (it == corners.end() || it->second == kMany) continue;
    Loop& l = loops_[it->second];
    if (std::max(e.za, e.zb) <= l.z) l.walls.push_back(i);
  }
  for (const Loop& l : loops_)
    for (std::size_t k : l.walls) inLoop_[k] = 1;
}

bool TInstantShadow::Build(const TSunSettings& sun, double h, double t) {
  regions_.clear();
  if (edges_.empty()) return false;
  double azimuth = 0, ratio = 1;
  GetTaiyouIti(sun, t, azimuth, ratio);
  const long double angle = ShadowAngle(sun, azimuth);
  // The direction as the engine's polar point takes it (exact on the axes).
  double c = static_cast<double>(std::cos(angle)), s = static_cast<double>(std::sin(angle));
  if (angle == 0.0L) c = 1, s = 0;
  else if (angle == kHalfPi) c = 0, s = 1;
  else if (angle == kPi) c = -1, s = 0;
  else if (angle == kThreeHalfPi) c = 0, s = -1;

  regions_.reserve(edges_.size());
  for (const Edge& g : edges_) {
    Region r;
    const double la = g.za > h ? static_cast<double>((g.za - h) * ratio) : 0.0;
    const double lb = g.zb > h ? static_cast<double>((g.zb - h) * ratio) : 0.0;
    // Corners: footprint start, footprint end, shadow end, shadow start.
    const double px[4] = {g.ax, g.bx, g.bx + lb * c, g.ax + la * c};
    const double py[4] = {g.ay, g.by, g.by + lb * s, g.ay + la * s};
    r.xmin = std::min({px[0], px[1], px[2], px[3]}) - kShadowTol;
    r.xmax = std::max({px[0], px[1], px[2], px[3]}) + kShadowTol;
    r.ymin = std::min({py[0], py[1], py[2], py[3]}) - kShadowTol;
    r.ymax = std::max({py[0], py[1], py[2], py[3]}) + kShadowTol;
    // The region is the image of a trapezoid under (s, l) -> A + s(B - A) +
    // l d: convex, or flat when the footprint is a point, runs along the
    // shadow direction, or casts no shadow.
    const double sine = std::fabs(Cross(g.ux, g.uy, c, s));
    r.flat = g.len <= kShadowTol || sine <= 1e-12 || std::max(la, lb) <= kShadowTol;
    r.sides = 0;
    if (r.flat) {
      // All corners on one line (within the tolerance): the segment between
      // the two farthest apart.
      int bi = 0, bj = 0;
      double best = -1;
      for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
          const double d2 = (px[j] - px[i]) * (px[j] - px[i]) + (py[j] - py[i]) * (py[j] - py[i]);
          if (d2 > best) best = d2, bi = i, bj = j;
        }
      r.sx = px[bi], r.sy = py[bi];
      r.slen = std::sqrt(best);
      r.ux = r.slen > 0 ? (px[bj] - px[bi]) / r.slen : 0;
      r.uy = r.slen > 0 ? (py[bj] - py[bi]) / r.slen : 0;
    } else {
      // Inward unit normals of the side lines; a side of no length (a
      // corner at the plane) is left out. The footprint runs along (ux, uy),
      // the rays along (c, s); only the shadowed edge needs its length.
      const double turn = Cross(g.bx - g.ax, g.by - g.ay, c, s) >= 0 ? 1.0 : -1.0;
      auto side = [&](int i, double ex, double ey) {
        const double nx = -turn * ey, ny = turn * ex;
        r.nx[r.sides] = nx;
        r.ny[r.sides] = ny;
        r.off[r.sides] = -(nx * px[i] + ny * py[i]);
        ++r.sides;
      };
      side(0, g.ux, g.uy);
      if (lb > kShadowTol) side(1, c, s);
      const double ex = px[3] - px[2], ey = py[3] - py[2];
      const double elen = std::hypot(ex, ey);
      if (elen > kShadowTol) side(2, ex / elen, ey / elen);
      if (la > kShadowTol) side(3, -c, -s);
    }
    regions_.push_back(r);
  }
  BuildLoops(h, ratio, c, s);
  return true;
}

// Each outline's hull with its shadow (the outline moved by the shadow of
// its height), counter-clockwise, as inward side lines.
void TInstantShadow::BuildLoops(double h, double ratio, double c, double s) {
  loopShadows_.clear();
  loopShadows_.reserve(loops_.size());
  std::vector<std::pair<double, double>> pts;
  for (const Loop& l : loops_) {
    LoopShadow ls;
    const double len = l.z > h ? static_cast<double>((l.z - h) * ratio) : 0.0;
    ls.dx = len * c, ls.dy = len * s;
    pts.clear();
    for (std::size_t k = 0; k < l.roof.size(); ++k) {
      const Edge& e = edges_[l.walls[k]];
      pts.emplace_back(e.ax, e.ay);
      pts.emplace_back(e.ax + ls.dx, e.ay + ls.dy);
    }
    std::sort(pts.begin(), pts.end());
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    using P = std::pair<double, double>;
    const std::vector<P> hull = MonotoneChainHull(pts, [](const P& o, const P& a, const P& b) {
      return Cross(a.first - o.first, a.second - o.second, b.first - o.first, b.second - o.second);
    });
    const std::size_t n = pts.size() < 2 ? 0 : hull.size();
    ls.xmin = ls.ymin = 1e300, ls.xmax = ls.ymax = -1e300;
    for (std::size_t k = 0; k < n; ++k) {
      const auto& p = hull[k];
      const auto& q = hull[(k + 1) % n];
      const double ex = q.first - p.first, ey = q.second - p.second, el = std::hypot(ex, ey);
      ls.xmin = std::min(ls.xmin, p.first), ls.xmax = std::max(ls.xmax, p.first);
      ls.ymin = std::min(ls.ymin, p.second), ls.ymax = std::max(ls.ymax, p.second);
      if (el <= 0) continue;
      const double nx = -ey / el, ny = ex / el;
      ls.hull.push_back({nx, ny, -(nx * p.first + ny * p.second)});
    }
    ls.xmin -= 2 * kLoopMargin, ls.ymin -= 2 * kLoopMargin;
    ls.xmax += 2 * kLoopMargin, ls.ymax += 2 * kLoopMargin;
    if (n < 3) ls.hull.clear();  // no area: every point goes to the walls
    loopShadows_.push_back(std::move(ls));
  }
}

bool TInstantShadow::Inside(const Region& r, double x, double y) {
  if (x < r.xmin || x > r.xmax || y < r.ymin || y > r.ymax) return false;
  if (r.flat) {
    const double wx = x - r.sx, wy = y - r.sy;
    const double along = std::clamp(wx * r.ux + wy * r.uy, 0.0, r.slen);
    const double dx = wx - along * r.ux, dy = wy - along * r.uy;
    return dx * dx + dy * dy <= kShadowTol * kShadowTol;
  }
  // Convex: inside or within the tolerance of every side line.
  for (int i = 0; i < r.sides; ++i)
    if (r.nx[i] * x + r.ny[i] * y + r.off[i] < -kShadowTol) return false;
  return true;
}

bool TInstantShadow::Contains(double x, double y) const {
  for (const Region& r : regions_)
    if (Inside(r, x, y)) return true;
  return false;
}

bool TInstantShadow::InLoopWalls(const Loop& l, double x, double y) const {
  for (std::size_t k : l.walls)
    if (Inside(regions_[k], x, y)) return true;
  return false;
}

void TInstantShadow::Mark(const TPointIndex& points, std::vector<char>& shaded) const {
  for (std::size_t k = 0; k < regions_.size(); ++k) {
    if (inLoop_[k]) continue;
    const Region& r = regions_[k];
    points.ForEachNear(r.xmin, r.ymin, r.xmax, r.ymax, [&](std::size_t i) {
      if (!shaded[i] && Inside(r, points.xs_[i], points.ys_[i])) shaded[i] = 1;
    });
  }
  // The walls of a convex outline shade the hull of the outline and its
  // shadow less the inside of both. A point kLoopMargin or more inside or
  // outside that set is decided by it; one nearer its boundary is tested
  // wall by wall (the margin is far above the walls' tolerance and the
  // rounding of the side lines).
  for (std::size_t li = 0; li < loops_.size(); ++li) {
    const Loop& l = loops_[li];
    const LoopShadow& ls = loopShadows_[li];
    points.ForEachNear(ls.xmin, ls.ymin, ls.xmax, ls.ymax, [&](std::size_t i) {
      if (shaded[i]) return;
      const double x = points.xs_[i], y = points.ys_[i];
      bool clear = !ls.hull.empty();
      for (const Side& h : ls.hull) {
        const double v = h.nx * x + h.ny * y + h.off;
        if (v < -kLoopMargin) return;  // well outside the hull
        if (v < kLoopMargin) clear = false;
      }
      if (clear) {
        bool inRoof = true, inShadow = true;
        for (const Side& r : l.roof) {
          const double v = r.nx * x + r.ny * y + r.off;
          const double w = v - (r.nx * ls.dx + r.ny * ls.dy);
          if (v <= -kLoopMargin || w <= -kLoopMargin) {
            shaded[i] = 1;  // well outside the outline or its shadow
            return;
          }
          inRoof = inRoof && v >= kLoopMargin;
          inShadow = inShadow && w >= kLoopMargin;
        }
        if (inRoof && inShadow) return;  // well inside both: lit between the walls
      }
      if (InLoopWalls(l, x, y)) shaded[i] = 1;
    });
  }
}

bool GetShadoRinkaku(TInstantShadow& shadow, const TLineList& AryLineEnt, const TSunSettings& sun, double h,
                     double t) {
  return shadow.Build(AryLineEnt, sun, h, t);
}

bool CountShadedSamples(const std::vector<std::pair<double, double>>& points, const TLineList& building,
                        const TSunSettings& sun, double h, int first, int last,
                        const std::function<double(int)>& timeOf, unsigned threads, TProgress* progress, bool bar,
                        std::vector<int>& counts) {
  const std::size_t n = points.size();
  counts.assign(n, 0);
  if (n == 0 || last < first) return !(progress && progress->IsCancelled());
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  threads = std::clamp(threads, 1u, 2u);
  if (n < 64 || last - first < 64) threads = 1;
  const TPointIndex index(points);
  std::vector<std::vector<int>> parts(threads - 1, std::vector<int>(n, 0));
  std::atomic<bool> stop{false};
  const int span = last - first + 1;
  auto sweep = [&](unsigned part, std::vector<int>& count) {
    TInstantShadow shadow;
    shadow.Prepare(building);
    std::vector<char> shaded(n, 0);
    const int k0 = first + static_cast<int>(static_cast<long long>(span) * part / threads);
    const int k1 = first + static_cast<int>(static_cast<long long>(span) * (part + 1) / threads);
    for (int k = k0; k < k1; ++k) {
      if (stop.load(std::memory_order_relaxed)) return;
      if (part == 0 && progress && (bar || (k - k0) % 64 == 0)) {
        if (bar) progress->SetPosition(first + (k - k0) * static_cast<int>(threads));
        progress->ProcessMessages();
        if (progress->IsCancelled()) {
          stop = true;
          return;
        }
      }
      if (!shadow.Build(sun, h, timeOf(k))) continue;
      std::fill(shaded.begin(), shaded.end(), 0);
      shadow.Mark(index, shaded);
      for (std::size_t i = 0; i < n; ++i) count[i] += shaded[i];
    }
  };
  {
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(sweep, t, std::ref(parts[t - 1]));
    sweep(0, counts);
    for (std::thread& t : helpers) t.join();
  }
  if (stop) return false;
  for (const std::vector<int>& p : parts)
    for (std::size_t i = 0; i < n; ++i) counts[i] += p[i];
  return true;
}

}  // namespace shado::diagrams
