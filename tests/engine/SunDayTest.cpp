// The sun on any day and at clock times, held to an independent computation written here: the
// Astronomical Almanac's low-precision sun (mean longitude and anomaly, ecliptic longitude, right
// ascension) with the hour angle from Greenwich mean sidereal time, which never uses the equation
// of time the program works with.
#include "engine/Sun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>

using namespace shado;

namespace {

constexpr double kDeg = 57.29577951308232;

// Days from 2000-01-01 12:00 UT of a date and UT hour, through the civil calendar of <chrono>.
double DaysFromJ2000(int y, int m, int d, double utHours) {
  using namespace std::chrono;
  const sys_days day{year{y} / month{static_cast<unsigned>(m)} / static_cast<unsigned>(d)};
  const sys_days j2000{year{2000} / January / 1};
  return (day - j2000).count() - 0.5 + utHours / 24;
}

struct AltAz {
  double altitude, azimuth;  // degrees; azimuth from south, positive west
};

// The sun seen from (lat, lon) at a JST clock time.
AltAz AlmanacSun(double latDeg, double lonDeg, int y, int m, int d, double jst) {
  const double n = DaysFromJ2000(y, m, d, jst - 9);
  const double L = 280.460 + 0.9856474 * n;
  const double g = (357.528 + 0.9856003 * n) / kDeg;
  const double lambda = (L + 1.915 * std::sin(g) + 0.020 * std::sin(2 * g)) / kDeg;
  const double eps = (23.439 - 0.0000004 * n) / kDeg;
  const double ra = std::atan2(std::cos(eps) * std::sin(lambda), std::cos(lambda));
  const double dec = std::asin(std::sin(eps) * std::sin(lambda));
  const double gmstHours = 18.697374558 + 24.06570982441908 * n;
  const double H = gmstHours * 15 / kDeg + lonDeg / kDeg - ra;
  const double phi = latDeg / kDeg;
  AltAz s;
  s.altitude = std::asin(std::sin(phi) * std::sin(dec) + std::cos(phi) * std::cos(dec) * std::cos(H)) * kDeg;
  s.azimuth = std::atan2(std::sin(H), std::cos(H) * std::sin(phi) - std::tan(dec) * std::cos(phi)) * kDeg;
  return s;
}

TSunSettings DateSun(double lat, double lon, int y, int m, int d, std::int32_t clock) {
  TSunInput in;
  in.LatitudeDeg = lat;
  in.DayChoice = kDayDate;
  in.Year = y;
  in.Month = m;
  in.Day = d;
  in.Clock = clock;
  in.LongitudeDeg = lon;
  return MakeSunSettings(in);
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(SunOnADate, AltitudeAndAzimuthAtClockTimesMatchTheAlmanacSun) {
  struct Site {
    double lat, lon;
  };
  const Site sites[] = {{43.06, 141.35}, {35.68, 139.77}, {34.69, 135.50}, {26.21, 127.68}};
  struct Date {
    int y, m, d;
  };
  const Date dates[] = {{2026, 1, 15}, {2026, 3, 20}, {2025, 6, 21}, {2024, 8, 10}, {2026, 11, 3}, {2023, 12, 22}};
  int compared = 0;
  for (const Site& site : sites)
    for (const Date& date : dates)
      for (double jst = 7.0; jst <= 17.0; jst += 0.75) {
        const TSunSettings sun = DateSun(site.lat, site.lon, date.y, date.m, date.d, kClockStandard);
        const AltAz ref = AlmanacSun(site.lat, site.lon, date.y, date.m, date.d, jst);
        double az = 0, ratio = 0;
        const bool up = GetTaiyouIti(sun, jst, az, ratio);
        if (ref.altitude < 1) {
          if (ref.altitude < -1) {
            EXPECT_FALSE(up) << site.lat << " " << date.m << "-" << date.d << " " << jst;
          }
          continue;
        }
        ASSERT_TRUE(up) << site.lat << " " << date.m << "-" << date.d << " " << jst;
        EXPECT_NEAR(std::atan(1 / ratio) * kDeg, ref.altitude, 0.05) << site.lat << " " << date.m << "-" << date.d
                                                                    << " " << jst;
        EXPECT_NEAR(az * kDeg, ref.azimuth, 0.05) << site.lat << " " << date.m << "-" << date.d << " " << jst;
        ++compared;
      }
  EXPECT_GT(compared, 200);
}

TEST(SunOnADate, TrueSolarTimeOfADateIsTheClockShiftedByLongitudeAndEquation) {
  // The same instant given as true solar time and as the standard clock gives the same sun.
  const double lon = 139.77;
  const TSunSettings solar = DateSun(35.68, lon, 2026, 2, 11, kClockSolar);
  const TSunSettings clock = DateSun(35.68, lon, 2026, 2, 11, kClockStandard);
  for (double jst : {8.5, 12.0, 15.25}) {
    const TSunInstant i = SunInstantAt(clock, jst);
    double az1 = 0, r1 = 0, az2 = 0, r2 = 0;
    ASSERT_TRUE(GetTaiyouIti(clock, jst, az1, r1));
    ASSERT_TRUE(GetTaiyouIti(solar, i.solarTime, az2, r2));
    EXPECT_NEAR(az1, az2, 1e-6);
    EXPECT_NEAR(r1, r2, 1e-6);
    EXPECT_NEAR(i.solarTime - jst, (lon - 135) / 15 + i.equationMin / 60, 1e-12);
  }
}

TEST(SunOnADate, SolarNoonOnTheStandardMeridianFollowsTheAlmanacEquationOfTime) {
  // Solar noon at Akashi (on the 135 degrees east meridian, so the clock noon there is 12:00 minus
  // the equation of time) at the four turning points of the equation of time, where it barely
  // moves from day to day: the almanac values -14 min 14 s (11 February), +3 min 39 s (14 May),
  // -6 min 32 s (26 July), +16 min 26 s (3 November); and its zero near 13 June.
  struct Case {
    int m, d;
    double noonSeconds;  // seconds after 12:00 JST
  };
  const Case cases[] = {{2, 11, 14 * 60 + 14}, {5, 14, -(3 * 60 + 39)}, {7, 26, 6 * 60 + 32},
                        {11, 3, -(16 * 60 + 26)}, {6, 13, 0}};
  for (const Case& c : cases) {
    const TSunSettings sun = DateSun(34.65, 135.0, 2026, c.m, c.d, kClockStandard);
    // The clock time at which the sun crosses the meridian: the azimuth changes sign there.
    double lo = 11.5, hi = 12.5;
    for (int k = 0; k < 60; ++k) {
      const double mid = (lo + hi) / 2;
      double az = 0, ratio = 0;
      ASSERT_TRUE(GetTaiyouIti(sun, mid, az, ratio));
      (az < 0 ? lo : hi) = mid;
    }
    EXPECT_NEAR((lo - 12) * 3600, c.noonSeconds, 20) << c.m << "-" << c.d;
  }
}

TEST(SunOnADate, DeclinationAtTheSolsticesAndEquinoxes) {
  // 2026: March equinox 20 Mar 14:46 UT, June solstice 21 Jun 08:24 UT, December solstice 21 Dec 20:50 UT.
  EXPECT_NEAR(SolarDayAt(JulianDayAt0hUT(2026, 3, 20) + 14.77 / 24).DeclinationDeg, 0.0, 0.01);
  EXPECT_NEAR(SolarDayAt(JulianDayAt0hUT(2026, 6, 21) + 8.4 / 24).DeclinationDeg, 23.436, 0.01);
  EXPECT_NEAR(SolarDayAt(JulianDayAt0hUT(2026, 12, 21) + 20.83 / 24).DeclinationDeg, -23.436, 0.01);
}

TEST(SunOnADate, ValidDates) {
  EXPECT_TRUE(ValidDate(2024, 2, 29));
  EXPECT_FALSE(ValidDate(2026, 2, 29));
  EXPECT_FALSE(ValidDate(2026, 2, 30));
  EXPECT_FALSE(ValidDate(2026, 4, 31));
  EXPECT_FALSE(ValidDate(2026, 13, 1));
  EXPECT_TRUE(ValidDate(1900, 12, 31));
  EXPECT_FALSE(ValidDate(1900, 2, 29));
}

TEST(SunOnADate, TheSeasonsInTrueSolarTimeAreTheRegulationFormulaBitForBit) {
  // The regulation's formula, written out as the regulation gives it.
  auto regulation = [](int season, double lat, double t, double& az, double& ratio) {
    const double sekii = season == 0 ? -0.4092797095926703 : season == 2 ? 0.4092797095926703 : 0;
    const long double latRad = static_cast<long double>(lat) * 3.14159265358979323846264338327950288L / 180;
    const double sinIdo = static_cast<double>(std::sin(latRad)), cosIdo = static_cast<double>(std::cos(latRad));
    const double H = (t - 12) * 0.26179938779914943653;
    const double g = std::cos(H) * (cosIdo * std::cos(sekii)) + sinIdo * std::sin(sekii);
    const double q = std::pow(1 - g * g, 0.5);
    const double p = std::sin(H) / q * std::cos(sekii);
    const double r = (g * sinIdo - std::sin(sekii)) / (q * cosIdo);
    const double ap = std::fabs(p), ar = std::fabs(r);
    double a = ap <= ar ? std::atan(ap / ar) : M_PI / 2 - std::atan(ar / ap);
    if (r < 0) a = M_PI - a;
    if (p < 0) a = -a;
    az = a;
    ratio = 1 / (g / q);
  };
  for (int season = 0; season < 3; ++season)
    for (double lat : {26.2, 35.0, 36.0, 43.0667})
      for (double t = 8; t <= 16; t += 0.125) {
        TSunInput in;
        in.LatitudeDeg = lat;
        in.Season = season;
        in.LongitudeDeg = 139.77;  // no effect in true solar time
        const TSunSettings sun = MakeSunSettings(in);
        double az = 0, ratio = 0, az0 = 0, ratio0 = 0;
        ASSERT_TRUE(GetTaiyouIti(sun, t, az, ratio));
        regulation(season, lat, t, az0, ratio0);
        EXPECT_TRUE(SameBits(az, az0) && SameBits(ratio, ratio0)) << season << " " << lat << " " << t;
      }
}

TEST(SunOnADate, TypedDeclinationAndTheSeasonsOnTheStandardClock) {
  TSunInput in;
  in.DayChoice = kDayDeclination;
  in.DeclinationDeg = -23.45;
  const TSunSettings typed = MakeSunSettings(in);
  const TSunSettings winter = MakeSunSettings(TSunInput{});
  double az1 = 0, r1 = 0, az2 = 0, r2 = 0;
  ASSERT_TRUE(GetTaiyouIti(typed, 9.5, az1, r1));
  ASSERT_TRUE(GetTaiyouIti(winter, 9.5, az2, r2));
  EXPECT_NEAR(az1, az2, 1e-9);
  EXPECT_NEAR(r1, r2, 1e-9);
  // Outside 8..16 the typed day goes on while the sun is up.
  EXPECT_TRUE(GetTaiyouIti(typed, 7.75, az1, r1));
  EXPECT_FALSE(GetTaiyouIti(typed, 6.5, az1, r1));

  // The winter solstice at 12:00 JST at 139.77 E: 19 minutes of longitude and the equation of
  // time of 22 December (about +1.6 min) after solar noon.
  in = TSunInput{};
  in.Clock = kClockStandard;
  in.LongitudeDeg = 139.77;
  const TSunSettings clock = MakeSunSettings(in);
  EXPECT_NEAR(clock.Kinjisa, 1.6, 0.3);
  const TSunInstant i = SunInstantAt(clock, 12.0);
  EXPECT_NEAR((i.solarTime - 12) * 60, (139.77 - 135) * 4 + clock.Kinjisa, 1e-9);
  EXPECT_FALSE(SunIsUp(clock, 6.0));
  EXPECT_TRUE(SunIsUp(clock, 16.4));
}
