// The largest distance between the ends of a soup (MaxKyori).
#include "engine/Outline.h"

#include "engine/OutlineSteps.h"
#include "geometry/ConvexHull.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace shado::outline_detail {

double FarthestEndDistance(const TLineEnt* list, std::size_t n) {
  // The farthest end from any point is a corner of the convex hull of all
  // ends, unless that corner is the other end of the point's own segment:
  // then every end is tried.
  if (n < 2) return 0;
  auto end = [&](std::size_t k) -> const TAcadPoint& { return (k & 1) ? list[k >> 1].ed : list[k >> 1].st; };
  // Ends by x, then y; the keys sit next to the numbers so the sort reads no
  // segment. Equal points may come in any order: the hull's corners are the same.
  struct TKeyed {
    long double x, y;
    std::uint32_t k;
  };
  // Ends well inside the octagon of the extreme ends (least and greatest x,
  // y, x+y, x-y) are no hull corners and cannot change which ends are: they
  // are left out of the hull's construction.
  std::vector<double> fx(2 * n), fy(2 * n);
  for (std::size_t k = 0; k < 2 * n; ++k) {
    fx[k] = static_cast<double>(end(k).x);
    fy[k] = static_cast<double>(end(k).y);
  }
  std::size_t ext[8] = {0, 0, 0, 0, 0, 0, 0, 0};  // least x, x+y, y, greatest x-y, x, x+y, y, least x-y
  for (std::size_t k = 1; k < 2 * n; ++k) {
    const double x = fx[k], y = fy[k];
    if (x < fx[ext[0]]) ext[0] = k;
    if (x + y < fx[ext[1]] + fy[ext[1]]) ext[1] = k;
    if (y < fy[ext[2]]) ext[2] = k;
    if (x - y > fx[ext[3]] - fy[ext[3]]) ext[3] = k;
    if (x > fx[ext[4]]) ext[4] = k;
    if (x + y > fx[ext[5]] + fy[ext[5]]) ext[5] = k;
    if (y > fy[ext[6]]) ext[6] = k;
    if (x - y < fx[ext[7]] - fy[ext[7]]) ext[7] = k;
  }
  // The octagon's sides (counter-clockwise) as inward half-planes, with a
  // margin far beyond the rounding of the hull's own tests.
  struct TSide {
    double ax, ay, nx, ny;
  };
  std::vector<TSide> sides;
  for (int a = 0; a < 8; ++a) {
    const std::size_t p = ext[a], q = ext[(a + 1) % 8];
    const double dx = fx[q] - fx[p], dy = fy[q] - fy[p];
    const double len = std::hypot(dx, dy);
    if (!(len > 0)) continue;
    sides.push_back({fx[p], fy[p], -dy / len, dx / len});
  }
  constexpr double kInside = 1e-3;
  auto deepInside = [&](std::size_t k) {
    if (sides.size() < 3) return false;
    for (const TSide& sd : sides)
      if (!((fx[k] - sd.ax) * sd.nx + (fy[k] - sd.ay) * sd.ny > kInside)) return false;
    return true;
  };
  std::vector<TKeyed> keyed;
  keyed.reserve(2 * n);
  for (std::size_t k = 0; k < 2 * n; ++k)
    if (!deepInside(k)) keyed.push_back({end(k).x, end(k).y, static_cast<std::uint32_t>(k)});
  std::sort(keyed.begin(), keyed.end(),
            [](const TKeyed& a, const TKeyed& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  std::vector<std::uint32_t> order(keyed.size());
  for (std::size_t k = 0; k < keyed.size(); ++k) order[k] = keyed[k].k;
  auto cross = [&](std::uint32_t o, std::uint32_t a, std::uint32_t b) {
    const TAcadPoint &O = end(o), &A = end(a), &B = end(b);
    return (A.x - O.x) * (B.y - O.y) - (A.y - O.y) * (B.x - O.x);
  };
  const std::vector<std::uint32_t> hull = MonotoneChainHull(order, cross);
  // Every end standing on a hull corner (ends may coincide).
  std::vector<std::uint32_t> corners;
  std::vector<char> isCorner(2 * n, 0);
  {
    std::vector<std::pair<long double, long double>> at;
    for (std::uint32_t k : hull) at.push_back({end(k).x, end(k).y});
    std::sort(at.begin(), at.end());
    for (std::size_t k = 0; k < 2 * n; ++k)
      if (std::binary_search(at.begin(), at.end(), std::pair<long double, long double>{end(k).x, end(k).y})) {
        corners.push_back(static_cast<std::uint32_t>(k));
        isCorner[k] = 1;
      }
  }
  // Squared distances, summed as Distance2D sums them: the root of the largest
  // is the largest root.
  auto d2 = [&](std::size_t a, std::size_t b) {
    const TAcadPoint &p = end(a), &q = end(b);
    const long double dy = p.y - q.y, dx = p.x - q.x;
    return dy * dy + dx * dx;
  };
  long double all = 0, apart = 0;
  for (std::uint32_t a : corners)
    for (std::uint32_t b : corners) {
      const long double v = d2(a, b);
      all = std::max(all, v);
      if ((a >> 1) != (b >> 1)) apart = std::max(apart, v);
    }
  if (apart == all) return static_cast<double>(std::sqrt(apart));
  long double best = 0;
  for (std::size_t a = 0; a < 2 * n; ++a) {
    const TAcadPoint& p = end(a);
    if (isCorner[a ^ 1]) {
      for (std::size_t b = 0; b < 2 * n; ++b)
        if ((b >> 1) != (a >> 1)) best = std::max(best, Distance2D(p, end(b)));
    } else {
      for (std::uint32_t b : corners)
        if ((b >> 1) != (a >> 1)) best = std::max(best, Distance2D(p, end(b)));
    }
  }
  return static_cast<double>(best);
}

}  // namespace shado::outline_detail

namespace shado {

double GetMaxKyori(TOutlineWorkspace& ws) {
  ws.MaxKyori = outline_detail::FarthestEndDistance(ws.AryShadoLine.data(), ws.AryShadoLine.size());
  return ws.MaxKyori;
}

}  // namespace shado
