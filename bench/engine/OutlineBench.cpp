// The outline sequence of one solar time on generated districts: boxes on a
// grid whose shadows overlap, and a few cylinders (36 chords).
#include "engine/Outline.h"
#include "engine/OutlineReference.h"
#include "engine/Prism.h"
#include "engine/Sun.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

using namespace shado;

namespace {


// g x g boxes (8 edges each) 15 m apart, and `cylinders` cylinders (72 edges each).
TLineList District(int g, int cylinders) {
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
  for (int c = 0; c < cylinders; ++c) {
    const long double cx = -12000.0L - 20000.0L * c, cy = 7000.0L * c;
    std::vector<TAcadPoint> plan;
    for (int k = 0; k < 36; ++k)
      plan.push_back(SetAcadPoint(cx + 5000 * std::cos(k * kPi / 18), cy + 5000 * std::sin(k * kPi / 18), 0));
    AddPrism(m, plan, 18000);
  }
  return m;
}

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

}  // namespace

// g x g boxes and c cylinders: 2x2, 10x10, 21x21 (about 4 000 edges), 40x40 (about 15 000 edges).
BENCHMARK(BM_OutlineSequence)->Args({2, 1})->Args({10, 3})->Args({21, 6})->Args({40, 30})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutlineSequenceReference)->Args({2, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutlineSequenceReference)->Args({10, 3})->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
