// Shadow hours of 100 specific points at 10-second steps (2880 samples over
// 8:00 to 16:00, winter solstice, latitude 36): around the sample apartment
// block and around a district of 6 x 6 blocks. Also the 1/10 step on the
// district, and one outline of the apartment by the outline engine for
// comparison.
#include <benchmark/benchmark.h>

#include "diagrams/points/Points.h"
#include "engine/Prism.h"

using namespace shado;
using namespace shado::diagrams;

namespace {

void Prism(TLineList& m, std::vector<std::pair<double, double>> plan, double top) {
  std::vector<TAcadPoint> pts;
  for (auto [x, y] : plan) pts.push_back({x, y, 0});
  AddPrism(m, pts, top);
}

// The L-shaped block with eaves at 15 m and its 21 m tower part.
TLineList Apartment() {
  TLineList m;
  Prism(m, {{0, 0}, {30000, 0}, {30000, 30000}, {18000, 30000}, {18000, 12000}, {0, 12000}}, 15000);
  Prism(m, {{20000, 0}, {30000, 0}, {30000, 10000}, {20000, 10000}}, 21000);
  return m;
}

// 36 blocks of 20 x 20 m, 40 m apart, 10 to 30 m high.
TLineList District() {
  TLineList m;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) {
      const double x = i * 40000.0, y = j * 40000.0;
      Prism(m, {{x, y}, {x + 20000, y}, {x + 20000, y + 20000}, {x, y + 20000}}, 10000 + 4000 * ((i + 2 * j) % 6));
    }
  return m;
}

// 10 x 10 points over the given extents.
TPointRows Points(double x0, double y0, double x1, double y1) {
  TPointRows rows;
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j) {
      TPointRow r;
      r[kColX] = DecimalText(x0 + (x1 - x0) * (i + 0.37) / 10);
      r[kColY] = DecimalText(y0 + (y1 - y0) * (j + 0.61) / 10);
      r[kColName] = std::to_string(rows.size() + 1);
      rows.push_back(r);
    }
  return rows;
}

TPointsInputs Inputs(bool tenth) {
  TPointsInputs in;
  in.sun = MakeSunSettings();
  in.planeHeight = 0;
  in.stepMinutes = PointsStepMinutes(0, tenth);
  return in;
}

void Run(benchmark::State& state, const TLineList& model, TPointRows rows, bool tenth) {
  const TPointsInputs in = Inputs(tenth);
  int samples = 0;
  for (auto _ : state) {
    const TPointsRun run = GetTokuteiJikan(rows, model, in);
    samples = run.samples;
    benchmark::DoNotOptimize(rows.data());
  }
  state.counters["samples"] = samples;
  state.counters["edges"] = static_cast<double>(model.size());
}

void BM_Apartment100Points10s(benchmark::State& state) {
  Run(state, Apartment(), Points(-40000, -20000, 70000, 120000), false);
}
BENCHMARK(BM_Apartment100Points10s)->Unit(benchmark::kMillisecond);

void BM_District100Points10s(benchmark::State& state) {
  Run(state, District(), Points(-40000, -20000, 260000, 300000), false);
}
BENCHMARK(BM_District100Points10s)->Unit(benchmark::kMillisecond);

void BM_District100Points1s(benchmark::State& state) {
  Run(state, District(), Points(-40000, -20000, 260000, 300000), true);
}
BENCHMARK(BM_District100Points1s)->Unit(benchmark::kMillisecond);

// One outline of the apartment's shadow at 9:00 by the outline engine.
void BM_ApartmentOneOutline(benchmark::State& state) {
  const TLineList model = Apartment();
  const TSunSettings sun = MakeSunSettings();
  double az = 0, ratio = 1;
  GetTaiyouIti(sun, 9, az, ratio);
  const long double angle = ShadowAngle(sun, az);
  TOutlineWorkspace ws;
  for (auto _ : state) {
    const TOutlineResult r = ShadowOutlines(ws, model, angle, ratio, 0, [](const TOutlineWorkspace&) {});
    benchmark::DoNotOptimize(r.polygons);
  }
}
BENCHMARK(BM_ApartmentOneOutline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
