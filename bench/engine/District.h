// The generated district of the outline benchmarks: g x g boxes on a 15 m
// grid (sizes and heights from a fixed seed) whose shadows overlap, and a row
// of cylinders (36 chords) to the west.
#pragma once

#include "engine/Prism.h"

#include <cmath>
#include <random>
#include <vector>

namespace shado::bench {

struct TBox {
  double x, y, w, d, h;
};
struct TRound {
  double cx, cy, r, h;
};
struct TDistrict {
  std::vector<TBox> boxes;
  std::vector<TRound> cylinders;
};

inline TDistrict MakeDistrict(int g, int cylinders) {
  std::mt19937 rng(4242);
  std::uniform_real_distribution<double> size(6000, 11000), height(8000, 20000);
  TDistrict d;
  for (int i = 0; i < g; ++i)
    for (int j = 0; j < g; ++j) {
      const double w = size(rng), dd = size(rng);
      d.boxes.push_back({i * 15000.0, j * 15000.0, w, dd, height(rng)});
    }
  for (int c = 0; c < cylinders; ++c) d.cylinders.push_back({-12000.0 - 20000.0 * c, 7000.0 * c, 5000, 18000});
  return d;
}

// The district as a building model: each box and cylinder a prism (top edges
// and vertical edges).
inline TLineList Model(const TDistrict& d) {
  TLineList m;
  for (const TBox& b : d.boxes)
    AddPrism(m,
             {SetAcadPoint(b.x, b.y, 0), SetAcadPoint(b.x + b.w, b.y, 0), SetAcadPoint(b.x + b.w, b.y + b.d, 0),
              SetAcadPoint(b.x, b.y + b.d, 0)},
             b.h);
  for (const TRound& c : d.cylinders) {
    std::vector<TAcadPoint> plan;
    for (int k = 0; k < 36; ++k)
      plan.push_back(SetAcadPoint(c.cx + c.r * std::cos(k * kPi / 18), c.cy + c.r * std::sin(k * kPi / 18), 0));
    AddPrism(m, plan, c.h);
  }
  return m;
}

inline TLineList District(int g, int cylinders) { return Model(MakeDistrict(g, cylinders)); }

}  // namespace shado::bench
