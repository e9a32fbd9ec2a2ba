// The whole equal-time diagram (range, sampling, all fourteen levels) of the
// sample apartment and of a district of 6 x 6 boxes, at the three evaluation
// steps with their mesh sizes.
#include <benchmark/benchmark.h>

#include <random>

#include "diagrams/equaltime/EqualTime.h"
#include "engine/Prism.h"

using namespace shado;
using namespace shado::diagrams;

namespace {

// The L-shaped block at its 15 m eaves with the 21 m tower in its corner.
TLineList Apartment() {
  TLineList m;
  const double l[6][2] = {{0, 0}, {30000, 0}, {30000, 30000}, {18000, 30000}, {18000, 12000}, {0, 12000}};
  for (int i = 0; i < 6; ++i) {
    TLineEnt e;
    e.st = SetAcadPoint(l[i][0], l[i][1], 15000);
    e.ed = SetAcadPoint(l[(i + 1) % 6][0], l[(i + 1) % 6][1], 15000);
    m.push_back(e);
  }
  AddPrism(m,
           {SetAcadPoint(20000, 0, 0), SetAcadPoint(30000, 0, 0), SetAcadPoint(30000, 10000, 0),
            SetAcadPoint(20000, 10000, 0)},
           21000);
  return m;
}

// g x g boxes (8 edges each), 6 to 11 m wide, 8 to 20 m high, 15 m apart.
TLineList District(int g) {
  std::mt19937 rng(4242);
  std::uniform_real_distribution<double> size(6000, 11000), height(8000, 20000);
  TLineList m;
  for (int i = 0; i < g; ++i)
    for (int j = 0; j < g; ++j) {
      const long double x = i * 15000.0L, y = j * 15000.0L;
      const long double w = size(rng), d = size(rng);
      AddPrism(m,
               {SetAcadPoint(x, y, 0), SetAcadPoint(x + w, y, 0), SetAcadPoint(x + w, y + d, 0),
                SetAcadPoint(x, y + d, 0)},
               height(rng));
    }
  return m;
}

// The district with seven round towers among its boxes: circles at their roof
// height (18 to 30 m), radius 1.8 m, as the acquisition turns them into 36
// chords sharing their corners.
TLineList DistrictWithTowers(int g, int towers) {
  TLineList m = District(g);
  std::mt19937 rng(77);
  std::uniform_real_distribution<double> height(18000, 30000);
  std::uniform_int_distribution<int> cell(0, g - 2);
  constexpr int kChords = 36;
  for (int t = 0; t < towers; ++t) {
    const long double cx = cell(rng) * 15000.0L + 13000, cy = cell(rng) * 15000.0L + 13000, z = height(rng);
    std::vector<TAcadPoint> pts;
    for (int k = 1; k <= kChords; ++k)
      pts.push_back(PolarPoint(SetAcadPoint(cx, cy, z), k * 2 * kPi / kChords, 1800));
    for (int k = 0; k < kChords; ++k) {
      TLineEnt e;
      e.st = pts[k];
      e.ed = pts[(k + 1) % kChords];
      m.push_back(e);
    }
  }
  return m;
}

// Arguments: building (0 apartment, 1 district), step row (0: 10 s / 2000
// cells, 1: 30 s / 1600, 2: 60 s / 1200), threads (0: one per core).
void BM_EqualTime(benchmark::State& state) {
  static const int kStep[3] = {10, 30, 60};
  static const int kCells[3] = {2000, 1600, 1200};
  const TLineList building = state.range(0) == 0 ? Apartment() : District(6);
  TEqualTimeInputs in;
  in.levels.fill(true);
  in.stepSeconds = kStep[state.range(1)];
  in.meshCells = kCells[state.range(1)];
  in.threads = static_cast<unsigned>(state.range(2));
  const TSunSettings sun = MakeSunSettings();
  TMeshWorkspace ws;
  TEqualTimeResult r;
  for (auto _ : state) {
    r = ComputeEqualTime(in, building, sun, ws);
    benchmark::DoNotOptimize(r.levels.data());
  }
  state.counters["edges"] = static_cast<double>(building.size());
  state.counters["samples"] = r.samples;
  state.counters["lines"] = r.LineCount();
  state.counters["mesh_mm"] = r.mesh.m;
}
BENCHMARK(BM_EqualTime)
    ->ArgNames({"district", "step", "threads"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}, {0}})
    ->Args({1, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The 6 x 6 district at 10 s on 2000 cells without (towers 0) and with its
// seven round towers (towers 7), side by side.
void BM_EqualTimeTowers(benchmark::State& state) {
  const TLineList building = DistrictWithTowers(6, static_cast<int>(state.range(0)));
  TEqualTimeInputs in;
  in.levels.fill(true);
  in.stepSeconds = 10;
  in.meshCells = 2000;
  const TSunSettings sun = MakeSunSettings();
  TMeshWorkspace ws;
  TEqualTimeResult r;
  for (auto _ : state) {
    r = ComputeEqualTime(in, building, sun, ws);
    benchmark::DoNotOptimize(r.levels.data());
  }
  state.counters["edges"] = static_cast<double>(building.size());
  state.counters["lines"] = r.LineCount();
  state.counters["mesh_mm"] = r.mesh.m;
}
BENCHMARK(BM_EqualTimeTowers)->ArgName("towers")->Arg(0)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
