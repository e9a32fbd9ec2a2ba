// Load and save of a large drawing (about 100 000 entities, R2018), reported in MB/s.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "host/core/Document.h"

using namespace shado::host;

namespace {

// A drawing like a building plan with results: lines with thickness, polylines with bulges,
// circles, arcs, texts in Japanese, block references.
const std::string& bigDrawing() {
  static const std::string text = [] {
    auto doc = Document::create("AC1032");
    doc->addLayer("WALLS", 1);
    doc->addLayer("SHADO_JIKOKU", 3);
    const Block& b = doc->addBlock("MARK");
    doc->add(b, Circle({0, 0, 0}, 1));
    doc->add(b, Line({-1, 0, 0}, {1, 0, 0}));
    const Block& ms = doc->modelSpace();
    for (int i = 0; i < 20000; ++i) {
      double x = (i % 200) * 10.0, y = (i / 200) * 10.0;
      Line l({x, y, 0}, {x + 7.5, y + 3.25, 0});
      l.layer = "WALLS";
      l.thickness = 3000;
      doc->add(ms, l);
      LwPolyline pl;
      pl.layer = "SHADO_JIKOKU";
      pl.vertices = {{x, y, 0, 0, 0}, {x + 5, y, 0, 0, 0.414}, {x + 5, y + 5, 0, 0, 0}, {x, y + 5, 0, 0, 0}};
      pl.flags = 1;
      doc->add(ms, pl);
      doc->add(ms, Circle({x + 2, y + 2, 0}, 1.25 + i * 1e-4));
      Text t("日影 " + std::to_string(i), {x, y, 0}, 2.5);
      t.rotationDeg = i % 90;
      doc->add(ms, t);
      doc->add(ms, Insert("MARK", {x + 1, y + 1, 0}));
    }
    return doc->toDxf();
  }();
  return text;
}

void BM_Load(benchmark::State& state) {
  const std::string& text = bigDrawing();
  for (auto _ : state) {
    auto doc = Document::fromBuffer(text);
    benchmark::DoNotOptimize(doc.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["entities"] = 100000;
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

// Writes the drawing once per iteration and reports the bytes written.
void SaveLoop(benchmark::State& state, const Document& doc) {
  size_t size = 0;
  for (auto _ : state) {
    std::string out = doc.toDxf();
    size = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// Saving an unchanged drawing: untouched records are copied.
void BM_SaveUnchanged(benchmark::State& state) {
  auto doc = Document::fromBuffer(bigDrawing());
  SaveLoop(state, *doc);
}
BENCHMARK(BM_SaveUnchanged)->Unit(benchmark::kMillisecond);

// Saving after every entity changed: each record is rewritten from its tags.
void BM_SaveAllModified(benchmark::State& state) {
  auto doc = Document::fromBuffer(bigDrawing());
  std::vector<const Entity*> all;
  for (const Entity& e : doc->modelSpace().entities()) all.push_back(&e);
  for (auto* e : all) doc->setColor(*e, 5);
  doc->clearUndo();
  SaveLoop(state, *doc);
}
BENCHMARK(BM_SaveAllModified)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
