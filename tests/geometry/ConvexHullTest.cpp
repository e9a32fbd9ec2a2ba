#include "geometry/ConvexHull.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

using namespace shado;

namespace {

using P = std::pair<long long, long long>;

long long Turn(const P& o, const P& a, const P& b) {
  return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
}

std::vector<P> Hull(std::vector<P> pts) {
  std::sort(pts.begin(), pts.end());
  return MonotoneChainHull(pts, Turn);
}

}  // namespace

TEST(MonotoneChainHull, SmallAndDegenerateSets) {
  const struct {
    std::vector<P> in, hull;
  } cases[] = {
      {{}, {}},
      {{{3, 4}}, {{3, 4}}},
      {{{1, 1}, {0, 0}}, {{0, 0}, {1, 1}}},
      {{{2, 2}, {2, 2}, {2, 2}}, {{2, 2}, {2, 2}}},  // all in one place: that place twice
      {{{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {{0, 0}, {3, 3}}},  // a line: its ends
      // A square with points on its sides, its centre and a repeated corner: the four corners.
      {{{0, 0}, {2, 0}, {4, 0}, {4, 2}, {4, 4}, {2, 4}, {0, 4}, {0, 2}, {2, 2}, {4, 4}},
       {{0, 0}, {4, 0}, {4, 4}, {0, 4}}},
      // Equal x: sorted by y as well.
      {{{0, 3}, {0, 0}, {1, 1}}, {{0, 0}, {1, 1}, {0, 3}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Hull(c.in), c.hull);
}

// On a small grid (many repeated and collinear points), the hull is strictly convex,
// counter-clockwise, made of the set's points, each once, with every point of the set on or
// inside each of its sides.
TEST(MonotoneChainHull, RandomSetsOnAGrid) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<long long> coord(0, 6);
  for (int round = 0; round < 400; ++round) {
    std::vector<P> pts(3 + round % 30);
    for (auto& p : pts) p = {coord(rng), coord(rng)};
    const std::vector<P> hull = Hull(pts);
    std::vector<P> distinct = pts;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    if (distinct.size() == 1) {
      EXPECT_EQ(hull, (std::vector<P>{distinct[0], distinct[0]}));
      continue;
    }
    ASSERT_GE(hull.size(), 2u);
    EXPECT_EQ(hull[0], distinct[0]);
    std::vector<P> corners = hull;
    std::sort(corners.begin(), corners.end());
    EXPECT_EQ(std::adjacent_find(corners.begin(), corners.end()), corners.end());
    const std::size_t n = hull.size();
    for (std::size_t k = 0; k < n; ++k) {
      EXPECT_TRUE(std::binary_search(distinct.begin(), distinct.end(), hull[k]));
      const P &a = hull[k], &b = hull[(k + 1) % n];
      if (n > 2) EXPECT_GT(Turn(a, b, hull[(k + 2) % n]), 0) << "round " << round;
      for (const P& p : pts) EXPECT_GE(Turn(a, b, p), 0) << "round " << round;
    }
  }
}
