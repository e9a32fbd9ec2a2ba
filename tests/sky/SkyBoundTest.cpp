// The triangle method against an independent integration of the sky over
// boxes: gaps in the view, a U-shaped block, a slot, long walls, and the
// bound planned <= exact <= conforming over generated scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "SkyModels.h"
#include "sky/SkyFactor.h"
#include "sky/SkyMap.h"

using namespace shado;
using namespace shado::sky;
using sky_test::Box;

namespace {

// The area of a closed chain (shoelace), standing in for the drawing host.
struct ShoelaceArea : ISkyAreaHost {
  std::optional<double> PolygonArea(const std::vector<TAcadPoint>& v, const std::string&) override {
    long double a = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
      const TAcadPoint& p = v[i];
      const TAcadPoint& q = v[(i + 1) % v.size()];
      a += p.x * q.y - q.x * p.y;
    }
    return static_cast<double>(std::fabs(a) / 2);
  }
};

// The sky factor in percent by the orthographic projection, integrated over
// the azimuth piecewise between the directions of the box corners (where a
// box comes into view or leaves it), so the integrand is smooth on every
// piece: the midpoint rule on each converges fast.
double ExactSkyFactor(const std::vector<Box>& boxes, double px, double py, double h) {
  std::vector<double> cuts{0, 2 * M_PI};
  for (const Box& b : boxes)
    for (double x : {b.x0, b.x1})
      for (double y : {b.y0, b.y1}) {
        double a = std::atan2(y - py, x - px);
        if (a < 0) a += 2 * M_PI;
        cuts.push_back(a);
      }
  std::sort(cuts.begin(), cuts.end());
  double hidden = 0;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    const double a0 = cuts[i], a1 = cuts[i + 1];
    if (a1 - a0 < 1e-15) continue;
    const int n = std::max(8, static_cast<int>((a1 - a0) * 4000));
    double piece = 0;
    for (int k = 0; k < n; ++k) {
      const double az = a0 + (k + 0.5) * (a1 - a0) / n;
      const double dx = std::cos(az), dy = std::sin(az);
      const double emax = sky_test::HiddenElevation(boxes, px, py, h, dx, dy);
      piece += std::sin(emax) * std::sin(emax);
    }
    hidden += piece * (a1 - a0) / n;
  }
  return 100 * (1 - hidden / (2 * M_PI));
}

struct Values {
  bool triangles = false;
  double area = 0, planned = 0, conforming = 0, exact = 0;
  TTenkuRitu r;
};

Values Compute(const std::vector<Box>& boxes, double x, double y, double hM, int typ = kTypeB, double north = 90) {
  TSkyWorkspace sw;
  TSkySettings s;
  s.kita = north;
  ShoelaceArea area;
  Values v;
  v.exact = ExactSkyFactor(boxes, x, y, hM * 1000);
  if (!GetTenkuLine(sw, sky_test::Model(boxes), s, typ, SetAcadPoint(x, y, 0), hM)) return v;
  v.r = GetTenkuRitu(sw, s, typ, &area);
  v.triangles = v.r.triangles && !v.r.notApplicable;
  v.area = v.r.areacmd.value_or(-1);
  v.planned = v.r.naisetu;
  v.conforming = v.r.gaisetu;
  return v;
}

// The integration and the table's rounding.
constexpr double kBound = 0.002;

TEST(SkyTriangles, GapsCourtyardsSlotsAndWallsAgainstIntegration) {
  struct Case {
    const char* name;
    std::vector<Box> boxes;
    double x, y, h;
    std::size_t sectors;  // the sectors of the triangle method
  };
  // U-shaped block open to the south, 10 m high.
  const std::vector<Box> u = {
      {0, 0, 3000, 12000, 10000}, {9000, 0, 12000, 12000, 10000}, {0, 9000, 12000, 12000, 10000}};
  const Case cases[] = {
      // A tower north of the point and a lower one east-north-east: open sky between them.
      {"two towers", {{0, 0, 10000, 10000, 25000}, {24000, -5000, 32000, 3000, 16000}}, 5000, -12000, 0, 2},
      {"U from its open side", u, 6000, -8000, 0, 1},
      {"U from inside", u, 6000, 5000, 1.5, 2},
      // Two blocks 1 m apart, seen through the slot between them.
      {"slot", {{0, 0, 10000, 10000, 20000}, {11000, 0, 21000, 10000, 20000}}, 10500, -6000, 0, 2},
      // Walls 2 km long, seen over nearly half the horizon.
      {"wall 20 m at 6 m", {{-1e6, 0, 1e6, 300, 20000}}, 0, -6000, 0, 1},
      {"wall 30 m at 3 m", {{-1e6, 0, 1e6, 300, 30000}}, 0, -3000, 0, 1},
  };
  for (const Case& c : cases) {
    const Values v = Compute(c.boxes, c.x, c.y, c.h);
    std::printf("  %-22s exact %.4f  AREA %.3f  planned %.3f  conforming %.3f  (%zu sectors)\n", c.name, v.exact,
                v.area, v.planned, v.conforming, v.r.points.sectors.size());
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(v.triangles);
    if (c.boxes.size() == 1 && c.boxes[0].x1 - c.boxes[0].x0 > 1e6) {
      // The closed form of an endless wall at d, h above the plane.
      const double d = -c.y, h = c.boxes[0].top;
      EXPECT_NEAR(v.exact, 50 * (1 + d / std::hypot(d, h)), 0.001);
    }
    EXPECT_EQ(v.r.points.sectors.size(), c.sectors);
    for (const TSkySector& s : v.r.points.sectors) EXPECT_LT(s.theta, M_PI);
    EXPECT_NEAR(v.area, v.exact, 0.01);
    EXPECT_LE(v.planned, v.exact + kBound);
    EXPECT_GE(v.conforming, v.exact - kBound);
    // Within the triangles' own approximation (coarsest for the walls
    // reaching almost to the horizon on either side).
    EXPECT_GE(v.planned, v.exact - 0.5);
    EXPECT_LE(v.conforming, v.exact + 0.15);
  }
}

// The drawn map traces its region on its own (and drops the stretches it runs
// along twice, the rim across a gap among them): its triangles, sectors and
// value are those of the recalculation.
TEST(SkyTriangles, DrawnRegionGivesTheRecalculatedValues) {
  struct Case {
    std::vector<Box> boxes;
    double x, y, h;
  };
  const Case cases[] = {
      {{{0, 0, 10000, 10000, 25000}, {24000, -5000, 32000, 3000, 16000}}, 5000, -12000, 0},
      {{{0, 0, 3000, 12000, 10000}, {9000, 0, 12000, 12000, 10000}, {0, 9000, 12000, 12000, 10000}}, 6000, 5000, 1.5},
      {{{0, 0, 10000, 10000, 20000}, {11000, 0, 21000, 10000, 20000}}, 10500, -6000, 0},
  };
  for (const Case& c : cases) {
    const Values v = Compute(c.boxes, c.x, c.y, c.h);
    ASSERT_TRUE(v.triangles);
    TSkySettings s;
    const long double R = s.R(kTypeB);
    TSkyWorkspace sw;
    ProjectSkyMap(sw, sky_test::Model(c.boxes), R, NorthRotation(s.kita), SetAcadPoint(c.x, c.y, 0), c.h);
    ASSERT_TRUE(TraceSkyRegion(sw));
    TSansyaPoints pts;
    ASSERT_TRUE(GetSansyaPoints(sw.ws.AryShadoLine, R, s.syakudo, pts, nullptr, true));
    EXPECT_EQ(pts.sectors.size(), v.r.points.sectors.size());
    EXPECT_EQ(Format3(pts.thetaDeg), Format3(v.r.points.thetaDeg));
    const TSansyaRows in = GetSansya(pts, sw.ws.AryShadoLine, R, s.syakudo, TSansyaMode::Inscribed);
    const TSansyaRows out = GetSansya(pts, sw.ws.AryShadoLine, R, s.syakudo, TSansyaMode::Circumscribed);
    EXPECT_EQ(Format3(SansyaValue(pts, in.sum)), Format3(v.planned));
    EXPECT_EQ(Format3(SansyaValue(pts, out.sum)), Format3(v.conforming));
  }
}

// Scenes of one to four boxes from a fixed generator, points on every side
// and between them, planes at 0 and 1.5 m: planned <= exact <= conforming.
TEST(SkyTriangles, BoundHoldsOverGeneratedScenes) {
  std::uint32_t seed = 20240601;
  auto next = [&](double lo, double hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * ((seed >> 8) / 16777216.0);
  };
  int checked = 0;
  double worst = 0;
  for (int scene = 0; scene < 12; ++scene) {
    const int count = 1 + scene % 4;
    std::vector<Box> boxes;
    // Separate boxes, at least 1 m apart.
    while (static_cast<int>(boxes.size()) < count) {
      const double x = next(-20000, 20000), y = next(-20000, 20000);
      const Box b{x, y, x + next(2000, 15000), y + next(2000, 15000), next(3000, 40000)};
      bool apart = true;
      for (const Box& o : boxes)
        apart = apart && (b.x0 > o.x1 + 1000 || o.x0 > b.x1 + 1000 || b.y0 > o.y1 + 1000 || o.y0 > b.y1 + 1000);
      if (apart) boxes.push_back(b);
    }
    const double points[][2] = {
        {0, -32000}, {32000, 0}, {0, 34000}, {-33000, 5000}, {next(-15000, 15000), next(-15000, 15000)}};
    for (const auto& p : points) {
      bool inside = false;
      for (const Box& b : boxes)
        inside = inside || (p[0] > b.x0 - 500 && p[0] < b.x1 + 500 && p[1] > b.y0 - 500 && p[1] < b.y1 + 500);
      if (inside) continue;
      for (double h : {0.0, 1.5}) {
        const Values v = Compute(boxes, p[0], p[1], h, scene % 2 ? kTypeA : kTypeB, scene % 3 ? 90 : 30);
        if (!v.triangles) continue;
        SCOPED_TRACE(::testing::Message() << "scene " << scene << " point " << p[0] << "," << p[1] << " h " << h);
        ++checked;
        worst = std::max(worst, std::fabs(v.area - v.exact));
        // The traced region holds the whole building: the AREA value is the
        // exact sky ...
        EXPECT_NEAR(v.area, v.exact, 0.01);
        // ... and the triangles bound both.
        EXPECT_LE(v.planned, v.area + 0.0015);
        EXPECT_GE(v.conforming, v.area - 0.0015);
        EXPECT_LE(v.planned, v.exact + kBound);
        EXPECT_GE(v.conforming, v.exact - kBound);
      }
    }
  }
  std::printf("  %d points, AREA within %.4f of the integration\n", checked, worst);
  EXPECT_GE(checked, 110);
}

// Open sky straight to the left of the map between two covered parts: the
// rim arc across it is the leftmost stretch of the region, so the trace
// starts on a stretch the outline runs along twice and must still come round
// both parts. The given scene first, then generated pairs of boxes beyond the
// point on either side of the map's left, planes at 0 and 1.5 m, both map
// types; the AREA value and the drawn map's region against the integration.
TEST(SkyTriangles, OpenSkyAtTheLeftOfTheMapKeepsBothParts) {
  struct Scene {
    std::vector<Box> boxes;
    double x, y, h;
  };
  std::vector<Scene> scenes = {
      {{{-12220.3, 1836.15, -2189.04, 11744.7, 26100}, {10114.1, -8006.59, 19034.5, -366.5, 20300}}, 32000, 0, 0}};
  std::uint32_t seed = 777;
  auto next = [&](double lo, double hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * ((seed >> 8) / 16777216.0);
  };
  for (int k = 0; k < 12; ++k) {
    // One box above the x axis and one below it, both west of the point;
    // the nearer edges leave a gap of open sky across due west.
    const double gapNorth = next(300, 4000), gapSouth = next(300, 4000);
    const double xa = next(-30000, -8000), xb = next(-30000, -8000);
    const Box north{xa, gapNorth, xa + next(3000, 12000), gapNorth + next(3000, 12000), next(5000, 40000)};
    const Box south{xb, -gapSouth - next(3000, 12000), xb + next(3000, 12000), -gapSouth, next(5000, 40000)};
    scenes.push_back({{north, south}, 0, 0, k % 2 ? 1.5 : 0.0});
  }
  double worst = 0;
  int n = 0;
  for (const Scene& c : scenes) {
    for (const int typ : {kTypeA, kTypeB}) {
      SCOPED_TRACE(::testing::Message() << "scene " << n << " type " << typ);
      const Values v = Compute(c.boxes, c.x, c.y, c.h, typ);
      ASSERT_GT(v.area, 0);
      worst = std::max(worst, std::fabs(v.area - v.exact));
      EXPECT_NEAR(v.area, v.exact, 0.01);
      if (v.triangles) {
        EXPECT_LE(v.planned, v.exact + kBound);
        EXPECT_GE(v.conforming, v.exact - kBound);
      }
      // The drawn map traces the same region (less the stretches it runs
      // along twice, which hold no area).
      TSkySettings s;
      const long double R = s.R(typ);
      TSkyWorkspace sw;
      ProjectSkyMap(sw, sky_test::Model(c.boxes), R, NorthRotation(s.kita), SetAcadPoint(c.x, c.y, 0), c.h);
      ASSERT_TRUE(TraceSkyRegion(sw));
      long double a = 0;
      for (const TLineEnt& e : sw.ws.AryShadoLine) a += e.st.x * e.ed.y - e.ed.x * e.st.y;
      const double drawn = 100 * (1 - static_cast<double>(std::fabs(a) / 2 / (M_PI * R * R)));
      EXPECT_NEAR(drawn, v.exact, 0.01);
    }
    ++n;
  }
  std::printf("  %d scenes, AREA within %.4f of the integration\n", n, worst);
}

}  // namespace
