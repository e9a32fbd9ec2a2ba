// The drawing view's frame: one paint of a generated 100 000-entity site plan (lines, polylines
// with bulges, circles, arcs and Japanese texts) into a 1600 x 1000 picture, through the
// renderer and options the window paints with, offscreen. At extents and zoomed in to a few
// hundred entities; each with the view's entity index (what the window does) and without it
// (every entity walked, the former frame). The first frame fills the view's cache of text
// layouts; the figures are the frames after it, as the wheel's steps are.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <memory>
#include <string>

#include "host/core/Document.h"
#include "host/render/EntityIndex.h"
#include "host/render/Headless.h"
#include "host/render/Renderer.h"

using namespace shado::host;

namespace {

// Five entities per plot, plots 12.5 units apart in rows of 300, on 20 layers.
std::unique_ptr<Document> SitePlan(int entities) {
  auto doc = Document::create("AC1032", "ANSI_932");
  static const char* kinds[] = {"建物", "道路", "敷地", "隣地", "樹木", "文字", "寸法", "設備", "外構", "境界"};
  std::vector<std::string> layers;
  for (int i = 0; i < 20; ++i) {
    layers.push_back(std::string(kinds[i % 10]) + "_" + std::to_string(i / 10 + 1));
    doc->addLayer(layers.back(), 1 + i % 9);
  }
  const Block& ms = doc->modelSpace();
  const int plots = entities / 5;
  for (int i = 0; i < plots; ++i) {
    const double x = (i % 300) * 12.5 + 1e5 + (i % 7) * 0.1, y = (i / 300) * 12.5 + 2e5 + (i % 11) * 0.01;
    Line l({x, y, 0}, {x + 7.5 + i * 1e-3, y + 3.25, 0});
    l.layer = layers[static_cast<size_t>(i % 20)];
    doc->add(ms, l);
    LwPolyline pl;
    pl.layer = layers[static_cast<size_t>((i + 1) % 20)];
    pl.vertices = {{x, y, 0, 0, 0}, {x + 2.375, y - 0.25, 0, 0, 0}, {x + 5.125, y, 0, 0, 0.41421356237},
                   {x + 5.375, y + 2.125, 0, 0, 0}, {x + 5.125, y + 4.75, 0, 0, 0}, {x + 3.75, y + 5.5, 0, 0, 0},
                   {x + 2.5, y + 6.0625, 0, 0, 0}, {x + 1.25, y + 5.5, 0, 0, 0}, {x + 0.625, y + 5.25, 0, 0, 0},
                   {x - 0.125, y + 3.5, 0, 0, 0}, {x - 0.25, y + 2.625, 0, 0, 0}, {x, y + 1.75, 0, 0, -0.125}};
    pl.flags = 1;
    doc->add(ms, pl);
    Circle c({x + 2, y + 2, 0}, 1.25 + i * 1e-4);
    c.layer = layers[static_cast<size_t>((i + 2) % 20)];
    doc->add(ms, c);
    Arc a;
    a.center = {x + 3, y + 1, 0};
    a.radius = 2.5;
    a.startAngleDeg = i % 360;
    a.endAngleDeg = (i * 7) % 360 + 0.5;
    a.layer = layers[static_cast<size_t>((i + 3) % 20)];
    doc->add(ms, a);
    Text t("第" + std::to_string(i) + "号棟 木造二階建 延床面積 " + std::to_string(100 + i % 900) + ".25㎡", {x, y - 1.5, 0}, 0.8);
    t.rotationDeg = i % 90;
    t.layer = layers[static_cast<size_t>((i + 5) % 20)];
    doc->add(ms, t);
  }
  return doc;
}

struct Fixture {
  Fixture() {
    ensureGuiApplication();
    doc = SitePlan(100000);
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

// Arguments: zoom (0: extents, 1: zoomed in 40 times, a few hundred entities), index (0 without, 1 with).
void BM_ViewFrame(benchmark::State& state) {
  Fixture& f = Shared();
  const QSize size(1600, 1000);
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  ViewTransform view = ViewTransform::fit(f.extents, QSizeF(size));
  if (state.range(0) == 1) view.zoomAt(QPointF(800, 500), 40);
  RenderOptions options;
  RenderCache cache;
  if (state.range(1) == 1) {
    options.index = f.index.get();
    options.cache = &cache;
  }
  const Renderer renderer(*f.doc);
  {
    QPainter p(&image);
    renderer.render(p, view, options);  // the first frame: texts laid out into the cache
  }
  for (auto _ : state) {
    QPainter p(&image);
    renderer.render(p, view, options);
  }
  const QRectF vis = view.visibleWorld();
  state.counters["visible"] = static_cast<double>(f.index->query(vis).size());
}
BENCHMARK(BM_ViewFrame)
    ->ArgNames({"zoomed", "index"})
    ->ArgsProduct({{0, 1}, {0, 1}})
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
