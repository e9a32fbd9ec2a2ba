// What the tests of the regulation check compute on their own: boxes and
// site rings, and the shadow time of a plan point under boxes from the sun's
// formulas (no mesh, no outline).
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/Prism.h"
#include "engine/Sun.h"
#include "geometry/Geometry.h"

namespace shado::diagrams::testing {

inline TLineList Box(double x0, double y0, double x1, double y1, double top) {
  TLineList m;
  AddPrism(m, {SetAcadPoint(x0, y0, 0), SetAcadPoint(x1, y0, 0), SetAcadPoint(x1, y1, 0), SetAcadPoint(x0, y1, 0)},
           top);
  return m;
}

inline TLineList Ring(const std::vector<std::pair<double, double>>& pts) {
  TLineList out;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    TLineEnt e;
    e.st = SetAcadPoint(pts[i].first, pts[i].second, 0);
    e.ed = SetAcadPoint(pts[(i + 1) % pts.size()].first, pts[(i + 1) % pts.size()].second, 0);
    out.push_back(e);
  }
  return out;
}

inline TSunSettings Sun() { return MakeSunSettings(TSunInput{}); }  // latitude 36, north up

// ------------------------------------------------ the independent shadow time

// The sun at solar time t (latitude and declination in degrees): the plan
// direction shadows fall in (north = +y) and the shadow length per unit of
// height.
struct SunRay {
  double dx, dy, cot;
};
inline SunRay SunAt(double t, double latDeg, double declDeg) {
  const double d2r = M_PI / 180;
  const double phi = latDeg * d2r, dec = declDeg * d2r, omega = (t - 12) * 15 * d2r;
  const double alt = std::asin(std::sin(phi) * std::sin(dec) + std::cos(phi) * std::cos(dec) * std::cos(omega));
  const double az = std::atan2(std::sin(omega) * std::cos(dec),
                               std::sin(phi) * std::cos(dec) * std::cos(omega) - std::cos(phi) * std::sin(dec));
  return {std::sin(az), std::cos(az), std::cos(alt) / std::sin(alt)};
}

// A box of height `top` over x0..x1, y0..y1 shades the point (x, y) of the
// plane h when the horizontal line from the point toward the sun enters the
// footprint within (top - h) * cot: the ray to the sun climbs 1/cot per unit.
struct BoxSun {
  double x0, y0, x1, y1, top, h;
  std::vector<SunRay> rays;  // samples 1 .. n-1 of the window
  BoxSun(double ax0, double ay0, double ax1, double ay1, double atop, double ah, double stepMinutes)
      : x0(ax0), y0(ay0), x1(ax1), y1(ay1), top(atop), h(ah) {
    const int n = static_cast<int>(std::trunc(8 * 60 / stepMinutes + 1e-9));
    for (int k = 1; k < n; ++k) rays.push_back(SunAt(8 + k * stepMinutes / 60, 36, -23.45));
  }
  bool Shaded(const SunRay& s, double x, double y) const {
    // toward the sun: (x, y) - u (dx, dy), u >= 0
    double lo = 0, hi = (top - h) * s.cot;
    auto slab = [&](double p, double d, double a, double b) {
      // p - u d in [a, b]
      if (std::fabs(d) < 1e-15) return p >= a && p <= b;
      double u1 = (p - a) / d, u2 = (p - b) / d;
      if (u1 > u2) std::swap(u1, u2);
      lo = std::max(lo, u1);
      hi = std::min(hi, u2);
      return lo <= hi;
    };
    return slab(x, s.dx, x0, x1) && slab(y, s.dy, y0, y1) && lo <= hi;
  }
  int Count(double x, double y) const {
    int n = 0;
    for (const SunRay& s : rays) n += Shaded(s, x, y);
    return n;
  }
};

}  // namespace shado::diagrams::testing
