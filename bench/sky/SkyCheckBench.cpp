// The sky-factor check of the slope limits on a 30 x 20 m site facing a 6 m road to the south in
// 第一種中高層住居専用地域 (200 %), with an eight-storey planned building (25 m): all three kinds, every
// measurement point with both buildings, exact and by the triangle method.
#include "diagrams/skycheck/SkyCheck.h"
#include "diagrams/skycheck/SkyMaxHeight.h"
#include "engine/Prism.h"

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace shado;
using namespace shado::diagrams;

namespace {

TSkyCheckInput Input(TSlopeKind kind) {
  TSkyCheckInput in;
  in.kind = kind;
  in.zone = "mid1";
  const double v[4][2] = {{0, 0}, {30000, 0}, {30000, 20000}, {0, 20000}};
  for (int i = 0; i < 4; ++i) {
    TLineEnt e;
    e.st = SetAcadPoint(v[i][0], v[i][1], 0);
    e.ed = SetAcadPoint(v[(i + 1) % 4][0], v[(i + 1) % 4][1], 0);
    in.site.push_back(e);
  }
  AddPrism(in.building,
           {SetAcadPoint(2000, 3000, 0), SetAcadPoint(28000, 3000, 0), SetAcadPoint(28000, 17000, 0),
            SetAcadPoint(2000, 17000, 0)},
           25000);
  in.roadSide = 0;
  in.roadWidth = 6000;
  in.far = 200;
  return in;
}

void BM_SkyCheckAllKinds(benchmark::State& state) {
  int points = 0;
  for (auto _ : state) {
    points = 0;
    for (TSlopeKind kind : {TSlopeKind::Road, TSlopeKind::Adjacent, TSlopeKind::North}) {
      const TSkyCheckResult r = SkyCheck(Input(kind));
      if (!r.ok) state.SkipWithError(r.error.c_str());
      points += static_cast<int>(r.points.size());
      benchmark::DoNotOptimize(r.pass);
    }
  }
  state.counters["points"] = points;
}
BENCHMARK(BM_SkyCheckAllKinds)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_SkyCheckExactOnly(benchmark::State& state) {
  for (auto _ : state)
    for (TSlopeKind kind : {TSlopeKind::Road, TSlopeKind::Adjacent, TSlopeKind::North}) {
      TSkyCheckInput in = Input(kind);
      in.triangles = false;
      benchmark::DoNotOptimize(SkyCheck(in).pass);
    }
}
BENCHMARK(BM_SkyCheckExactOnly)->Unit(benchmark::kMillisecond)->MinTime(2);

// The greatest height of the same building under the road slope, both ways of growing: the conforming
// half once, then the planned building's values per height tried.
void BM_SkyMaxHeight(benchmark::State& state) {
  const TStudyMode mode = state.range(0) ? TStudyMode::Extrude : TStudyMode::Scale;
  TOutlineWorkspace ows;
  TSkyMaxHeight r;
  for (auto _ : state) {
    r = SkyMaxHeight(Input(TSlopeKind::Road), mode, ows);
    if (!r.search.found) state.SkipWithError(r.search.error.c_str());
  }
  state.counters["height_m"] = r.search.height / 1000;
  state.counters["steps"] = r.search.steps;
}
BENCHMARK(BM_SkyMaxHeight)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
