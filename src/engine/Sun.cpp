/*
 * Derives the sun constants from the user's settings and, for a time, gives the sun's azimuth, the
 * shadow-length ratio, and the direction and place of a point's shadow. SetSunConstants must run
 * first, because SunIsUp, GetTaiyouIti and ShadowAngle read the sines, cosines, Sekii, Kinjisa,
 * JulianDay0 and KitaKaku it stores. With a season in true solar time, the fixed declination and
 * an 8 to 16 window are used. Otherwise SunInstantAt turns each clock time into UT and solar time
 * and computes the declination at that moment.
 */
#include "engine/Sun.h"

#include <cmath>

#include "base/Angles.h"

namespace shado {

void SetSeason(TSunSettings& sun, std::int32_t kisetu) {
  switch (kisetu) {
    case 0: sun.Sekii = -kSolsticeSekii; break;
    case 1: sun.Sekii = 0; break;
    case 2: sun.Sekii = kSolsticeSekii; break;
    default: break;
  }
}

// JulianDay0 and GB_hiduke are set before SunInstantAt, which reads them; solar noon on the
// standard clock is 12 − (lon − 135) / 15, so longitude 139.5 asks for 11.7.
void SetSunConstants(TSunSettings& sun, const TSunInput& input) {
  TSunSettings s = sun;
  s.GB_idodo = input.LatitudeDeg;
  s.GB_idohun = input.LatitudeMin;
  s.GB_idobyou = input.LatitudeSec;
  s.GB_kita = input.North;
  s.GB_takasa = input.PlaneHeight * 1000;
  s.GB_kisetu = input.Season;
  s.GB_kaisi = input.FirstTime;
  s.GB_owari = input.LastTime;
  SetSeason(s, s.GB_kisetu);
  s.GB_hiduke = input.DayChoice;
  s.GB_nen = input.Year;
  s.GB_tuki = input.Month;
  s.GB_hi = input.Day;
  s.GB_sekiido = input.DeclinationDeg;
  s.GB_jikokukei = input.Clock;
  s.GB_keido = input.LongitudeDeg;
  s.JulianDay0 = 0;
  s.Kinjisa = 0;
  if (s.GB_hiduke == kDayDate) {
    const int year = s.GB_nen > 0 ? s.GB_nen : (s.GB_tuki == 2 && s.GB_hi == 29 ? kLeapReferenceYear : kReferenceYear);
    s.JulianDay0 = JulianDayAt0hUT(year, s.GB_tuki, s.GB_hi);
    // The declination of the day is the one at the site's solar noon.
    const TSunInstant noon = SunInstantAt(s, 12.0 - (s.GB_jikokukei == kClockStandard
                                                        ? (s.GB_keido - kStandardMeridianDeg) / 15
                                                        : 0));
    s.Sekii = noon.declination;
    s.Kinjisa = noon.equationMin;
  } else if (s.GB_hiduke == kDayDeclination) {
    s.Sekii = s.GB_sekiido * base::kDegToRad;
  } else if (s.GB_jikokukei == kClockStandard) {
    int month = 12, day = 22;
    SeasonDate(s.GB_kisetu, month, day);
    // 0.125 day after 0:00 UT is 3:00 UT, which is 12:00 JST on the season's date.
    s.Kinjisa = SolarDayAt(JulianDayAt0hUT(kReferenceYear, month, day) + 0.125).EquationMin;
  }

  const long double latDeg = static_cast<long double>(s.GB_idodo) + s.GB_idohun / 60.0L +
                             s.GB_idobyou / 3600.0L;
  const long double lat = latDeg * kPi / 180;
  s.CosIdo = static_cast<double>(std::cos(lat));
  s.SinIdo = static_cast<double>(std::sin(lat));
  s.CosSekii = std::cos(s.Sekii);
  s.SinSekii = std::sin(s.Sekii);

  // 4.5π minus true north in radians, lowered by 2π while at least 2π: the default north of 90°
  // gives 4π and then 0.
  long double kita = 14.137166941154069574L - s.GB_kita * 0.017453292519943295769L;
  while (kita >= 6.283185307179586477L) kita -= 6.283185307179586477L;
  s.KitaKaku = static_cast<double>(kita);
  sun = s;
}

TSunSettings MakeSunSettings(const TSunInput& input) {
  TSunSettings s;
  SetSunConstants(s, input);
  return s;
}

// Any index other than 1 or 2 gives 22 December.
void SeasonDate(std::int32_t kisetu, int& month, int& day) {
  switch (kisetu) {
    case 1: month = 3, day = 21; break;
    case 2: month = 6, day = 21; break;
    default: month = 12, day = 22; break;
  }
}

// On the standard clock, t = 12 lies (12 − 9) / 24 day after JulianDay0. From solar time, t − lon
// / 15 is mean time at Greenwich, and the equation of time there is subtracted from it.
TSunInstant SunInstantAt(const TSunSettings& sun, double t) {
  TSunInstant i;
  i.clock = t;
  const bool standard = sun.GB_jikokukei == kClockStandard;
  if (sun.GB_hiduke == kDayDate) {
    // The instant in UT: from the standard clock directly; from true solar
    // time through the longitude and the equation of time, which moves by
    // well under a second in the minutes of that correction.
    double jd = 0;
    if (standard) {
      jd = sun.JulianDay0 + (t - kStandardUtcOffsetHours) / 24;
    } else {
      const double mean = t - sun.GB_keido / 15;
      jd = sun.JulianDay0 + (mean - SolarDayAt(sun.JulianDay0 + mean / 24).EquationMin / 60) / 24;
    }
    const TSolarDay d = SolarDayAt(jd);
    i.declination = d.DeclinationDeg * base::kDegToRad;
    i.equationMin = d.EquationMin;
  } else {
    i.declination = sun.Sekii;
    i.equationMin = sun.Kinjisa;
  }
  i.solarTime = standard ? SolarTimeOfClock(t, sun.GB_keido, i.equationMin) : t;
  return i;
}

namespace {

// The sun of hour angle H: the regulation's formula. False for the degenerate direction.
bool SunOfHourAngle(double H, double SinIdo, double CosIdo, double SinSekii, double CosSekii, double& azimuth,
                    double& ratio) {
  // g is the sine of the altitude and q its cosine; p and r are the sine and cosine of the azimuth
  // from south, and the two atan branches keep the quotient at most 1 while giving what atan2(p,
  // r) would. ratio is q / g, the cotangent of the altitude.
  const double g = std::cos(H) * (CosIdo * CosSekii) + SinIdo * SinSekii;
  const double q = std::pow(1 - g * g, 0.5);
  const double p = std::sin(H) / q * CosSekii;
  const double r = (g * SinIdo - SinSekii) / (q * CosIdo);
  if (p == 0 && r == 0) return false;
  const double ap = std::fabs(p);
  const double ar = std::fabs(r);
  double a = ap <= ar ? std::atan(ap / ar) : M_PI / 2 - std::atan(ar / ap);
  if (r < 0) a = M_PI - a;
  if (p < 0) a = -a;
  azimuth = a;
  ratio = 1 / (g / q);
  return true;
}

}  // namespace

bool SunIsUp(const TSunSettings& sun, double t) {
  if (RegulationSun(sun)) return t >= 8 && t <= 16;
  const TSunInstant i = SunInstantAt(sun, t);
  // Written negated so that a NaN solar time also counts as down.
  if (!(i.solarTime >= 0 && i.solarTime <= 24)) return false;
  // 0.26179… is π/12, 15° per hour from solar noon: t = 8 gives H = −π/3.
  const double H = (i.solarTime - 12) * 0.26179938779914943653;
  const double g = std::cos(H) * sun.CosIdo * std::cos(i.declination) + sun.SinIdo * std::sin(i.declination);
  return g > 0;
}

bool GetTaiyouIti(const TSunSettings& sun, double t, double& azimuth, double& ratio) {
  azimuth = 0;
  ratio = 1;
  if (RegulationSun(sun)) {
    // The regulation's window is 8 to 16 inclusive, and it uses the declination constants set once
    // by SetSunConstants.
    if (t < 8 || t > 16) return false;
    const double H = (t - 12) * 0.26179938779914943653;
    double a = 0, q = 1;
    if (!SunOfHourAngle(H, sun.SinIdo, sun.CosIdo, sun.SinSekii, sun.CosSekii, a, q)) return false;
    azimuth = a;
    ratio = q;
    return true;
  }
  if (!SunIsUp(sun, t)) return false;
  const TSunInstant i = SunInstantAt(sun, t);
  const double H = (i.solarTime - 12) * 0.26179938779914943653;
  double a = 0, q = 1;
  if (!SunOfHourAngle(H, sun.SinIdo, sun.CosIdo, std::sin(i.declination), std::cos(i.declination), a, q))
    return false;
  azimuth = a;
  ratio = q;
  return true;
}

long double ShadowAngle(const TSunSettings& sun, double azimuth) {
  // Not reduced: a sun due south with KitaKaku 0 gives 4.5π, the same direction as π/2.
  return 14.137166941154069574L - (static_cast<long double>(azimuth) + sun.KitaKaku);
}

TAcadPoint ShadowOfPoint(const TAcadPoint& p, long double shadowAngle, double ratio, double h) {
  TAcadPoint s = p;
  // Only points above the plane move: z 10000, h 4000 and ratio 2 give a shift of 12000.
  if (p.z > h) {
    const double len = static_cast<double>((p.z - h) * ratio);
    s = PolarPoint(p, shadowAngle, len);
  }
  s.z = 0;
  return s;
}

}  // namespace shado
