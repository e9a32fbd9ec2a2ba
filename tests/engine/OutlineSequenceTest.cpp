// The outline sequence over a soup and over a building's shadow.
#include "engine/Outline.h"

#include "OutlineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace shado;
using namespace shado::outline_test;

TEST(OutlineSequence, RectangleAtNoonIsOneClosedPolygon) {
  // 4 edges at 10 m, measurement plane at 4 m, equinox noon with north up.
  TSunInput texts;
  texts.Season = 1;
  const TSunSettings sun = MakeSunSettings(texts);
  double az, ratio;
  ASSERT_TRUE(GetTaiyouIti(sun, 12, az, ratio));
  TLineList model;
  AddBoxTop(model, 0, 0, 20000, 10000, 10000);
  TOutlineWorkspace ws;
  std::vector<TLineList> polys;
  const TOutlineResult r = ShadowOutlines(ws, model, ShadowAngle(sun, az), ratio, sun.GB_takasa,
                                          [&](const TOutlineWorkspace& w) { polys.push_back(w.AryShadoLine); });
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_EQ(r.polygons, 1);
  EXPECT_FALSE(r.cancelled);
  const TLineList& poly = polys[0];
  ExpectClosedChain(poly);
  const double len = 6000 * ratio;
  EXPECT_NEAR(static_cast<double>(SignedArea(poly)), 20000 * (10000 + len), 1e-3);
  // Every vertex is a footprint corner or a shadow corner, on the union's boundary:
  // the interior footprint side y = 10000 is gone.
  for (const auto& s : poly) {
    const double x = static_cast<double>(s.st.x), y = static_cast<double>(s.st.y);
    const bool onSide = std::fabs(x) < 1e-6 || std::fabs(x - 20000) < 1e-6;
    const bool onEnd = std::fabs(y) < 1e-6 || std::fabs(y - 10000 - len) < 1e-6;
    EXPECT_TRUE(onSide || onEnd) << x << "," << y;
    if (!onSide) {
      EXPECT_FALSE(std::fabs(s.st.y - s.ed.y) < 1e-6 && std::fabs(y - 10000) < 1e-6);
    }
  }
}

TEST(OutlineSequence, SeparateShadowsInLowestLeftOrder) {
  TLineList model;
  AddBoxTop(model, 50000, 0, 60000, 10000, 10000);  // listed first, but lies to the right
  AddBoxTop(model, 0, 5000, 10000, 15000, 10000);
  TOutlineWorkspace ws;
  std::vector<TLineList> polys;
  ShadowOutlines(ws, model, kHalfPi, 1.0, 4000,
                 [&](const TOutlineWorkspace& w) { polys.push_back(w.AryShadoLine); });
  ASSERT_EQ(polys.size(), 2u);
  for (const auto& p : polys) {
    ExpectClosedChain(p);
    EXPECT_NEAR(static_cast<double>(SignedArea(p)), 10000.0 * 16000.0, 1e-3);
  }
  EXPECT_LT(polys[0].front().st.x, 1.0L);
  EXPECT_GT(polys[1].front().st.x, 49999.0L);
}

TEST(OutlineSequence, EmptySoupGivesNothing) {
  TOutlineWorkspace ws;
  TOutlineResult r;
  EXPECT_TRUE(Outlines(ws, &r).empty());
  EXPECT_TRUE(r.traceFailed);
  EXPECT_EQ(r.rinkakuLeft, 0u);
}
