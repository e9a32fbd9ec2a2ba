// The sun settings of the main window and the sun position for a solar time.
#pragma once

#include "engine/SolarDay.h"
#include "geometry/Geometry.h"

#include <cstdint>

namespace shado {

// Declination of the winter and summer solstices (radians, -/+ 23.45 degrees).
inline constexpr double kSolsticeSekii = 0.4092797095926703;

// How the day of the sun is given: one of the three seasons (the regulation's
// fixed declinations), a calendar date, or a declination typed directly.
enum TDayChoice : std::int32_t { kDaySeason = 0, kDayDate = 1, kDayDeclination = 2 };
// What the times given mean: true solar time (the regulation's), or Japan
// Standard Time read on a clock at the site's longitude.
enum TClockChoice : std::int32_t { kClockSolar = 0, kClockStandard = 1 };

// The sun settings as the user gave them, as numbers. The defaults are the
// startup values.
struct TSunInput {
  double LatitudeDeg = 36;   // latitude, degrees
  double LatitudeMin = 0;    // latitude, minutes
  double LatitudeSec = 0;    // latitude, seconds
  double North = 90.0;       // true north: drawing angle of north, degrees
  double FirstTime = 8.0;    // first solar time, decimal hours
  double LastTime = 16.0;    // last solar time
  double PlaneHeight = 4.0;  // measurement-plane height, metres
  std::int32_t Season = 0;   // 0 winter solstice, 1 equinox, 2 summer solstice
  // The day and the clock. The defaults (the season, true solar time) are the
  // regulation's, and with them nothing below is used.
  std::int32_t DayChoice = kDaySeason;
  int Year = 0;                 // 0: a month and day without a year (kReferenceYear)
  int Month = 12, Day = 22;     // the date of kDayDate
  double DeclinationDeg = 0;    // the declination of kDayDeclination, degrees
  std::int32_t Clock = kClockSolar;
  double LongitudeDeg = kStandardMeridianDeg;  // the site's longitude, degrees east
};

// The sun settings as a value: the form fields refreshed by every shadow
// command and the sun constants derived from them.
struct TSunSettings {
  double GB_idodo = 36;     // latitude degrees
  double GB_idohun = 0;     // latitude minutes
  double GB_idobyou = 0;    // latitude seconds
  double GB_kita = 90;      // true north, degrees
  double GB_takasa = 4000;  // measurement-plane height, millimetres
  std::int32_t GB_kisetu = 0;
  double GB_kaisi = 8;      // first solar time
  double GB_owari = 16;     // last solar time

  double Sekii = -kSolsticeSekii;  // solar declination, radians
  double SinIdo = 0;
  double CosIdo = 0;
  double SinSekii = 0;
  double CosSekii = 0;
  double KitaKaku = 0;

  // The day and the clock (TSunInput). With kDaySeason and kClockSolar the
  // sun is the regulation's and GetTaiyouIti works exactly as it always has.
  std::int32_t GB_hiduke = kDaySeason;
  int GB_nen = 0, GB_tuki = 12, GB_hi = 22;  // the date as given (year 0: none)
  double GB_sekiido = 0;                     // a typed declination, degrees
  std::int32_t GB_jikokukei = kClockSolar;
  double GB_keido = kStandardMeridianDeg;    // longitude, degrees east
  double JulianDay0 = 0;  // kDayDate: 0:00 UT of the date (its year chosen)
  double Kinjisa = 0;     // equation of time, minutes: of the season's nominal
                          // date, 0 for a typed declination, at solar noon of a date
};

// True when the sun is the regulation's: a season in true solar time.
inline bool RegulationSun(const TSunSettings& sun) {
  return sun.GB_hiduke == kDaySeason && sun.GB_jikokukei == kClockSolar;
}

// The nominal date of a season for its equation of time on a clock:
// 冬至 12-22, 秋春 03-21 (the vernal equinox), 夏至 06-21.
void SeasonDate(std::int32_t kisetu, int& month, int& day);

// The sun at a time as the settings give it: the time on the user's clock,
// the true solar time it is, and the declination and equation of time then.
struct TSunInstant {
  double clock = 0;           // the time as given (decimal hours)
  double solarTime = 0;       // true solar time
  double declination = 0;     // radians
  double equationMin = 0;     // minutes
};
TSunInstant SunInstantAt(const TSunSettings& sun, double t);

// Whether the sun is up at time t of the settings (true solar time within the
// day and the sun above the horizon).
bool SunIsUp(const TSunSettings& sun, double t);

// Declination for a season index (0, 1, 2). The season handler of the form.
// An index outside 0..2 leaves Sekii unchanged.
void SetSeason(TSunSettings& sun, std::int32_t kisetu);

// The preamble of every shadow command: takes the settings into the GB_ fields
// and sets Sekii (from the season), SinIdo, CosIdo, SinSekii, CosSekii and
// KitaKaku.
void SetSunConstants(TSunSettings& sun, const TSunInput& input);

// Convenience: the settings of the given input (defaults: the startup values).
TSunSettings MakeSunSettings(const TSunInput& input = TSunInput{});

// Sun azimuth (radians from south, positive toward west) and shadow-length
// ratio (cotangent of the altitude) at solar time t (decimal hours). False for
// t outside 8..16 and for the degenerate direction; azimuth 0 and ratio 1 then.
// With a date, a typed declination or the standard clock (not RegulationSun),
// t is the time of that clock, turned into true solar time by the longitude
// and the equation of time; false then when the sun is not up.
bool GetTaiyouIti(const TSunSettings& sun, double t, double& azimuth, double& ratio);

// Drawing direction in which shadows fall: 4.5*pi - (azimuth + KitaKaku), not reduced.
long double ShadowAngle(const TSunSettings& sun, double azimuth);

// Shadow of a point on the measurement plane at height h (mm): P itself at or
// below h, otherwise P moved by (P.z - h) * ratio (the length rounded to
// double) in the shadow direction. z of the result is 0.
TAcadPoint ShadowOfPoint(const TAcadPoint& p, long double shadowAngle, double ratio, double h);

}  // namespace shado
