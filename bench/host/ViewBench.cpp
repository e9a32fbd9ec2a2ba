// The drawing view's frame: one paint of a generated 100 000-entity site plan (lines, polylines
// with bulges, circles, arcs and Japanese texts) into a 1600 x 1000 picture, through the
// renderer and options the window paints with, offscreen. At extents and zoomed in to a few
// hundred entities, walked, through the index, and as the window paints (see BM_ViewFrame). The
// first frame fills the view's caches; the figures are the frames after it.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <memory>
#include <string>

#include "host/core/Document.h"
#include "host/render/EntityIndex.h"
#include "host/render/Headless.h"
#include "host/render/Renderer.h"
#include "SitePlan.h"

using namespace shado::host;

namespace {

struct Fixture {
  Fixture() {
    ensureGuiApplication();
    doc = bench::MakeSitePlan(100000);
    index = std::make_unique<EntityIndex>(*doc);
    extents = Renderer(*doc).extents();
    index->size();  // built before the first frame, as the window's first paint does
  }
  std::unique_ptr<Document> doc;
  std::unique_ptr<EntityIndex> index;
  QRectF extents;
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

// Arguments: zoom (0: extents, 1: zoomed in 40 times, a few hundred entities); how (0: every
// entity walked; 1: through the index with the text layouts cached, the former window frame;
// 2: as the window paints now, the geometry cached per zoom band, strokes batched by colour,
// texts of a pixel or two as boxes); wheel (0: the same view again; 1: every frame one wheel
// step further in or out, three in then three out, crossing zoom bands on the way; 2: the same
// steps, each finding no band's geometry kept, as a zoom into a band not seen lately does);
// threads (how 2: the threads the frame is drawn by; the window draws with two on this machine).
void BM_ViewFrame(benchmark::State& state) {
  Fixture& f = Shared();
  const QSize size(1600, 1000);
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  ViewTransform view = ViewTransform::fit(f.extents, QSizeF(size));
  if (state.range(0) == 1) view.zoomAt(QPointF(800, 500), 40);
  RenderOptions options;
  RenderCache cache;
  if (state.range(1) >= 1) {
    options.index = f.index.get();
    options.cache = &cache;
  }
  if (state.range(1) == 2) {
    options.zoomBands = true;
    options.batchStrokes = true;
    options.smallTextBoxes = true;
    options.textPictures = true;
    options.threads = static_cast<int>(state.range(3));
  }
  const Renderer renderer(*f.doc);
  {
    QPainter p(&image);
    renderer.render(p, view, options);  // the first frame: texts laid out into the cache
  }
  const double steps[] = {1.25, 1.25, 1.25, 1 / 1.25, 1 / 1.25, 1 / 1.25};
  size_t step = 0;
  for (auto _ : state) {
    if (state.range(2) >= 1) view.zoomAt(QPointF(700, 450), steps[step++ % 6]);
    if (state.range(2) == 2) cache.forgetBands();
    QPainter p(&image);
    renderer.render(p, view, options);
  }
  const QRectF vis = view.visibleWorld();
  state.counters["visible"] = static_cast<double>(f.index->query(vis).size());
}
BENCHMARK(BM_ViewFrame)
    ->ArgNames({"zoomed", "how", "wheel", "threads"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1, 2}, {1}})
    ->ArgsProduct({{0, 1}, {2}, {0, 1, 2}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The index kept through an edit: one entity moved and the next frame's query.
void BM_IndexEdit(benchmark::State& state) {
  Fixture& f = Shared();
  const QRectF vis(f.extents.center(), QSizeF(100, 60));
  for (auto _ : state) {
    Change c{Change::Kind::EntityModified, f.doc->modelSpace().entities().begin()->objectId()};
    f.index->changed(c);
    benchmark::DoNotOptimize(f.index->query(vis).size());
  }
}
BENCHMARK(BM_IndexEdit)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
