// The sun settings of the main window and the sun position for a solar time.
#pragma once

#include "geometry/Geometry.h"

#include <cstdint>

namespace shado {

// Declination of the winter and summer solstices (radians, -/+ 23.45 degrees).
inline constexpr double kSolsticeSekii = 0.4092797095926703;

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
};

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
bool GetTaiyouIti(const TSunSettings& sun, double t, double& azimuth, double& ratio);

// Drawing direction in which shadows fall: 4.5*pi - (azimuth + KitaKaku), not reduced.
long double ShadowAngle(const TSunSettings& sun, double azimuth);

// Shadow of a point on the measurement plane at height h (mm): P itself at or
// below h, otherwise P moved by (P.z - h) * ratio (the length rounded to
// double) in the shadow direction. z of the result is 0.
TAcadPoint ShadowOfPoint(const TAcadPoint& p, long double shadowAngle, double ratio, double h);

}  // namespace shado
