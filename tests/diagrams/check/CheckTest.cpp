// The shadow-regulation check: its verdict and figures against shadow times
// computed independently point by point, its steadiness over the evaluation
// steps, and the relaxation of the deemed boundary by a road.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "diagrams/check/Check.h"
#include "diagrams/mesh/Sampling.h"
#include "engine/Prism.h"
#include "BoxShadow.h"

using namespace shado;
using namespace shado::diagrams;
using namespace shado::diagrams::testing;

namespace {

// Distance from a point to a filled rectangle.
double ToRect(double x, double y, double x0, double y0, double x1, double y1) {
  const double dx = std::max({x0 - x, 0.0, x - x1}), dy = std::max({y0 - y, 0.0, y - y1});
  return std::hypot(dx, dy);
}

// What a scan of the ground (the window x0..x1, y0..y1, every `spacing`)
// finds beyond `line` around a rectangular site: the farthest point shaded at
// least `samples` (-1 when none) and the most samples of a point beyond it.
struct Scan {
  double farthest = -1;
  int most = 0;
};
struct Rect {
  double x0, y0, x1, y1;
};
Scan ScanBeyond(const BoxSun& b, Rect site, double line, int samples, Rect window, double spacing = 250) {
  Scan out;
  for (double y = window.y0; y <= window.y1; y += spacing)
    for (double x = window.x0; x <= window.x1; x += spacing) {
      const double d = ToRect(x, y, site.x0, site.y0, site.x1, site.y1) - line;
      if (d <= 0) continue;
      const int n = b.Count(x, y);
      out.most = std::max(out.most, n);
      if (n >= samples) out.farthest = std::max(out.farthest, d);
    }
  return out;
}

TKiseiInputs Rule(double nearH, double farH, double plane, int step, int cells) {
  TKiseiInputs in;
  in.nearHours = nearH;
  in.farHours = farH;
  in.planeHeight = plane;
  in.stepSeconds = step;
  in.meshCells = cells;
  return in;
}

bool InPolygon(const std::vector<TAcadPoint>& poly, double x, double y) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const double xi = static_cast<double>(poly[i].x), yi = static_cast<double>(poly[i].y);
    const double xj = static_cast<double>(poly[j].x), yj = static_cast<double>(poly[j].y);
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

// A 20 m x 8 m box, 3 m from the south side of its site.
TLineList Building(double top) { return Box(5000, 3000, 25000, 11000, top); }
BoxSun Oracle(double top, double stepMinutes = 1) { return BoxSun(5000, 3000, 25000, 11000, top, 4000, stepMinutes); }

const Rect kSquare{0, 0, 30000, 30000};

// A square site of 30 m: beyond its 10 m line the shadow of 2.5 hours is
// reached between 21 m and 24 m of height (at the north-east and north-west).
TEST(Kisei, BeyondTheTenMetreLineTheVerdictTurnsBetweenTwoHeights) {
  const TLineList site = Ring({{0, 0}, {30000, 0}, {30000, 30000}, {0, 30000}});
  TMeshWorkspace ws;
  TOutlineWorkspace ows;
  const double spacing = 250;

  // 18 m: complies; no point beyond either line is shaded that long.
  {
    const TKiseiResult r = CheckKisei(Rule(4, 2.5, 4000, 60, 480), Building(18000), site, Sun(), ws, ows);
    ASSERT_TRUE(r.computed) << r.error;
    EXPECT_TRUE(r.pass) << r.verdict;
    EXPECT_FALSE(r.marginal);
    EXPECT_TRUE(r.regions.empty());
    // (the long shadows of a box lie north of it, within a box's length east and west)
    const Scan far = ScanBeyond(Oracle(18000), kSquare, 10000, 150, {-25000, 25000, 55000, 50000}, spacing);
    const Scan near = ScanBeyond(Oracle(18000), kSquare, 5000, 240, {-25000, 15000, 55000, 50000}, spacing);
    EXPECT_EQ(far.farthest, -1);
    EXPECT_EQ(near.farthest, -1);
    EXPECT_NEAR(r.maxFarHours, far.most / 60.0, 2 / 60.0);
    EXPECT_EQ(r.verdict.rfind("日影規制 適合", 0), 0u) << r.verdict;
  }
  // 27 m: fails beyond the 10 m line, as far as the independent scan finds.
  {
    const TKiseiResult r = CheckKisei(Rule(4, 2.5, 4000, 60, 480), Building(27000), site, Sun(), ws, ows);
    ASSERT_TRUE(r.computed) << r.error;
    EXPECT_FALSE(r.pass);
    EXPECT_EQ(r.farthestLine, 10000);
    EXPECT_EQ(r.nearCells, 0);
    EXPECT_GT(r.farCells, 0);
    const Scan far = ScanBeyond(Oracle(27000), kSquare, 10000, 150, {-25000, 25000, 55000, 50000}, spacing);
    ASSERT_GT(far.farthest, 0);
    EXPECT_NEAR(r.farthestBeyond, far.farthest, r.mesh.m + spacing * std::sqrt(2.0));
    // The largest overshoot: what the scan finds, and the independent time of that cell's centre.
    const BoxSun oracle = Oracle(27000);
    EXPECT_NEAR(r.overshootHours, (far.most - 150) / 60.0, 1 / 60.0 + 1e-9);
    EXPECT_NEAR(r.overshootHours,
                (oracle.Count(static_cast<double>(r.overshootPoint.x), static_cast<double>(r.overshootPoint.y)) - 150) / 60.0,
                1e-9);
    EXPECT_GE(oracle.Count(static_cast<double>(r.farthestPoint.x), static_cast<double>(r.farthestPoint.y)), 149);
    // Every violating cell lies inside a traced region; the farthest one too.
    ASSERT_FALSE(r.regions.empty());
    bool inside = false;
    for (const auto& region : r.regions)
      inside = inside || InPolygon(region, static_cast<double>(r.farthestPoint.x), static_cast<double>(r.farthestPoint.y));
    EXPECT_TRUE(inside);
    EXPECT_NE(r.verdict.find("不適合"), std::string::npos) << r.verdict;
    EXPECT_NE(r.verdict.find("10mライン"), std::string::npos) << r.verdict;
  }
}

// A verdict decided by more than a step is the same at 10, 30 and 60 s.
TEST(Kisei, TheVerdictHoldsAtEveryStep) {
  const TLineList site = Ring({{0, 0}, {30000, 0}, {30000, 30000}, {0, 30000}});
  TMeshWorkspace ws;
  TOutlineWorkspace ows;
  for (const auto& [top, pass] : {std::pair{15000.0, true}, std::pair{27000.0, false}}) {
    std::vector<double> farthest;
    for (int step : {10, 30, 60}) {
      const TKiseiResult r = CheckKisei(Rule(4, 2.5, 4000, step, 640), Building(top), site, Sun(), ws, ows);
      ASSERT_TRUE(r.computed) << r.error;
      EXPECT_EQ(r.pass, pass) << "height " << top << ", step " << step << ": " << r.verdict;
      EXPECT_FALSE(r.marginal) << "height " << top << ", step " << step;
      farthest.push_back(r.farthestBeyond);
    }
    // The farthest distance moves with the sampling by less than a metre.
    EXPECT_LT(*std::max_element(farthest.begin(), farthest.end()) - *std::min_element(farthest.begin(), farthest.end()),
              1000);
  }
}

// A site 24 m deep facing a 6 m road on its north side: the deemed boundary
// moves 3 m north, and the check passes where it failed by 1.25 m.
TEST(Kisei, ARoadOnTheNorthSideMovesTheLinesByHalfItsWidth) {
  const TLineList site = Ring({{-30000, 0}, {60000, 0}, {60000, 24000}, {-30000, 24000}});
  TMeshWorkspace ws;
  TOutlineWorkspace ows;
  const double spacing = 250;
  for (double top : {18000.0, 24000.0}) {
    TKiseiInputs in = Rule(4, 2.5, 4000, 60, 480);
    const TKiseiResult plain = CheckKisei(in, Building(top), site, Sun(), ws, ows);
    in.relax = {{2, 6000}};  // side 2: the north side (0 south, 1 east, 2 north, 3 west)
    const TKiseiResult relaxed = CheckKisei(in, Building(top), site, Sun(), ws, ows);
    ASSERT_TRUE(plain.computed && relaxed.computed);
    ASSERT_EQ(relaxed.deemed.size(), 4u);
    for (const TAcadPoint& p : relaxed.deemed) EXPECT_TRUE(p.y == 0 || std::fabs(static_cast<double>(p.y) - 27000) < 1e-6);

    const Scan s0 = ScanBeyond(Oracle(top), {-30000, 0, 60000, 24000}, 10000, 150, {-15000, 33000, 45000, 50000}, spacing);
    const Scan s1 = ScanBeyond(Oracle(top), {-30000, 0, 60000, 27000}, 10000, 150, {-15000, 36000, 45000, 50000}, spacing);
    EXPECT_FALSE(plain.pass);
    EXPECT_NEAR(plain.farthestBeyond, s0.farthest, plain.mesh.m + spacing);
    if (top == 18000) {
      EXPECT_NEAR(plain.farthestBeyond, 1250, plain.mesh.m + spacing);
      EXPECT_TRUE(relaxed.pass) << relaxed.verdict;
      EXPECT_EQ(s1.farthest, -1);
    } else {
      EXPECT_FALSE(relaxed.pass);
      EXPECT_NEAR(plain.farthestBeyond - relaxed.farthestBeyond, 3000, 1e-6);
      EXPECT_NEAR(relaxed.farthestBeyond, s1.farthest, relaxed.mesh.m + spacing);
    }
  }
}

TEST(Kisei, RelaxationDistances) {
  const struct {
    double width, move;
  } cases[] = {{0, 0}, {6000, 3000}, {10000, 5000}, {12000, 7000}, {30000, 25000}, {-1, 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(RelaxDistance(c.width), c.move) << c.width;
  EXPECT_EQ(kKiseiPairs.size(), 6u);
  EXPECT_EQ(KiseiPairText(1), "4h/2.5h");
  EXPECT_EQ(KiseiPairText(3), "2h/1.5h (寒冷地)");
}

// What cannot be checked says why; a building whose shadow never lasts as
// long as the far limit complies without a mesh.
TEST(Kisei, FailuresAndTheEmptyCase) {
  const TLineList site = Ring({{0, 0}, {30000, 0}, {30000, 30000}, {0, 30000}});
  TMeshWorkspace ws;
  TOutlineWorkspace ows;
  struct Case {
    const char* name;
    TKiseiInputs in;
    TLineList building, site;
    const char* error;  // nullptr: computed
  };
  TKiseiInputs badSide = Rule(4, 2.5, 4000, 60, 480);
  badSide.relax = {{4, 6000}};
  TKiseiInputs reversed = Rule(2, 3, 4000, 60, 480);
  TKiseiInputs window = Rule(4, 2.5, 4000, 60, 480);
  window.first = 7;
  const Case cases[] = {
      {"side out of range", badSide, Building(20000), site, "side 4 is not a side of the site (0 to 3)"},
      {"limits reversed", reversed, Building(20000), site, "the limit beyond 10 m must not exceed the one beyond 5 m"},
      {"window before 8", window, Building(20000), site, "the window must lie within 8 to 16 h"},
      {"no building", Rule(4, 2.5, 4000, 60, 480), {}, site, "no building"},
      {"two segments", Rule(4, 2.5, 4000, 60, 480), Building(20000), Ring({{0, 0}, {1000, 0}}), "the site outline could not be traced"},
  };
  for (const Case& c : cases) {
    const TKiseiResult r = CheckKisei(c.in, c.building, c.site, Sun(), ws, ows);
    EXPECT_FALSE(r.computed) << c.name;
    EXPECT_EQ(r.error, c.error) << c.name;
  }
  // Below the plane: no shadow at all.
  const TKiseiResult low = CheckKisei(Rule(4, 2.5, 4000, 60, 480), Building(3000), site, Sun(), ws, ows);
  ASSERT_TRUE(low.computed) << low.error;
  EXPECT_TRUE(low.pass);
  EXPECT_EQ(low.violatingCells, 0);
}

// Cold regions: the 9-15 h window and the 1.5 m plane are honoured (a
// shorter window gives less shadow time).
TEST(Kisei, TheWindowOfColdRegions) {
  const TLineList site = Ring({{0, 0}, {30000, 0}, {30000, 30000}, {0, 30000}});
  TMeshWorkspace ws;
  TOutlineWorkspace ows;
  TKiseiInputs in = Rule(4, 2.5, 4000, 60, 480);
  const TKiseiResult day = CheckKisei(in, Building(27000), site, Sun(), ws, ows);
  in.first = 9;
  in.last = 15;
  const TKiseiResult cold = CheckKisei(in, Building(27000), site, Sun(), ws, ows);
  ASSERT_TRUE(day.computed && cold.computed);
  EXPECT_LT(cold.maxFarHours, day.maxFarHours);
  EXPECT_LE(cold.maxFarHours, 6.0);
}

}  // namespace
