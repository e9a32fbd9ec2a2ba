/*
 * Tests the point and angle helpers of the geometry module through tables of cases: the angle from
 * one point to another, polar offsets, line intersection, text-to-point parsing, tolerance
 * comparisons, the choice of the farthest pair, collinearity, bulge-to-arc conversion and
 * component-wise vector arithmetic. Each test builds its points with the local P helper, calls one
 * function and compares the result. Where the function should produce a constant bit for bit, the
 * test uses exact equality; elsewhere it uses a tolerance. The locale test switches the process
 * locale and puts the old one back before its first assertion, so a failure cannot leave later
 * tests running under the changed locale.
 */
#include "geometry/Geometry.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>

using namespace shado;

namespace {
// Lets the cases write plane points as P(x, y), with z defaulting to 0.
TAcadPoint P(long double x, long double y, long double z = 0) { return SetAcadPoint(x, y, z); }
}  // namespace

TEST(Angle2D, AxisLimitsAndQuadrants) {
  struct Case {
    TAcadPoint a, b;
    long double expected;
  };
  // The rows cover equal points, the near-axis bands named in the row comments, and one row per
  // quadrant around (5,5). For example, (4,6) seen from (5,5) has dx = -1 and dy = 1, so the
  // expected angle is 3π/4.
  const Case cases[] = {
      {P(0, 0), P(0, 0), kThreeHalfPi},              // equal points: straight down
      {P(0, 0), P(0.000005L, 1), kHalfPi},           // |dx| < 1e-5: vertical
      {P(0, 0), P(0.000005L, -1), kThreeHalfPi},
      {P(0, 0), P(-1, 0.000001L), kPi},              // |dy| < 1e-5: horizontal
      {P(0, 0), P(1, -0.000001L), 0},
      {P(5, 5), P(6, 6), kPi / 4},
      {P(5, 5), P(4, 6), 3 * kPi / 4},
      {P(5, 5), P(4, 4), 5 * kPi / 4},
      {P(5, 5), P(6, 4), 7 * kPi / 4},
  };
  for (const auto& c : cases) {
    const long double a = Angle2D(c.a, c.b);
    // The comparison is made in double, so 1e-15 allows only double rounding at these magnitudes.
    // The streamed coordinates show which row failed.
    EXPECT_NEAR(static_cast<double>(a), static_cast<double>(c.expected), 1e-15)
        << c.b.x << "," << c.b.y;
    // Every result must fall in the half-open range [0, 2π).
    EXPECT_GE(a, 0.0L);
    EXPECT_LT(a, kTwoPi);
  }
  // The axis results are the exact constants PolarPoint recognises.
  EXPECT_EQ(Angle2D(P(0, 0), P(0, 3)), kHalfPi);
  // Exact equality, not EXPECT_NEAR: PolarPoint compares the angle against these constants, so an
  // almost-equal value would send it down the cos/sin path.
  EXPECT_EQ(Angle2D(P(0, 0), P(-3, 0)), kPi);
}

TEST(Angle2D, NeverReachesTwoPiJustBelowTheAxis) {
  // A dy of -1.1e-5 lies just outside the horizontal band, so this case takes the general
  // computation. The true angle is about 2π − 1.1e-11, which must stay below 2π rather than round
  // up to it.
  const long double a = Angle2D(P(0, 0), P(1e6L, -1.1e-5L));
  EXPECT_LT(a, kTwoPi);
  EXPECT_GT(a, kTwoPi - 1e-9L);
}

TEST(PolarPoint, AxisAnglesAreExact) {
  const TAcadPoint base = P(0.1L, 0.7L, 3);
  const TAcadPoint up = PolarPoint(base, kHalfPi, 2.5L);
  // Compares the first 10 bytes of the two x values' storage, so a change in even the lowest bits
  // fails. The cos of the long double nearest π/2 is not exactly zero, so only a special case for
  // the axis angle keeps x unchanged.
  EXPECT_EQ(std::memcmp(&up.x, &base.x, 10), 0);  // x bit for bit
  EXPECT_EQ(up.y, base.y + 2.5L);
  EXPECT_EQ(up.z, 3.0L);
  // Each of the four axis constants is checked, with an exact add or subtract along one
  // coordinate.
  EXPECT_EQ(PolarPoint(base, 0.0L, 2).x, base.x + 2);
  EXPECT_EQ(PolarPoint(base, kPi, 2).x, base.x - 2);
  EXPECT_EQ(PolarPoint(base, kThreeHalfPi, 2).y, base.y - 2);
  EXPECT_EQ(PolarPoint(base, kThreeHalfPi, 2).x, base.x);
  // Negative distance moves backwards; other angles go through cos/sin.
  const TAcadPoint back = PolarPoint(P(0, 0), kPi / 4, -std::sqrt(2.0L));
  // Moving √2 backwards along 45° lands at (−1, −1).
  EXPECT_NEAR(static_cast<double>(back.x), -1.0, 1e-15);
  EXPECT_NEAR(static_cast<double>(back.y), -1.0, 1e-15);
}

TEST(Intersect2D, SegmentsOnlyExcludesStartPointsButNotEndPoints) {
  struct Case {
    TAcadPoint a, b, c, d;
    bool segmentsOnly;
    bool found;
    long double x, y;
  };
  // With segmentsOnly, a hit at either segment's start point does not count, while a hit at an end
  // point does. With segmentsOnly false the lines are infinite, which is why the (100, 0) hit
  // appears there. Parallel and coincident lines both report no intersection.
  const Case cases[] = {
      {P(0, 0), P(10, 0), P(0, 0), P(0, 10), true, false, 0, 0},       // both start points
      {P(-10, 0), P(0, 0), P(0, -10), P(0, 0), true, true, 0, 0},      // both end points
      {P(0, 0), P(10, 0), P(5, -5), P(5, 5), true, true, 5, 0},         // plain crossing
      {P(0, 0), P(10, 0), P(5, 0), P(5, 5), true, false, 0, 0},         // touches at c (start)
      {P(0, 0), P(10, 0), P(5, 5), P(5, 0), true, true, 5, 0},          // touches at d (end)
      {P(0, 0), P(1, 0), P(100, -1), P(100, 1), true, false, 0, 0},     // beyond the segment
      {P(0, 0), P(1, 0), P(100, -1), P(100, 1), false, true, 100, 0},   // infinite lines
      {P(0, 0), P(10, 0), P(0, 1), P(10, 1), false, false, 0, 0},       // parallel
      {P(0, 0), P(10, 0), P(2, 0), P(5, 0), false, false, 0, 0},        // coincident
  };
  for (const auto& c : cases) {
    // The point is pre-filled with -7 so that a miss can be seen to leave it untouched.
    TAcadPoint p = P(-7, -7, -7);
    EXPECT_EQ(Intersect2D(c.a, c.b, c.c, c.d, c.segmentsOnly, p), c.found);
    if (c.found) {
      EXPECT_NEAR(static_cast<double>(p.x), static_cast<double>(c.x), 1e-12);
      EXPECT_NEAR(static_cast<double>(p.y), static_cast<double>(c.y), 1e-12);
      // The z of the result comes from the first segment's start point.
      EXPECT_EQ(p.z, c.a.z);
    } else {
      EXPECT_EQ(p.x, -7.0L);  // left unchanged
    }
  }
}

TEST(StrToAcadPoint, Forms) {
  struct Case {
    const char* text;
    bool ok;
    long double x, y, z;
  };
  // On failure every field that was not parsed reads 0. Fields parsed before the bad token keep
  // their values, as in "7,abc", where x is 7. A fourth component rejects the point, with x and y
  // kept and z still 0. An infinite value is refused. Surrounding quotes, blanks, signs and
  // exponents are accepted.
  const Case cases[] = {
      {"12.5,30", true, 12.5L, 30, 0},
      {"\"1,2,3\"", true, 1, 2, 3},
      {"-1.5e3, 2 ,+4", true, -1500, 2, 4},
      {"abc", false, 0, 0, 0},
      {",1,2", false, 0, 0, 0},
      {"7", false, 0, 0, 0},          // no comma
      {"7,abc", false, 7, 0, 0},      // x kept
      {"7,8,z", false, 7, 8, 0},      // x and y kept
      {"7,8,9,10", false, 7, 8, 0},
      {"1,inf", false, 1, 0, 0},
      {"", false, 0, 0, 0},
      {"\"", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // The 9s show that every call writes all three fields, including the calls that fail.
    TAcadPoint p = P(9, 9, 9);
    EXPECT_EQ(StrToAcadPoint(c.text, p), c.ok) << c.text;
    EXPECT_EQ(p.x, c.x) << c.text;
    EXPECT_EQ(p.y, c.y) << c.text;
    EXPECT_EQ(p.z, c.z) << c.text;
  }
}

// Under a comma-decimal locale, locale-dependent parsing would stop "12.25" at the dot. This test
// requires the result not to change.
TEST(StrToAcadPoint, IgnoresTheProcessLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  // setlocale's returned string may be overwritten by the next call, so it is copied before the
  // locale is switched.
  const std::string saved = old ? old : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
    GTEST_SKIP() << "no comma-decimal locale installed";
  TAcadPoint p;
  const bool ok = StrToAcadPoint("12.25,3.5", p);
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_TRUE(ok);
  EXPECT_EQ(p.x, 12.25L);
  EXPECT_EQ(p.y, 3.5L);
}

TEST(SamePoint, SquareBoxWithStrictEdges) {
  // The offset (9e-6, 9e-6) lies about 1.27e-5 from the origin, yet it still matches: each axis is
  // compared on its own with a strict less-than, so a square box is being tested.
  EXPECT_TRUE(SamePoint2D(P(0, 0), P(0.000009L, 0.000009L), kPointTol));  // corner of the box, outside a circle
  EXPECT_FALSE(SamePoint2D(P(0, 0), P(kPointTol, 0), kPointTol));         // exactly the tolerance
  EXPECT_FALSE(SamePoint2D(P(0, 0), P(0, -static_cast<long double>(kPointTol)), kPointTol));
  EXPECT_TRUE(SamePoint2D(P(0, 0, 0), P(0, 0, 5), kPointTol));  // plan only
  EXPECT_FALSE(SamePoint3D(P(0, 0, 0), P(0, 0, 5), kPointTol));
  // The 3D form applies the same per-axis box to z as well.
  EXPECT_TRUE(SamePoint3D(P(1, 1, 1), P(1.000009L, 1, 0.999991L), kPointTol));
}

TEST(FarthestPair, PicksFirstStrictMaximumAndLeavesEqualPointsAlone) {
  TAcadPoint p = P(-1, -1), q = P(-2, -2);
  // All four points are equal, so no pair has a strictly greater distance. The outputs therefore
  // keep their -1 and -2.
  FarthestPair(P(3, 3), P(3, 3), P(3, 3), P(3, 3), p, q);
  EXPECT_EQ(p.x, -1.0L);
  EXPECT_EQ(q.x, -2.0L);

  // (c, d) is the farthest pair.
  FarthestPair(P(2, 0), P(0, 0), P(5, 0), P(-4, 0), p, q);
  // The plan distances are 2, 3, 6, 5, 4 and 9 for ab, ac, ad, bc, bd and cd. The unique maximum,
  // 9, belongs to (c, d).
  EXPECT_EQ(p.x, 5.0L);
  EXPECT_EQ(q.x, -4.0L);
  // (a, b) and (b, c) tie: the earlier pair is kept.
  FarthestPair(P(0, 0), P(10, 0), P(0, 0, 1), P(5, 0), p, q);
  // Distance is measured in plan. In 3D, (b, c) would be longer because c has z = 1. Here p.z
  // stays 0, which shows that the earlier pair (a, b) is kept.
  EXPECT_EQ(p.z, 0.0L);
  EXPECT_EQ(q.x, 10.0L);

  // Outputs aliasing inputs: the union of two collinear pieces.
  TAcadPoint cst = P(0, 0), ced = P(4, 0), ost = P(3, 0), oed = P(9, 0);
  // ost and oed are both inputs and outputs. The farthest pair of [0,4] and [3,9] is (cst, oed),
  // so the outputs become 0 and 9.
  FarthestPair(cst, ced, ost, oed, ost, oed);
  EXPECT_EQ(ost.x, 0.0L);
  EXPECT_EQ(oed.x, 9.0L);
}

TEST(Collinear2DAndOnSegment2D, Tolerances) {
  // Points 0.009 off the line through the first two are accepted and 0.011 is rejected, so the
  // tolerance lies between those values. OnSegment2D includes the end points and rejects points
  // beyond the segment or off the line.
  EXPECT_TRUE(Collinear2D(P(0, 0), P(10, 0), P(20, 0.009L), P(-5, -0.009L)));
  EXPECT_FALSE(Collinear2D(P(0, 0), P(10, 0), P(20, 0.011L), P(5, 0)));
  EXPECT_FALSE(Collinear2D(P(0, 0), P(10, 0), P(5, 0), P(5, 1)));
  EXPECT_TRUE(OnSegment2D(P(5, 0), P(0, 0), P(10, 0)));
  EXPECT_TRUE(OnSegment2D(P(0, 0), P(0, 0), P(10, 0)));
  EXPECT_FALSE(OnSegment2D(P(11, 0), P(0, 0), P(10, 0)));
  EXPECT_FALSE(OnSegment2D(P(5, 0.1L), P(0, 0), P(10, 0)));
}

TEST(BulgeToArc, HalfCirclesBothWays) {
  TAcadPoint c;
  double r = 0;
  long double s = 0, e = 0;
  // Bulge 1: a counter-clockwise half circle from (0,0) to (10,0) bulging below.
  BulgeToArc(P(0, 0, 2), P(10, 0, 2), 1.0, c, r, s, e);
  EXPECT_NEAR(static_cast<double>(c.x), 5.0, 1e-12);
  EXPECT_NEAR(static_cast<double>(c.y), 0.0, 1e-12);
  EXPECT_EQ(c.z, 2.0L);
  EXPECT_DOUBLE_EQ(r, 5.0);
  EXPECT_EQ(s, kPi);
  EXPECT_EQ(e, 0.0L);
  // Negative bulge: same center, start and end swapped so the arc still runs counter-clockwise.
  BulgeToArc(P(0, 0), P(10, 0), -1.0, c, r, s, e);
  // With a negative bulge the center and radius are the same, but the start and end angles trade
  // places.
  EXPECT_NEAR(static_cast<double>(c.x), 5.0, 1e-12);
  EXPECT_DOUBLE_EQ(r, 5.0);
  EXPECT_EQ(s, 0.0L);
  EXPECT_EQ(e, kPi);
  // A quarter arc (bulge tan 22.5deg) from (10,0) to (0,10) around the origin.
  BulgeToArc(P(10, 0), P(0, 10), std::tan(M_PI / 8), c, r, s, e);
  EXPECT_NEAR(static_cast<double>(c.x), 0.0, 1e-9);
  EXPECT_NEAR(static_cast<double>(c.y), 0.0, 1e-9);
  EXPECT_NEAR(r, 10.0, 1e-9);
  EXPECT_NEAR(static_cast<double>(s), 0.0, 1e-9);
  EXPECT_NEAR(static_cast<double>(e), M_PI / 2, 1e-9);
}

TEST(VectorHelpers, ComponentWise) {
  const TAcadPoint a = P(1, 2, 3), b = P(4, -5, 6);
  // MulVector multiplies componentwise, and ScaleVector multiplies each component by one number.
  const TAcadPoint sum = AddVector(a, b), diff = SubVector(a, b), mul = MulVector(a, b),
                   sc = ScaleVector(a, -2);
  EXPECT_EQ(sum.x, 5.0L); EXPECT_EQ(sum.y, -3.0L); EXPECT_EQ(sum.z, 9.0L);
  EXPECT_EQ(diff.x, -3.0L); EXPECT_EQ(diff.y, 7.0L); EXPECT_EQ(diff.z, -3.0L);
  EXPECT_EQ(mul.x, 4.0L); EXPECT_EQ(mul.y, -10.0L); EXPECT_EQ(mul.z, 18.0L);
  EXPECT_EQ(sc.x, -2.0L); EXPECT_EQ(sc.y, -4.0L); EXPECT_EQ(sc.z, -6.0L);
  // Rotating the axes by 90 degrees: (1,2) seen from axes turned to +y is (2,-1).
  const TAcadPoint r = RotateToAxes(a, kHalfPi);
  // RotateToAxes expresses the point in axes turned by the angle, so (1,2) becomes (2,−1). z is
  // left untouched.
  EXPECT_NEAR(static_cast<double>(r.x), 2.0, 1e-15);
  EXPECT_NEAR(static_cast<double>(r.y), -1.0, 1e-15);
  EXPECT_EQ(r.z, 3.0L);
}
