// 再計算 of 100 measurement points on a ring around the sample apartment
// block and around a 6 x 6 district: the projection alone, the projection
// with the outline trace, and the whole recalculation (both triangle modes
// and the polygon area).
#include "engine/Prism.h"
#include "sky/Recalc.h"
#include "sky/SkyFactor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>

using namespace shado;
using namespace shado::sky;

namespace {

// The L-shaped block with its eaves at 15 m and the 21 m tower in its corner,
// as the acquisition reads examples/apartment.dxf: the L as its eave outline,
// the tower as a prism standing on the ground.
TLineList Apartment() {
  TLineList m;
  const double L[6][2] = {{0, 0}, {30000, 0}, {30000, 30000}, {18000, 30000}, {18000, 12000}, {0, 12000}};
  for (int i = 0; i < 6; ++i) {
    TLineEnt e;
    e.st = SetAcadPoint(L[i][0], L[i][1], 15000);
    e.ed = SetAcadPoint(L[(i + 1) % 6][0], L[(i + 1) % 6][1], 15000);
    m.push_back(e);
  }
  AddPrism(m,
           {SetAcadPoint(20000, 0, 0), SetAcadPoint(30000, 0, 0), SetAcadPoint(30000, 10000, 0),
            SetAcadPoint(20000, 10000, 0)},
           21000);
  return m;
}

// 6 x 6 boxes 15 m apart, 6 to 11 m wide, 8 to 20 m high.
TLineList District() {
  std::mt19937 rng(4242);
  std::uniform_real_distribution<double> size(6000, 11000), height(8000, 20000);
  TLineList m;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) {
      const long double x = i * 15000.0L, y = j * 15000.0L;
      const long double w = size(rng), d = size(rng);
      AddPrism(m,
               {SetAcadPoint(x, y, 0), SetAcadPoint(x + w, y, 0), SetAcadPoint(x + w, y + d, 0),
                SetAcadPoint(x, y + d, 0)},
               height(rng));
    }
  return m;
}

// `count` points on a circle.
std::vector<TSkyGridRow> Ring(double cx, double cy, double r, int count) {
  std::vector<TSkyGridRow> rows;
  for (int k = 0; k < count; ++k) {
    const double a = 2 * M_PI * k / count;
    char x[32], y[32], no[16];
    std::snprintf(x, sizeof x, "%.1f", cx + r * std::cos(a));
    std::snprintf(y, sizeof y, "%.1f", cy + r * std::sin(a));
    std::snprintf(no, sizeof no, "%d", k + 1);
    TSkyGridRow row;
    row.x = x;
    row.y = y;
    row.name = no;  // the height cell left empty: the plane height MENTAKA
    rows.push_back(row);
  }
  return rows;
}

// The polygon area as the drawing host computes it for a closed polyline.
struct ShoelaceArea : ISkyAreaHost {
  std::optional<double> PolygonArea(const std::vector<TAcadPoint>& v, const std::string&) override {
    long double a = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
      const TAcadPoint& p = v[i];
      const TAcadPoint& q = v[(i + 1) % v.size()];
      a += p.x * q.y - q.x * p.y;
    }
    return static_cast<double>(std::fabs(a) / 2);
  }
};

struct CountingPort : ISkyRecalcPort {
  int done = 0, values = 0;
  void ShowMessage(const std::string&, TSkyMessageOwner) override {}
  void RowComputed(const TSkyRowResult& r) override {
    ++done;
    if (r.status == TSkyRowStatus::Done) ++values;
  }
};

struct Scene {
  TLineList model;
  TSkyRecalcInputs in;
};

Scene MakeScene(int which, int points) {
  Scene s;
  if (which == 0) {
    s.model = Apartment();
    s.in.rows = Ring(15000, 15000, 35000, points);
  } else {
    s.model = District();
    s.in.rows = Ring(43000, 43000, 65000, points);
  }
  s.in.MENTAKA.assign(1, '0');  // metres
  return s;
}

void SetCounters(benchmark::State& state, const Scene& s, std::size_t segments) {
  state.counters["edges"] = static_cast<double>(s.model.size());
  state.counters["points"] = static_cast<double>(s.in.rows.size());
  state.counters["segments/pt"] = static_cast<double>(segments) / static_cast<double>(s.in.rows.size());
}

// The projected soup of every point (no trace).
void BM_Projection(benchmark::State& state) {
  const Scene s = MakeScene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const int typ = SkyType(s.in.settings.hankeiA, s.in.settings.hankeiB);
  TSkyWorkspace sw;
  std::size_t segments = 0;
  for (auto _ : state) {
    segments = 0;
    for (const TSkyGridRow& r : s.in.rows) {
      ProjectSkyMap(sw, s.model, s.in.settings.R(typ), 0, SetAcadPoint(std::stod(r.x), std::stod(r.y), 0), 0);
      segments += sw.ws.AryShadoLine.size();
    }
  }
  SetCounters(state, s, segments);
}

// GetTenkuLine: the projection and the outline trace.
void BM_TenkuLine(benchmark::State& state) {
  const Scene s = MakeScene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const int typ = SkyType(s.in.settings.hankeiA, s.in.settings.hankeiB);
  TSkyWorkspace sw;
  int traced = 0;
  for (auto _ : state) {
    traced = 0;
    for (const TSkyGridRow& r : s.in.rows)
      traced += GetTenkuLine(sw, s.model, s.in.settings, typ, SetAcadPoint(std::stod(r.x), std::stod(r.y), 0), 0);
  }
  state.counters["traced"] = traced;
}

// The whole 再計算.
void BM_Recalculate(benchmark::State& state) {
  const Scene s = MakeScene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  TSkyWorkspace sw;
  ShoelaceArea area;
  CountingPort port;
  for (auto _ : state) {
    port = CountingPort{};
    RecalculateSkyRows(s.model, s.in, sw, &area, port);
  }
  state.counters["values"] = port.values;
}

}  // namespace

// Arguments: scene (0 apartment, 1 district), number of points. The goal is
// the district's 100 points; its 4-point runs give the time per point quickly
// while the outline trace is still quadratic.
BENCHMARK(BM_Projection)->Args({0, 100})->Args({1, 100})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TenkuLine)->Args({0, 100})->Args({1, 4})->Args({1, 100})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Recalculate)->Args({0, 100})->Args({1, 4})->Args({1, 100})->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
