// The shadow at one instant: the convex outlines taken whole against their
// walls one by one, at the points where the two could part (corners, edges,
// a hair inside and outside them), and the sample count on two threads
// against one.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/Angles.h"
#include "diagrams/points/InstantShadow.h"
#include "engine/Prism.h"

using namespace shado;
using namespace shado::diagrams;

namespace {

// A closed outline at its height, edges end to start (as a roof outline is
// taken from the drawing).
void AddOutline(TLineList& m, const std::vector<std::pair<double, double>>& plan, double z) {
  for (std::size_t i = 0; i < plan.size(); ++i) {
    TLineEnt e;
    e.st = SetAcadPoint(plan[i].first, plan[i].second, z);
    e.ed = SetAcadPoint(plan[(i + 1) % plan.size()].first, plan[(i + 1) % plan.size()].second, z);
    m.push_back(e);
  }
}

std::vector<std::pair<double, double>> Round(double cx, double cy, double r, int n) {
  std::vector<std::pair<double, double>> p;
  for (int k = 1; k <= n; ++k) p.push_back({cx + r * std::cos(k * kTwoPi / n), cy + r * std::sin(k * kTwoPi / n)});
  return p;
}

// Plan points around every corner of the given plan, of the same plan moved
// by the shadow, and halfway along its edges: on them and a hair to every side.
void AddProbes(std::vector<std::pair<double, double>>& pts, const std::vector<std::pair<double, double>>& plan,
               double dx, double dy) {
  const double hairs[] = {0, 5e-6, 2e-5, 5e-4, 1e-3, 2e-3, 0.5};
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const auto& a = plan[i];
    const auto& b = plan[(i + 1) % plan.size()];
    for (const auto& [x, y] : {a, std::pair{(a.first + b.first) / 2, (a.second + b.second) / 2}})
      for (const double m : {0.0, 1.0})
        for (const double e : hairs)
          for (const auto& [ux, uy] : {std::pair{1.0, 0.0}, {-1.0, 0.0}, {0.0, 1.0}, {0.0, -1.0}, {0.6, 0.8}})
            pts.push_back({x + m * dx + e * ux, y + m * dy + e * uy});
  }
}

}  // namespace

TEST(InstantShadow, ConvexOutlinesWholeGiveTheWallByWallAnswer) {
  const std::vector<std::pair<double, double>> box = {{0, 0}, {20000, 0}, {20000, 10000}, {0, 10000}};
  const std::vector<std::pair<double, double>> cwTriangle = {{40000, 0}, {45000, 9000}, {52000, 1000}};
  const std::vector<std::pair<double, double>> tower = Round(30000, 25000, 1800, 36);
  const std::vector<std::pair<double, double>> low = Round(-15000, 20000, 3000, 8);
  const std::vector<std::pair<double, double>> ell = {{-20000, -20000}, {-5000, -20000}, {-5000, -15000},
                                                      {-15000, -15000}, {-15000, -5000}, {-20000, -5000}};
  TLineList m;
  AddOutline(m, box, 20000);
  AddOutline(m, cwTriangle, 12000);
  AddOutline(m, tower, 27000);
  AddOutline(m, low, 3000);  // below the higher plane
  AddOutline(m, ell, 9000);  // not convex: its walls one by one
  // A box built with its vertical edges between its roof edges.
  AddPrism(m, {SetAcadPoint(60000, 20000, 0), SetAcadPoint(70000, 20000, 0), SetAcadPoint(70000, 30000, 0),
               SetAcadPoint(60000, 30000, 0)},
           15000);
  TInstantShadow shadow;
  shadow.Prepare(m);
  EXPECT_EQ(shadow.LoopCount(), 5u);  // all but the L

  const TSunSettings sun = MakeSunSettings();
  std::uint32_t seed = 99;
  auto next = [&](double lo, double hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * ((seed >> 8) / 16777216.0);
  };
  int shaded = 0, points = 0;
  // Noon: the shadow runs straight along the box's side walls.
  for (const double t : {8.0, 9.25, 10.5, 12.0, 13.75, 15.5, 16.0}) {
    for (const double h : {0.0, 4000.0}) {
      SCOPED_TRACE(::testing::Message() << "t " << t << " h " << h);
      ASSERT_TRUE(shadow.Build(sun, h, t));
      double az = 0, ratio = 1;
      GetTaiyouIti(sun, t, az, ratio);
      const double angle = static_cast<double>(ShadowAngle(sun, az));
      auto offset = [&](double z, double& dx, double& dy) {
        dx = z > h ? (z - h) * ratio * std::cos(angle) : 0;
        dy = z > h ? (z - h) * ratio * std::sin(angle) : 0;
      };
      std::vector<std::pair<double, double>> pts;
      double dx = 0, dy = 0;
      offset(20000, dx, dy), AddProbes(pts, box, dx, dy);
      offset(12000, dx, dy), AddProbes(pts, cwTriangle, dx, dy);
      offset(27000, dx, dy), AddProbes(pts, tower, dx, dy);
      offset(3000, dx, dy), AddProbes(pts, low, dx, dy);
      for (int i = 0; i < 3000; ++i) pts.push_back({next(-30000, 90000), next(-30000, 120000)});
      const TPointIndex index(pts);
      std::vector<char> marked(pts.size(), 0);
      shadow.Mark(index, marked);
      for (std::size_t i = 0; i < pts.size(); ++i)
        ASSERT_EQ(marked[i] != 0, shadow.Contains(pts[i].first, pts[i].second))
            << pts[i].first << "," << pts[i].second;
      shaded += static_cast<int>(std::count(marked.begin(), marked.end(), 1));
      points += static_cast<int>(pts.size());
    }
  }
  // Both answers occur in numbers, and near the edges.
  EXPECT_GT(shaded, points / 10);
  EXPECT_LT(shaded, points * 9 / 10);
}

TEST(InstantShadow, OutlinesThatAreNotSimpleConvexLoopsStayWallByWall) {
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> plan;
  };
  const std::vector<Case> cases = {
      {"a corner turning back", {{0, 0}, {10, 0}, {10, 10}, {5, 2}, {0, 10}}},
      {"three corners in a line", {{0, 0}, {10, 0}, {20, 0}, {20, 10}}},
      {"a five-pointed star (two turns)", {{0, 100}, {59, -81}, {-95, 31}, {95, 31}, {-59, -81}}},
  };
  for (const Case& c : cases) {
    TLineList m;
    AddOutline(m, c.plan, 5000);
    TInstantShadow shadow;
    shadow.Prepare(m);
    EXPECT_EQ(shadow.LoopCount(), 0u) << c.what;
  }
  // An open chain, and one of two outlines sharing a corner at one height.
  TLineList m;
  AddOutline(m, {{0, 0}, {10, 0}, {10, 10}}, 5000);
  m.pop_back();
  AddOutline(m, {{100, 0}, {110, 0}, {110, 10}}, 5000);
  AddOutline(m, {{100, 0}, {90, -10}, {80, 0}}, 5000);
  TInstantShadow shadow;
  shadow.Prepare(m);
  EXPECT_EQ(shadow.LoopCount(), 0u);
}

TEST(InstantShadow, SampleCountsOnTwoThreadsAndOne) {
  TLineList m;
  AddOutline(m, Round(0, 0, 1800, 36), 25000);
  AddPrism(m, {SetAcadPoint(5000, -3000, 0), SetAcadPoint(15000, -3000, 0), SetAcadPoint(15000, 4000, 0),
               SetAcadPoint(5000, 4000, 0)},
           18000);
  std::vector<std::pair<double, double>> pts;
  for (int i = 0; i < 40; ++i)
    for (int j = 0; j < 20; ++j) pts.push_back({-60000 + 3000.0 * i, 2000.0 * j});
  const TSunSettings sun = MakeSunSettings();
  auto timeOf = [](int k) { return 8 + k / 60.0; };
  std::vector<int> one, two;
  ASSERT_TRUE(CountShadedSamples(pts, m, sun, 0, 1, 479, timeOf, 1, nullptr, false, one));
  ASSERT_TRUE(CountShadedSamples(pts, m, sun, 0, 1, 479, timeOf, 2, nullptr, false, two));
  EXPECT_EQ(one, two);
  // Point by point against the instant shadow itself.
  TInstantShadow shadow;
  shadow.Prepare(m);
  for (std::size_t i = 0; i < pts.size(); i += 37) {
    int n = 0;
    for (int k = 1; k <= 479; ++k) {
      ASSERT_TRUE(shadow.Build(sun, 0, timeOf(k)));
      n += shadow.Contains(pts[i].first, pts[i].second);
    }
    EXPECT_EQ(one[i], n) << i;
  }
  EXPECT_GT(*std::max_element(one.begin(), one.end()), 0);

  // A stop asked for ends the count at once with false.
  struct Stop : TProgress {
    bool IsCancelled() const override { return true; }
  } stop;
  EXPECT_FALSE(CountShadedSamples(pts, m, sun, 0, 1, 479, timeOf, 2, &stop, true, one));
}
