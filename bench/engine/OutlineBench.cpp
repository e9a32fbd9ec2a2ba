// The outline sequence of one solar time on generated districts: boxes on a
// grid whose shadows overlap, and a few cylinders (36 chords).
#include "engine/Outline.h"
#include "engine/reference/OutlineReference.h"
#include "engine/Prism.h"
#include "District.h"
#include "engine/Sun.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

using namespace shado;
using shado::bench::District;

namespace {


using TSequence = TOutlineResult (*)(TOutlineWorkspace&, const TLineList&, long double, double, double,
                                     const TPolygonSink&, TProgress*);

void Run(benchmark::State& state, TSequence sequence) {
  const TLineList model = District(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const TSunSettings sun = MakeSunSettings();
  double az = 0, ratio = 1;
  GetTaiyouIti(sun, 10.0, az, ratio);
  const long double angle = ShadowAngle(sun, az);
  TOutlineWorkspace ws;
  int polygons = 0;
  std::size_t sides = 0;
  for (auto _ : state) {
    polygons = 0;
    sides = 0;
    sequence(ws, model, angle, ratio, sun.GB_takasa, [&](const TOutlineWorkspace& w) {
      ++polygons;
      sides += w.AryShadoLine.size();
    }, nullptr);
    benchmark::DoNotOptimize(polygons);
  }
  state.counters["edges"] = static_cast<double>(model.size());
  state.counters["polygons"] = polygons;
  state.counters["sides"] = static_cast<double>(sides);
}

// The indexed sequence callers use.
void BM_OutlineSequence(benchmark::State& state) { Run(state, &ShadowOutlines); }
// The all-pairs reference, where it finishes in reasonable time.
void BM_OutlineSequenceReference(benchmark::State& state) { Run(state, &literal::ShadowOutlines); }

// The merge of collinear overlapping segments alone, on the soup of the
// district's shadows: the step that dominates the sequence.
void BM_MergeOverlap(benchmark::State& state) {
  const TLineList model = District(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const TSunSettings sun = MakeSunSettings();
  double az = 0, ratio = 1;
  GetTaiyouIti(sun, 10.0, az, ratio);
  TOutlineWorkspace ws;
  BuildShadowSegments(ws, model, ShadowAngle(sun, az), ratio, sun.GB_takasa, nullptr);
  const TLineList soup = ws.AryShadoLine;
  for (auto _ : state) {
    state.PauseTiming();
    ws.AryShadoLine = soup;
    state.ResumeTiming();
    MergeOverlapLines(ws, nullptr);
    benchmark::DoNotOptimize(ws.AryShadoLine.data());
  }
  state.counters["segments"] = static_cast<double>(soup.size());
}

}  // namespace

BENCHMARK(BM_MergeOverlap)->Args({21, 6})->Unit(benchmark::kMillisecond);

// g x g boxes and c cylinders: 2x2, 10x10, 21x21 (about 4 000 edges), 40x40 (about 15 000 edges).
BENCHMARK(BM_OutlineSequence)
    ->Args({2, 1})
    ->Args({10, 3})
    ->Args({21, 6})
    ->Args({40, 30})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutlineSequenceReference)->Args({2, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutlineSequenceReference)->Args({10, 3})->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
