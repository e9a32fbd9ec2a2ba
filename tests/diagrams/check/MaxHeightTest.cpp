// The greatest height that still complies: the search on its own (a test of
// heights with a known limit), and the regulation check's greatest height of
// boxes against the limit found by scanning heights with the shadow times
// computed independently (the boxes' shadows from the sun's formulas).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "BoxShadow.h"
#include "diagrams/check/Check.h"
#include "diagrams/check/MaxHeight.h"
#include "engine/Prism.h"

using namespace shado;
using namespace shado::diagrams;
using namespace shado::diagrams::testing;

namespace {

// ------------------------------------------------ the search on its own

TEST(MaxHeight, TheSearchBracketsAndHalvesToTheCentimetre) {
  const struct {
    const char* name;
    double limit, drawn, guess;
    bool found, unbounded;
    double height;
  } cases[] = {
      {"above the drawn height", 24013, 21000, 0, true, false, 24010},
      {"below the drawn height", 19257, 21000, 0, true, false, 19250},
      {"with a guess", 24013, 21000, 23000, true, false, 24010},
      {"on the grid", 24000, 21000, 0, true, false, 24000},
      {"below the lowest", 800, 21000, 0, false, false, 0},
      {"above the highest", 2e6, 21000, 0, true, true, 0},
  };
  for (const auto& c : cases) {
    std::vector<double> tried;
    TMaxHeightOptions o;
    o.drawn = c.drawn;
    if (c.guess > 0) o.estimate = [&] { return c.guess; };
    const TMaxHeightResult r = SearchMaxHeight(o, [&](double h) {
      tried.push_back(h);
      THeightVerdict v;
      v.pass = h <= c.limit;
      if (!v.pass) v.limitedBy = "limit";
      return v;
    });
    ASSERT_TRUE(r.computed) << c.name;
    EXPECT_EQ(r.found, c.found) << c.name;
    EXPECT_EQ(r.unbounded, c.unbounded) << c.name;
    EXPECT_EQ(r.steps, static_cast<int>(tried.size())) << c.name;
    if (c.found && !c.unbounded) {
      EXPECT_DOUBLE_EQ(r.height, c.height) << c.name;
      EXPECT_DOUBLE_EQ(r.above, c.height + 10) << c.name;
      EXPECT_EQ(r.limit.limitedBy, "limit") << c.name;
      EXPECT_LE(r.steps, 16) << c.name;
    }
    if (!c.found) {
      EXPECT_DOUBLE_EQ(r.above, 1000) << c.name;
    }
  }
  // A stop between two tests ends the search without a height.
  struct Stop : TProgress {
    mutable int asked = 0;
    bool IsCancelled() const override { return asked++ >= 3; }
  } stop;
  TMaxHeightOptions o;
  o.drawn = 21000;
  const TMaxHeightResult r = SearchMaxHeight(o, [](double h) { THeightVerdict v;
    v.pass = h <= 24000;
    return v;
  }, &stop);
  EXPECT_FALSE(r.computed);
  EXPECT_EQ(r.error, "cancelled");
}

TEST(MaxHeight, TheShapesOfBothModes) {
  // An L at 12 m with a 18 m tower on its corner.
  TLineList model;
  AddPrism(model,
           {SetAcadPoint(0, 0, 0), SetAcadPoint(16000, 0, 0), SetAcadPoint(16000, 16000, 0), SetAcadPoint(10000, 16000, 0),
            SetAcadPoint(10000, 6000, 0), SetAcadPoint(0, 6000, 0)},
           12000);
  AddPrism(model, {SetAcadPoint(12000, 0, 0), SetAcadPoint(16000, 0, 0), SetAcadPoint(16000, 4000, 0), SetAcadPoint(12000, 4000, 0)},
           18000);
  TOutlineWorkspace ows;
  TStudyShape scale, extrude;
  ASSERT_EQ(MakeStudyShape(TStudyMode::Scale, model, ows, scale), "");
  ASSERT_EQ(MakeStudyShape(TStudyMode::Extrude, model, ows, extrude), "");
  EXPECT_DOUBLE_EQ(scale.drawnHeight, 18000);
  EXPECT_DOUBLE_EQ(scale.Factor(27000), 1.5);
  auto tops = [](const TLineList& m) {
    std::vector<double> z;
    for (const TLineEnt& e : m)
      if (e.st.z == e.ed.z && e.st.z > 0) z.push_back(static_cast<double>(e.st.z));
    std::sort(z.begin(), z.end());
    z.erase(std::unique(z.begin(), z.end()), z.end());
    return z;
  };
  EXPECT_EQ(tops(scale.At(27000)), (std::vector<double>{18000, 27000}));  // the steps kept
  ASSERT_EQ(extrude.plan.size(), 1u);
  EXPECT_GE(extrude.plan[0].size(), 6u);  // the L (with the tower's corners on its sides): the tower lies inside it
  EXPECT_EQ(tops(extrude.At(20000)), (std::vector<double>{20000}));
  TStudyShape none;
  EXPECT_EQ(MakeStudyShape(TStudyMode::Scale, {}, ows, none), "no building");
  TStudyMode mode;
  EXPECT_TRUE(ParseStudyMode("extrude", mode));
  EXPECT_EQ(mode, TStudyMode::Extrude);
  EXPECT_FALSE(ParseStudyMode("stretch", mode));
}

// ------------------------------------------------ against the independent shadow time

// Boxes whose tops follow the studied height.
struct StudyBox {
  double x0, y0, x1, y1, top;  // top as drawn
};
struct Site {
  double x0, y0, x1, y1;
};

// The greatest height (to 1 mm) at which no point just beyond the 5 m line is
// shaded 4 h and none just beyond the 10 m line 2.5 h (60 s samples on the
// plane at 4 m), from the boxes' shadows point by point along the northern
// half of the lines. `scale`: every top times height / tallest; else all at
// the height.
double Brute(const std::vector<StudyBox>& boxes, bool scale, Site site, double lo, double hi) {
  double tallest = 0;
  for (const StudyBox& b : boxes) tallest = std::max(tallest, b.top);
  auto points = [&](double d) {
    std::vector<std::pair<double, double>> pts;
    const double cy = (site.y0 + site.y1) / 2;
    for (double x = site.x0; x <= site.x1; x += 20) pts.emplace_back(x, site.y1 + d);
    for (double y = cy; y <= site.y1; y += 20) {
      pts.emplace_back(site.x0 - d, y);
      pts.emplace_back(site.x1 + d, y);
    }
    for (double a = 0; a <= M_PI / 2; a += 20 / d) {
      pts.emplace_back(site.x1 + d * std::cos(a), site.y1 + d * std::sin(a));
      pts.emplace_back(site.x0 - d * std::cos(a), site.y1 + d * std::sin(a));
    }
    return pts;
  };
  const auto nearPts = points(5001), farPts = points(10001);
  auto passes = [&](double h) {
    std::vector<BoxSun> suns;
    for (const StudyBox& b : boxes) suns.emplace_back(b.x0, b.y0, b.x1, b.y1, scale ? b.top * h / tallest : h, 4000, 1);
    auto count = [&](double x, double y) {
      int n = 0;
      for (std::size_t k = 0; k < suns[0].rays.size(); ++k) {
        bool shaded = false;
        for (const BoxSun& s : suns) shaded = shaded || s.Shaded(s.rays[k], x, y);
        n += shaded;
      }
      return n;
    };
    for (auto [x, y] : nearPts)
      if (count(x, y) >= 240) return false;
    for (auto [x, y] : farPts)
      if (count(x, y) >= 150) return false;
    return true;
  };
  while (hi - lo > 1) {
    const double mid = (lo + hi) / 2;
    (passes(mid) ? lo : hi) = mid;
  }
  return lo;
}

TLineList Model(const std::vector<StudyBox>& boxes) {
  TLineList m;
  for (const StudyBox& b : boxes) {
    const TLineList one = Box(b.x0, b.y0, b.x1, b.y1, b.top);
    m.insert(m.end(), one.begin(), one.end());
  }
  return m;
}

TKiseiInputs Rule() {
  TKiseiInputs in;
  in.nearHours = 4;
  in.farHours = 2.5;
  in.planeHeight = 4000;
  in.stepSeconds = 60;
  in.meshCells = 2000;
  return in;
}

// The search's height passes the check of the building alone and a
// centimetre more fails it; the independent limit lies within a centimetre
// (and a cell's reach: the check looks at cell centres).
void ExpectLimit(const TKiseiInputs& in, TStudyMode mode, const TLineList& model, const TLineList& site,
                 double brute, const char* name, const char* line = "10m") {
  TMeshWorkspace ws;
  TOutlineWorkspace ows;
  const TKiseiMaxHeight r = KiseiMaxHeight(in, mode, model, site, Sun(), ws, ows);
  ASSERT_TRUE(r.search.computed) << name << ": " << r.search.error;
  ASSERT_TRUE(r.search.found) << name;
  EXPECT_NEAR(r.search.height, brute, 10 + 5) << name;
  EXPECT_DOUBLE_EQ(std::fmod(r.search.height, 10), 0) << name;
  EXPECT_EQ(r.search.limit.limitedBy, line) << name;
  EXPECT_GE(r.search.limit.overshoot, 0) << name;  // just above the limit: at it, or a step beyond
  EXPECT_LT(r.fullChecks, r.search.steps) << name;

  TStudyShape shape;
  ASSERT_EQ(MakeStudyShape(mode, model, ows, shape), "");
  const TKiseiResult at = CheckKisei(in, shape.At(r.search.height), site, Sun(), ws, ows);
  const TKiseiResult above = CheckKisei(in, shape.At(r.search.height + 10), site, Sun(), ws, ows);
  EXPECT_TRUE(at.pass) << name << ": " << at.verdict;
  EXPECT_FALSE(above.pass) << name << ": " << above.verdict;
  EXPECT_GT(std::string(line) == "10m" ? above.farCells : above.nearCells, 0) << name;
}

// A 20 m x 8 m box 3 m from the south side of a 30 m square site; the north
// side facing a 6 m road moves the lines 3 m and lets it rise.
TEST(MaxHeight, ABoxAgainstTheIndependentLimitAndARoad) {
  const std::vector<StudyBox> box = {{5000, 3000, 25000, 11000, 20000}};
  const TLineList site = Ring({{0, 0}, {30000, 0}, {30000, 30000}, {0, 30000}});
  const double plain = Brute(box, true, {0, 0, 30000, 30000}, 15000, 40000);
  const double relaxed = Brute(box, true, {0, 0, 30000, 33000}, 15000, 40000);
  ASSERT_GT(relaxed, plain + 500);
  ExpectLimit(Rule(), TStudyMode::Scale, Model(box), site, plain, "box");
  TKiseiInputs road = Rule();
  road.relax = {{2, 6000}};
  ExpectLimit(road, TStudyMode::Scale, Model(box), site, relaxed, "box by a road");
}

// An L at 12 m with a tower of 18 m on its south-east corner: scaled, the
// steps keep their proportion and the tower's shadow meets the 10 m line;
// extruded, the whole plan rises as one block, and its wide shadow meets the
// 5 m line far lower.
TEST(MaxHeight, AnLShapedBuildingInBothModes) {
  const std::vector<StudyBox> boxes = {
      {0, 0, 16000, 6000, 12000}, {10000, 6000, 16000, 16000, 12000}, {12000, 0, 16000, 4000, 18000}};
  TLineList model;
  AddPrism(model,
           {SetAcadPoint(0, 0, 0), SetAcadPoint(16000, 0, 0), SetAcadPoint(16000, 16000, 0), SetAcadPoint(10000, 16000, 0),
            SetAcadPoint(10000, 6000, 0), SetAcadPoint(0, 6000, 0)},
           12000);
  AddPrism(model, {SetAcadPoint(12000, 0, 0), SetAcadPoint(16000, 0, 0), SetAcadPoint(16000, 4000, 0), SetAcadPoint(12000, 4000, 0)},
           18000);
  const TLineList site = Ring({{-4000, -4000}, {22000, -4000}, {22000, 22000}, {-4000, 22000}});
  const Site plan{-4000, -4000, 22000, 22000};
  const double scaled = Brute(boxes, true, plan, 8000, 60000);
  const double extruded = Brute(boxes, false, plan, 8000, 60000);
  EXPECT_LT(extruded, scaled - 500);
  ExpectLimit(Rule(), TStudyMode::Scale, model, site, scaled, "L scaled");
  ExpectLimit(Rule(), TStudyMode::Extrude, model, site, extruded, "L extruded", "5m");
}

}  // namespace
