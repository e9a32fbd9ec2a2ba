// The view's frame with what it keeps between frames (entity geometry per zoom band, text
// pictures) against the same frame made from nothing kept: pixel for pixel on the sample
// drawings across zoom bands, and through edits, table changes and their undo.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <tuple>
#include <unordered_set>

#include "DxfSamples.h"
#include "RenderSupport.h"
#include "host/core/Dxf.h"
#include "host/render/EntityIndex.h"

namespace shado::host::test {

namespace {

RenderOptions ViewOptions(const EntityIndex& index, RenderCache& cache, int threads = 1) {
  RenderOptions o;
  o.threads = threads;
  o.index = &index;
  o.cache = &cache;
  o.zoomBands = true;
  o.batchStrokes = true;
  o.smallTextBoxes = true;
  o.textPictures = true;
  return o;
}

// The frame drawn with `kept` and the frame drawn with a cache of its own, made for it alone.
void ExpectKeptFrameIsFreshFrame(const Document& doc, const EntityIndex& index, RenderCache& kept,
                                 const ViewTransform& view) {
  QImage a(view.deviceSize().toSize(), QImage::Format_ARGB32_Premultiplied);
  QImage b = a;
  {
    QPainter p(&a);
    Renderer(doc).render(p, view, ViewOptions(index, kept));
  }
  RenderCache fresh;
  {
    QPainter p(&b);
    Renderer(doc).render(p, view, ViewOptions(index, fresh));
  }
  EXPECT_TRUE(a == b) << "scale " << view.scale();
}

// Where two pictures differ: the count of pixels, the largest difference of a channel, the rows.
std::string Differences(const QImage& a, const QImage& b) {
  int pixels = 0, largest = 0, first = -1, last = -1;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (p == q) continue;
      ++pixels;
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
      if (first < 0) first = y;
      last = y;
    }
  return std::to_string(pixels) + " pixels differ, by up to " + std::to_string(largest) + ", rows " +
         std::to_string(first) + "-" + std::to_string(last);
}

// Whether two pictures differ at most by the last bits of rounding: no channel of a pixel by
// more than eight levels (a turned text's picture is sampled from where each part begins), and
// no more than one pixel in two thousand at all (a stroke or a text missing, moved or drawn
// under another colour is far more than that).
bool RoundingApart(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  int pixels = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (p == q) continue;
      ++pixels;
      if (std::abs(qRed(p) - qRed(q)) > 8 || std::abs(qGreen(p) - qGreen(q)) > 8 ||
          std::abs(qBlue(p) - qBlue(q)) > 8 || std::abs(qAlpha(p) - qAlpha(q)) > 8)
        return false;
    }
  return pixels * 2000 <= a.width() * a.height();
}

}  // namespace

TEST_F(RenderTest, KeptGeometryDrawsTheSamplesAsFreshOneDoes) {
  SKIP_WITHOUT_DXF_SAMPLES();
  const int drawn = ForEachSampleDrawing([](const Document& doc) {
    const QRectF ext2 = Renderer(doc).extents();
    if (ext2.isNull()) return false;
    EntityIndex index(doc);
    RenderCache kept;
    ViewTransform view = ViewTransform::fit(ext2, QSizeF(320, 240));
    // Wheel steps in across several bands and back out: each band's geometry made once and
    // replayed by the steps within it, and again after the zoom left the band and came back.
    const double steps[] = {1, 1.25, 1.25, 1.25, 2.5, 3, 1 / 1.25, 1 / 3.0, 1 / 2.5, 1 / 1.25, 1 / 1.25};
    for (double f : steps) {
      view.zoomAt(QPointF(150, 110), f);
      ExpectKeptFrameIsFreshFrame(doc, index, kept, view);
    }
    return true;
  });
  EXPECT_GE(drawn, 10);
}

namespace {

// The frames of a drawing drawn by one, two and three threads, each keeping its own cache,
// through wheel steps in and out across bands; every few entities highlighted.
void ExpectPartsDrawWhatOneThreadDraws(const Document& doc, QSizeF size, const double* steps, size_t count) {
  const QRectF ext = Renderer(doc).extents();
  EntityIndex index(doc);
  RenderCache one, two, three;
  ViewTransform view = ViewTransform::fit(ext, size);
  std::unordered_set<uint64_t> lit;
  int n = 0;
  for (const Entity& e : doc.modelSpace().entities())
    if (n++ % 7 == 3) lit.insert(e.objectId());
  for (size_t i = 0; i < count; ++i) {
    view.zoomAt(QPointF(size.width() * 0.47, size.height() * 0.46), steps[i]);
    QImage a(view.deviceSize().toSize(), QImage::Format_ARGB32_Premultiplied);
    QImage b = a.copy(), c = a.copy();
    for (auto [image, cache, threads] : {std::tuple(&a, &one, 1), std::tuple(&b, &two, 2), std::tuple(&c, &three, 3)}) {
      RenderOptions o = ViewOptions(index, *cache, threads);
      o.highlighted = lit;
      QPainter p(image);
      Renderer(doc).render(p, view, o);
    }
    EXPECT_TRUE(RoundingApart(a, b)) << "two threads, scale " << view.scale() << ": " << Differences(a, b);
    EXPECT_TRUE(RoundingApart(a, c)) << "three threads, scale " << view.scale() << ": " << Differences(a, c);
  }
}

}  // namespace

// A frame drawn by several threads (the band's missing geometry recorded in pieces, the picture
// in horizontal parts) is the frame one thread draws, but for the last bits of rounding in an
// odd pixel: a generated drawing of enough curves and texts for the recording to go in pieces, and
// every sample drawing, through wheel steps across bands, each way keeping its own cache, a few
// entities highlighted (drawn afresh every frame), pictures whose heights the parts do not divide.
TEST_F(RenderTest, AFrameDrawnInPartsIsTheFrameOneThreadDraws) {
  {
    // Enough curves and texts for a new band's geometry to be recorded in pieces.
    auto doc = Document::create();
    const Block& ms = doc->modelSpace();
    doc->addLayer("外構", 4);
    for (int i = 0; i < 900; ++i) {
      const double x = (i % 30) * 10.0, y = (i / 30) * 10.0;
      Circle c({x, y, 0}, 1 + (i % 5) * 0.7);
      c.color = 1 + i % 7;
      doc->add(ms, c);
      Arc a;
      a.center = {x + 3, y + 2, 0};
      a.radius = 2.5;
      a.startAngleDeg = i % 360;
      a.endAngleDeg = (i * 7) % 360 + 0.5;
      a.layer = "外構";
      doc->add(ms, a);
      Text t("区画" + std::to_string(i), {x - 2, y - 4, 0}, 1.2);
      t.rotationDeg = i % 90;
      doc->add(ms, t);
      doc->add(ms, Line({x, y, 0}, {x + 9, y + 7, 0}));
    }
    const double steps[] = {1, 1.25, 1.25, 1.25, 2.5, 3, 1 / 1.25, 1 / 3.0, 1 / 2.5, 1 / 1.25};
    ExpectPartsDrawWhatOneThreadDraws(*doc, QSizeF(400, 301), steps, std::size(steps));
  }
  SKIP_WITHOUT_DXF_SAMPLES();
  const int drawn = ForEachSampleDrawing([](const Document& doc) {
    if (Renderer(doc).extents().isNull()) return false;
    const double steps[] = {1, 1.25, 1.25, 2.5, 3, 1 / 1.25, 1 / 3.0, 1 / 2.5};
    ExpectPartsDrawWhatOneThreadDraws(doc, QSizeF(320, 241), steps, std::size(steps));
    return true;
  });
  EXPECT_GE(drawn, 10);
}

// What an entity or its layer drew is not replayed once the drawing changed: each change the
// view forwards reaches the kept geometry. A cache that is not told of an entity changed in place
// or of a layer keeps the old picture (so the comparison sees a missed change).
TEST_F(RenderTest, KeptGeometryFollowsEditsTableChangesAndUndo) {
  auto doc = Document::create();
  const Block& ms = doc->modelSpace();
  const Layer& walls = doc->addLayer("壁", 1);
  doc->addLayer("文字", 3);
  for (int i = 0; i < 30; ++i) {
    Line l({i * 4.0, 0, 0}, {i * 4.0 + 3, 30, 0});
    l.layer = "壁";
    doc->add(ms, l);
    Circle c({i * 4.0, 40, 0}, 1.5);
    c.color = 1 + i % 6;
    doc->add(ms, c);
    Text t("棟" + std::to_string(i), {i * 4.0, 50, 0}, 2);
    t.layer = "文字";
    t.rotationDeg = i * 9;
    doc->add(ms, t);
  }
  LwPolyline pl;
  pl.vertices = {{0, 60, 0.5, 0.5, 0.4}, {40, 60, 0, 0, 0}, {60, 75, 0, 0, 0}};
  const Entity& band = doc->add(ms, pl);
  const Entity& first = *ms.entities().begin();

  EntityIndex index(*doc);
  RenderCache kept, untold;
  doc->addListener([&](const Change& c) {
    index.changed(c);
    kept.changed(c);
  });
  const ViewTransform view(QSizeF(300, 220), QPointF(60, 40), 2.4);
  auto frame = [&](RenderCache& cache) {
    QImage img(300, 220, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    Renderer(*doc).render(p, view, ViewOptions(index, cache));
    return img;
  };
  frame(untold);
  QImage before = frame(kept);
  EXPECT_GT(kept.entities(), 60u);

  struct Step {
    const char* what;
    std::function<void()> change;
    bool staleWhenUntold;
  };
  const std::vector<Step> steps = {
      {"an entity moved", [&] { doc->modify(*first.as<Line>(), [](Line& l) { l.end = {80, 10, 0}; }); }, true},
      {"a colour set", [&] { doc->setColor(band, 5); }, true},
      {"an entity deleted", [&] { doc->deleteEntity(band); }, false},
      {"a layer's colour", [&] { doc->modify(walls, [](Layer& l) { l.color = 4; }); }, true},
      {"a layer turned off", [&] { doc->modify(walls, [](Layer& l) { l.color = -4; }); }, true},
      {"an entity added", [&] { doc->add(ms, Circle({30, 20, 0}, 12)); }, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    const QImage after = frame(kept);
    EXPECT_FALSE(after == before);
    ExpectKeptFrameIsFreshFrame(*doc, index, kept, view);
    if (s.staleWhenUntold) {
      EXPECT_FALSE(frame(untold) == after);
    }
    before = after;
  }
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(doc->undo());
    ExpectKeptFrameIsFreshFrame(*doc, index, kept, view);
  }
}


// What an entity draws without asking for the scale is kept once for every band; curves and
// texts are kept per band.
TEST_F(RenderTest, GeometryDrawnWithoutTheScaleIsKeptForEveryBand) {
  struct Case {
    const char* what;
    std::function<void(Document&)> add;
    bool everyBand;
  };
  LwPolyline straight, bulged;
  straight.vertices = {{0, 0, 0, 0, 0}, {10, 0, 0, 0, 0}, {10, 8, 0, 0, 0}};
  bulged.vertices = {{0, 0, 0, 0, 0}, {10, 0, 0, 0, 0.5}, {10, 8, 0, 0, 0}};
  LwPolyline wide = straight;
  wide.vertices[0].startWidth = wide.vertices[0].endWidth = 0.5;
  const std::vector<Case> cases = {
      {"line", [](Document& d) { d.add(d.modelSpace(), Line({0, 0, 0}, {10, 8, 0})); }, true},
      {"straight polyline", [&](Document& d) { d.add(d.modelSpace(), straight); }, true},
      {"polyline with widths", [&](Document& d) { d.add(d.modelSpace(), wide); }, true},
      {"polyline with a bulge", [&](Document& d) { d.add(d.modelSpace(), bulged); }, false},
      {"circle", [](Document& d) { d.add(d.modelSpace(), Circle({5, 4, 0}, 4)); }, false},
      // Laid out once; each frame leaves out what is too small for it.
      {"text", [](Document& d) { d.add(d.modelSpace(), Text("配置図", {0, 0, 0}, 3)); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = Document::create();
    c.add(*doc);
    EntityIndex index(*doc);
    RenderCache cache;
    for (double scale : {8.0, 17.0}) ExpectKeptFrameIsFreshFrame(*doc, index, cache, ViewTransform(QSizeF(200, 160), QPointF(5, 4), scale));
    EXPECT_EQ(cache.entities(), 1u);
    EXPECT_EQ(cache.everyBand(), c.everyBand ? 1u : 0u);
  }
}

// The last four bands' geometry is kept: a zoom back into one of them replays it (an entity
// changed without telling the cache still shows as it was), one into a band dropped since
// draws afresh, each curve at its band's tolerance. An edit drops an entity's geometry of every
// band, the geometry kept for every band included.
TEST_F(RenderTest, KeptBandsReplayAndTheLeastRecentIsDropped) {
  auto doc = Document::create();
  const Block& ms = doc->modelSpace();
  const Entity& round = doc->add(ms, Circle({0, 0, 0}, 40));
  const Entity& edge = doc->add(ms, Line({-50, -45, 0}, {50, -30, 0}));
  for (int i = 0; i < 8; ++i) {
    Arc a;
    a.center = {i * 6.0 - 20, 10, 0};
    a.radius = 2.5 + i;
    a.startAngleDeg = 10;
    a.endAngleDeg = 200;
    doc->add(ms, a);
  }
  doc->add(ms, Text("北側斜線", {-20, 20, 0}, 4));
  EntityIndex index(*doc);
  RenderCache kept;
  bool tell = false;
  doc->addListener([&](const Change& c) {
    index.changed(c);
    if (tell) kept.changed(c);
  });
  auto at = [](double scale) { return ViewTransform(QSizeF(320, 240), QPointF(0, 0), scale); };
  auto frame = [&](RenderCache& cache, double scale) {
    QImage img(320, 240, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    Renderer(*doc).render(p, at(scale), ViewOptions(index, cache));
    return img;
  };
  for (double scale : {2.5, 5.0, 2.2}) ExpectKeptFrameIsFreshFrame(*doc, index, kept, at(scale));
  EXPECT_EQ(kept.bands(), (std::vector<int>{1, 2}));
  const QImage before = frame(kept, 2.5);

  // Changed behind the cache's back: band 1 is replayed as it was kept.
  doc->modify(*round.as<Circle>(), [](Circle& c) { c.radius = 30; });
  EXPECT_TRUE(frame(kept, 2.5) == before);
  // Bands 2 to 5 push band 1 out; back in it, the circle is drawn anew.
  for (double scale : {5.0, 9.0, 20.0, 40.0}) frame(kept, scale);
  EXPECT_EQ(kept.bands(), (std::vector<int>{5, 4, 3, 2}));
  ExpectKeptFrameIsFreshFrame(*doc, index, kept, at(2.5));
  EXPECT_FALSE(frame(kept, 2.5) == before);
  EXPECT_EQ(kept.bands(), (std::vector<int>{1, 5, 4, 3}));

  // Told of its changes, the cache follows an edit of the line (kept for every band) and of the
  // circle into every band kept, and their undo.
  tell = true;
  doc->modify(*edge.as<Line>(), [](Line& l) { l.end = {50, 30, 0}; });
  doc->modify(*round.as<Circle>(), [](Circle& c) { c.center = {10, 5, 0}; });
  for (double scale : {2.5, 40.0, 20.0, 9.0, 2.2}) ExpectKeptFrameIsFreshFrame(*doc, index, kept, at(scale));
  ASSERT_TRUE(doc->undo());
  ASSERT_TRUE(doc->undo());
  for (double scale : {9.0, 2.5, 20.0}) ExpectKeptFrameIsFreshFrame(*doc, index, kept, at(scale));
}

}  // namespace shado::host::test
