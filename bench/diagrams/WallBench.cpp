// The wall drawing of the sample apartment on a facade 15 m north of its
// wing: the outlines of every hour and the equal-time lines of the wall, at
// the three evaluation steps with their mesh sizes.
#include <benchmark/benchmark.h>

#include "diagrams/wall/Wall.h"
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

// Argument: step row (0: 10 s / 2000 cells, 1: 30 s / 1600, 2: 60 s / 1200).
void BM_Wall(benchmark::State& state) {
  static const int kStep[3] = {10, 30, 60};
  static const int kCells[3] = {2000, 1600, 1200};
  const TLineList building = Apartment();
  TSunInput texts;
  texts.North = 90.0;
  const TSunSettings sun = MakeSunSettings(texts);
  TLineEnt wall;
  SetupKabeEnt(SetAcadPoint(-5000, 45000, 0), SetAcadPoint(35000, 45000, 0), 0, building, wall);
  TWallInputs in;
  in.stepSeconds = kStep[state.range(0)];
  in.meshCells = kCells[state.range(0)];
  TOutlineWorkspace ws;
  TMeshWorkspace mesh;
  int lines = 0;
  for (auto _ : state) {
    const TWallShadowResult outlines = ComputeKabeLine(in, building, wall, sun, ws);
    const TWallToujiResult levels = ComputeKabeTouji(in, building, wall, sun, mesh);
    lines = outlines.PolylineCount();
    for (const TWallLevel& l : levels.levels) lines += static_cast<int>(l.lines.size());
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = lines;
}
BENCHMARK(BM_Wall)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
