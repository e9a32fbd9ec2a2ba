// Buildings for the sky-factor tests and an independent sky factor of boxes.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Prism.h"
#include "geometry/Geometry.h"

namespace sky_test {

using namespace shado;

// A box standing on the ground, drawing units.
struct Box {
  double x0, y0, x1, y1, top;
};

inline TLineList Model(const std::vector<Box>& boxes) {
  TLineList m;
  for (const Box& b : boxes)
    AddPrism(m,
             {SetAcadPoint(b.x0, b.y0, 0), SetAcadPoint(b.x1, b.y0, 0), SetAcadPoint(b.x1, b.y1, 0),
              SetAcadPoint(b.x0, b.y1, 0)},
             b.top);
  return m;
}

// The highest elevation hidden by the boxes along the plan direction (dx, dy)
// from the point (px, py) at height h: atan((top - h) / t), t the plan distance
// at which the ray enters a box (a quarter turn inside one).
inline double HiddenElevation(const std::vector<Box>& boxes, double px, double py, double h, double dx,
                              double dy) {
  double emax = 0;
  for (const Box& b : boxes) {
    if (b.top <= h) continue;
    double tmin = 0, tmax = 1e30;
    auto slab = [&](double p, double d, double lo, double hi) {
      if (std::fabs(d) < 1e-15) {
        if (p < lo || p > hi) tmax = -1;
        return;
      }
      double t0 = (lo - p) / d, t1 = (hi - p) / d;
      if (t0 > t1) std::swap(t0, t1);
      tmin = std::max(tmin, t0);
      tmax = std::min(tmax, t1);
    };
    slab(px, dx, b.x0, b.x1);
    slab(py, dy, b.y0, b.y1);
    if (tmax < tmin) continue;
    emax = std::max(emax, tmin <= 0 ? M_PI / 2 : std::atan((b.top - h) / tmin));
  }
  return emax;
}

// The sky factor in percent of the point (px, py) on the plane at height h,
// by the orthographic projection: the share of the unit disk whose rays miss
// every box. Along an azimuth a box hides the elevations from 0 to
// atan((top - h) / t), t the plan distance at which the ray enters it, so the
// hidden part of the disk along that azimuth runs from cos(e) to 1 and holds
// sin²(e) / 2 dθ; the midpoint rule sums it over `steps` azimuths.
inline double IntegratedSkyFactor(const std::vector<Box>& boxes, double px, double py, double h,
                                  int steps = 50000) {
  double hidden = 0;
  for (int k = 0; k < steps; ++k) {
    const double az = (k + 0.5) * 2 * M_PI / steps;
    const double dx = std::cos(az), dy = std::sin(az);
    const double emax = HiddenElevation(boxes, px, py, h, dx, dy);
    hidden += std::sin(emax) * std::sin(emax);
  }
  return 100 * (1 - hidden / steps);
}

}  // namespace sky_test
