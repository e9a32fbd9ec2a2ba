/*
 * Checks sun positions for the fixed seasons and the settings built from a TSunInput. Settings go
 * through MakeSunSettings. GetTaiyouIti then gives an azimuth in radians, zero at noon and
 * negative in the morning, plus a ratio: shadow length per unit of height. ShadowAngle and
 * ShadowOfPoint turn these into a point's shadow on a plane.
 */
#include "engine/Sun.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace shado;

namespace {
constexpr double kDeg = 57.29577951308232;

// Only the season and north are set. Latitude keeps its TSunInput default, which the equinox-noon
// case shows is 36 degrees.
TSunSettings Settings(int season, double north = 90.0) {
  TSunInput t;
  t.Season = season;
  t.North = north;
  return MakeSunSettings(t);
}
}  // namespace

TEST(GetTaiyouIti, KnownSunPositionsAt36Degrees) {
  struct Case {
    int season;
    double t;
    bool ok;
    double azimuthDeg, azimuthTol, ratio, ratioTol;
  };
  // A time outside 8..16 makes the call fail and writes azimuth 0 and ratio 1 over the 99s. At
  // equinox noon the sun stands 54 degrees high, so the ratio is cot 54, which is tan 36.
  const Case cases[] = {
      {0, 8.0, true, -53.33, 0.005, 7.2202, 0.00005},
      {0, 16.0, true, 53.33, 0.005, 7.2202, 0.00005},
      {1, 12.0, true, 0.0, 1e-12, std::tan(36 / kDeg), 1e-12},
      {0, 7.99, false, 0.0, 0, 1.0, 0},
      {0, 16.01, false, 0.0, 0, 1.0, 0},
  };
  for (const auto& c : cases) {
    const TSunSettings sun = Settings(c.season);
    double az = 99, ratio = 99;
    EXPECT_EQ(GetTaiyouIti(sun, c.t, az, ratio), c.ok) << c.t;
    EXPECT_NEAR(az * kDeg, c.azimuthDeg, c.azimuthTol) << c.t;
    EXPECT_NEAR(ratio, c.ratio, c.ratioTol) << c.t;
  }
}

TEST(GetTaiyouIti, MorningAndAfternoonAreMirrorImages) {
  const TSunSettings sun = Settings(2);
  for (double dt : {0.5, 1.75, 3.0, 4.0}) {
    double a1, r1, a2, r2;
    ASSERT_TRUE(GetTaiyouIti(sun, 12 - dt, a1, r1));
    ASSERT_TRUE(GetTaiyouIti(sun, 12 + dt, a2, r2));
    EXPECT_NEAR(a1, -a2, 1e-12);
    EXPECT_NEAR(r1, r2, 1e-12);
    EXPECT_LT(a1, 0);  // morning sun in the east
  }
}

TEST(SunConstants, TrueNorthAndShadowDirection) {
  // KitaKaku is 90 minus north, in radians. For example, north -30 gives 120 degrees, which is
  // 2π/3.
  EXPECT_NEAR(Settings(0, -30).KitaKaku, 2 * M_PI / 3, 1e-12);
  EXPECT_NEAR(Settings(0, 90.0).KitaKaku, 0.0, 1e-12);
  EXPECT_NEAR(Settings(0, 0).KitaKaku, M_PI / 2, 1e-12);

  // Noon shadow falls toward north: up the drawing for north 90, toward +x for north 0.
  for (auto [north, expected] : {std::pair{90.0, M_PI / 2}, std::pair{0.0, 0.0}}) {
    const TSunSettings sun = Settings(0, north);
    double az, ratio;
    ASSERT_TRUE(GetTaiyouIti(sun, 12, az, ratio));
    const long double dir = ShadowAngle(sun, az);
    // A point 1000 high with ratio 1 over plane 0 casts a shadow 1000 long in the shadow
    // direction.
    const TAcadPoint s = ShadowOfPoint(SetAcadPoint(0, 0, 1000), dir, 1.0, 0);
    EXPECT_NEAR(static_cast<double>(s.x), 1000 * std::cos(expected), 1e-6) << north;
    EXPECT_NEAR(static_cast<double>(s.y), 1000 * std::sin(expected), 1e-6) << north;
  }
}

TEST(SunConstants, SeasonLatitudeAndHeight) {
  TSunInput t;
  t.LatitudeDeg = 35;
  t.LatitudeMin = 30;
  t.LatitudeSec = 36;
  t.PlaneHeight = 6.5;
  t.Season = 1;
  const TSunSettings s = MakeSunSettings(t);
  // 35°30'36" adds up as degrees plus minutes/60 plus seconds/3600.
  EXPECT_NEAR(s.SinIdo, std::sin((35 + 30 / 60.0 + 36 / 3600.0) / kDeg), 1e-15);
  EXPECT_EQ(s.Sekii, 0.0);
  // PlaneHeight is scaled by 1000.
  EXPECT_EQ(s.GB_takasa, 6500.0);
  EXPECT_NEAR(Settings(0).SinSekii, std::sin(-0.4092797095926703), 1e-16);
  EXPECT_NEAR(Settings(2).SinSekii, std::sin(0.4092797095926703), 1e-16);
}

TEST(ShadowOfPoint, AtOrBelowThePlaneIsItsOwnShadow) {
  const long double dir = kPi / 3;
  for (long double z : {0.0L, 2000.0L, 4000.0L}) {
    const TAcadPoint s = ShadowOfPoint(SetAcadPoint(10, 20, z), dir, 2.0, 4000);
    EXPECT_EQ(s.x, 10.0L);
    EXPECT_EQ(s.y, 20.0L);
    EXPECT_EQ(s.z, 0.0L);
  }
  // Only the part above the plane casts a shadow. Here 1000 of excess height times ratio 2 gives
  // 2000 along 60 degrees.
  const TAcadPoint s = ShadowOfPoint(SetAcadPoint(10, 20, 5000), dir, 2.0, 4000);
  EXPECT_NEAR(static_cast<double>(s.x), 10 + 2000 * 0.5, 1e-9);
  EXPECT_NEAR(static_cast<double>(s.y), 20 + 2000 * std::sqrt(3.0) / 2, 1e-9);
  EXPECT_EQ(s.z, 0.0L);
}
