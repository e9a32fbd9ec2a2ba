#include "engine/Sun.h"

#include <cmath>

namespace shado {

void SetSeason(TSunSettings& sun, std::int32_t kisetu) {
  switch (kisetu) {
    case 0: sun.Sekii = -kSolsticeSekii; break;
    case 1: sun.Sekii = 0; break;
    case 2: sun.Sekii = kSolsticeSekii; break;
    default: break;
  }
}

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

  const long double latDeg = static_cast<long double>(s.GB_idodo) + s.GB_idohun / 60.0L +
                             s.GB_idobyou / 3600.0L;
  const long double lat = latDeg * kPi / 180;
  s.CosIdo = static_cast<double>(std::cos(lat));
  s.SinIdo = static_cast<double>(std::sin(lat));
  s.CosSekii = std::cos(s.Sekii);
  s.SinSekii = std::sin(s.Sekii);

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

bool GetTaiyouIti(const TSunSettings& sun, double t, double& azimuth, double& ratio) {
  azimuth = 0;
  ratio = 1;
  if (t < 8 || t > 16) return false;
  const double H = (t - 12) * 0.26179938779914943653;
  const double g = std::cos(H) * (sun.CosIdo * sun.CosSekii) + sun.SinIdo * sun.SinSekii;
  const double q = std::pow(1 - g * g, 0.5);
  const double p = std::sin(H) / q * sun.CosSekii;
  const double r = (g * sun.SinIdo - sun.SinSekii) / (q * sun.CosIdo);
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

long double ShadowAngle(const TSunSettings& sun, double azimuth) {
  return 14.137166941154069574L - (static_cast<long double>(azimuth) + sun.KitaKaku);
}

TAcadPoint ShadowOfPoint(const TAcadPoint& p, long double shadowAngle, double ratio, double h) {
  TAcadPoint s = p;
  if (p.z > h) {
    const double len = static_cast<double>((p.z - h) * ratio);
    s = PolarPoint(p, shadowAngle, len);
  }
  s.z = 0;
  return s;
}

}  // namespace shado
