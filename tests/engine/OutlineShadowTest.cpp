// The shadow soup of a building and its extents over the day.
#include "engine/Outline.h"

#include "OutlineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace shado;
using namespace shado::outline_test;

TEST(BuildShadowSegments, FootprintsThenTriplesAndZeroRaysBelowThePlane) {
  TOutlineWorkspace ws;
  TLineList model = {L(P(0, 0, 10000), P(10, 0, 10000)), L(P(0, 0, 0), P(0, 0, 4000))};
  ASSERT_TRUE(BuildShadowSegments(ws, model, kHalfPi, 0.5, 4000));
  const TLineList& s = ws.AryShadoLine;
  ASSERT_EQ(s.size(), 8u);
  EXPECT_EQ(s[0].st.z, 0.0L);  // footprint
  EXPECT_EQ(s[0].ed.x, 10.0L);
  EXPECT_EQ(s[2].st.y, 3000.0L);  // shadow of the top edge, 6000 * 0.5 up the drawing
  EXPECT_EQ(s[2].ed.x, 10.0L);
  EXPECT_EQ(s[3].st.y, 3000.0L);  // ray back to the footprint
  EXPECT_EQ(s[3].ed.y, 0.0L);
  // The second edge is not above the plane: its rays have length zero.
  EXPECT_EQ(Distance2D(s[6].st, s[6].ed), 0.0L);
  EXPECT_EQ(Distance2D(s[7].st, s[7].ed), 0.0L);
}

TEST(BuildShadowSegments, StopsWhenCancelled) {
  TOutlineWorkspace ws;
  TLineList model;
  AddBoxTop(model, 0, 0, 10, 10, 10000);
  RecordingProgress pr;
  pr.cancelled = true;
  EXPECT_FALSE(BuildShadowSegments(ws, model, kHalfPi, 1, 0, &pr));
  EXPECT_TRUE(ws.AryShadoLine.empty());
  EXPECT_TRUE(ShadowOutlines(ws, model, kHalfPi, 1, 0, nullptr, &pr).cancelled);
}

TEST(GetShadoHani, CoversBuildingAndDayShadows) {
  TLineList model;
  AddBoxTop(model, 0, 0, 10000, 10000, 10000);
  const TSunSettings sun = MakeSunSettings();
  double x0 = 1, y0 = 1, x1 = 1, y1 = 1;
  EXPECT_FALSE(GetShadoHani({}, sun, x0, y0, x1, y1));
  EXPECT_EQ(x0, 1.0);
  ASSERT_TRUE(GetShadoHani(model, sun, x0, y0, x1, y1));
  // Winter solstice, 36 deg: the 8:00 and 16:00 shadows reach 6 m * 7.2202 at 53.33 deg from north.
  const double reach = 6000 * 7.2202;
  const double sideways = reach * std::sin(53.33 / 57.29577951308232);
  EXPECT_NEAR(x0, -sideways, 20);
  EXPECT_NEAR(x1, 10000 + sideways, 20);
  EXPECT_EQ(y0, 0.0);
  EXPECT_GT(y1, 10000 + reach * std::cos(53.33 / 57.29577951308232) - 20);
}

TEST(RoundAway, HalvesAwayFromZero) {
  struct R { long double x; int r; };
  for (const R& c : {R{2.5L, 3}, R{-2.5L, -3}, R{2.4999L, 2}, R{-0.4L, 0}, R{0.0L, 0}})
    EXPECT_EQ(RoundAway(c.x), c.r) << static_cast<double>(c.x);
}
