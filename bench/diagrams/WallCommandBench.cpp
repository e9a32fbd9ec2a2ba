// The whole wall command (壁面/壁面等時間) on the sample apartment through the
// drawing host: the pick of a facade line 15 m north of the wing, the
// outlines of every hour, the wall's equal-time lines at the chosen
// evaluation step and the block placed on the wall line.
#include <benchmark/benchmark.h>

#include "CommandSession.h"
#include "automation/RunningObjects.h"

using namespace shado;

namespace {

// Argument: 評価時間 row (0: 10 s / 2000 cells, 1: 30 s / 1600, 2: 60 s / 1200).
void BM_WallCommand(benchmark::State& state) {
  test::CommandSession<> s("apartment.dxf", "shado-wall-bench");
  s.form.SetItemIndex(s.form.RadioGroup6, static_cast<int>(state.range(0)));
  s.form.Run("Button2");
  const std::string wall =
      automation::ConnectCad(s.objects)->ActiveDocument()->ModelSpace()->AddLine({-5000, 45000, 0}, {35000, 45000, 0})->Handle();
  for (auto _ : state) {
    s.input->PickHandle(wall);
    if (!s.form.Run("Button5")) state.SkipWithError("the command failed");
    state.PauseTiming();
    s.host.document().undo();
    state.ResumeTiming();
  }
  state.counters["entities"] = static_cast<double>(s.Entities());
}
BENCHMARK(BM_WallCommand)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
