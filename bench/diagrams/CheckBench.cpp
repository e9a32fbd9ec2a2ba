// The whole regulation check (range, sampling at 10 s on the 2000-cell mesh,
// the exact times near the lines and levels, the violating regions) of the
// sample apartment: 4 h / 2.5 h, plane 4 m, 8-16 h; on the sample's site
// (-6 .. 40 m x -8 .. 38 m) and on a tight site 3 m around the block.
#include <benchmark/benchmark.h>

#include "diagrams/check/Check.h"
#include "diagrams/check/MaxHeight.h"
#include "engine/Prism.h"

using namespace shado;
using namespace shado::diagrams;

namespace {

// The L-shaped block with eaves at 15 m and its 21 m tower part.
TLineList Apartment() {
  TLineList m;
  auto prism = [&](std::vector<std::pair<double, double>> plan, double top) {
    std::vector<TAcadPoint> pts;
    for (auto [x, y] : plan) pts.push_back(SetAcadPoint(x, y, 0));
    AddPrism(m, pts, top);
  };
  prism({{0, 0}, {30000, 0}, {30000, 30000}, {18000, 30000}, {18000, 12000}, {0, 12000}}, 15000);
  prism({{20000, 0}, {30000, 0}, {30000, 10000}, {20000, 10000}}, 21000);
  return m;
}

TLineList Site(double x0, double y0, double x1, double y1) {
  const double c[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  TLineList out;
  for (int i = 0; i < 4; ++i) {
    TLineEnt e;
    e.st = SetAcadPoint(c[i][0], c[i][1], 0);
    e.ed = SetAcadPoint(c[(i + 1) % 4][0], c[(i + 1) % 4][1], 0);
    out.push_back(e);
  }
  return out;
}

// Argument: 0 the sample's site, 1 the tight site.
void BM_CheckApartment10s(benchmark::State& state) {
  const TLineList building = Apartment();
  const TLineList site =
      state.range(0) == 0 ? Site(-6000, -8000, 40000, 38000) : Site(-3000, -3000, 33000, 33000);
  TKiseiInputs in;
  in.stepSeconds = 10;
  in.meshCells = 2000;
  const TSunSettings sun = MakeSunSettings();
  TMeshWorkspace ws;
  TOutlineWorkspace ows;
  TKiseiResult r;
  for (auto _ : state) {
    r = CheckKisei(in, building, site, sun, ws, ows);
    benchmark::DoNotOptimize(r.violatingCells);
  }
  state.counters["pass"] = r.pass;
  state.counters["exactCells"] = r.exactCells;
  state.counters["violating"] = r.violatingCells;
  state.counters["mesh_mm"] = r.mesh.m;
}
BENCHMARK(BM_CheckApartment10s)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The greatest height of the sample apartment on the sample's site at 10 s
// (argument 0: scale mode, 1: extrude mode): the full checks and the checks
// of the cells that can fail it runs, and the height found.
void BM_MaxHeightApartment10s(benchmark::State& state) {
  const TLineList building = Apartment();
  const TLineList site = Site(-6000, -8000, 40000, 38000);
  TKiseiInputs in;
  in.stepSeconds = 10;
  in.meshCells = 2000;
  const TSunSettings sun = MakeSunSettings();
  TMeshWorkspace ws;
  TOutlineWorkspace ows;
  TKiseiMaxHeight r;
  const TStudyMode mode = state.range(0) == 0 ? TStudyMode::Scale : TStudyMode::Extrude;
  for (auto _ : state) {
    r = KiseiMaxHeight(in, mode, building, site, sun, ws, ows);
    benchmark::DoNotOptimize(r.search.steps);
  }
  state.counters["maxHeight"] = benchmark::Counter(r.search.height / 1000);
  state.counters["factor"] = r.factor;
  state.counters["steps"] = r.search.steps;
  state.counters["fullChecks"] = r.fullChecks;
  state.counters["cellChecks"] = r.cellChecks;
}
BENCHMARK(BM_MaxHeightApartment10s)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
