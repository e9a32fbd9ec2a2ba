// The view's entity index: what it finds through edits and undo, and the frame drawn through it
// against the frame drawn by walking every entity.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "RenderSupport.h"
#include "host/render/EntityIndex.h"

namespace shado::host::test {

namespace {

std::vector<uint64_t> Ids(const std::vector<EntityIndex::Hit>& hits) {
  std::vector<uint64_t> ids;
  for (const auto& h : hits) ids.push_back(h.entity->objectId());
  return ids;
}

// What an index should find: every model-space entity whose box meets the rectangle, by a walk.
std::vector<uint64_t> Expected(const Document& doc, const QRectF& r) {
  std::vector<uint64_t> ids;
  for (const Entity& e : doc.modelSpace().entities()) {
    if (e.paperSpace) continue;
    const Box3 b = doc.extents(e);
    if (b.empty()) continue;
    // (texts are found a little farther out: their boxes are padded for wider fonts)
    if (b.max.x < r.left() || b.min.x > r.right() || b.max.y < r.top() || b.min.y > r.bottom()) continue;
    ids.push_back(e.objectId());
  }
  return ids;
}

}  // namespace

// An index kept current by the document's changes finds what a walk finds, in drawing order,
// after additions, moves, deletions, their undo, and a block redefined under its INSERT.
TEST(EntityIndex, FindsWhatAWalkFindsThroughEditsAndUndo) {
  auto doc = Document::create();
  EntityIndex index(*doc);
  doc->addListener([&](const Change& c) { index.changed(c); });
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> at(0, 1000);
  const Block& ms = doc->modelSpace();
  for (int i = 0; i < 400; ++i) {
    const double x = at(rng), y = at(rng);
    if (i % 3 == 0)
      doc->add(ms, Circle({x, y, 0}, 2 + i % 7));
    else
      doc->add(ms, Line({x, y, 0}, {x + 10, y + (i % 5), 0}));
  }
  doc->add(ms, Line({-5000, 500, 0}, {5000, 510, 0}));  // across the whole drawing: the large list
  const Block& b = doc->addBlock("B");
  doc->add(b, Line({0, 0, 0}, {20, 0, 0}));
  const Insert& ins = doc->add(ms, Insert("B", {300, 300, 0}));
  Line paper({0, 0, 0}, {1000, 1000, 0});
  paper.paperSpace = true;
  doc->add(ms, paper);  // paper space: not in the model's index

  const std::vector<QRectF> views = {QRectF(0, 0, 1000, 1000), QRectF(250, 250, 100, 80), QRectF(299, 299, 3, 3),
                                     QRectF(1500, 1500, 10, 10), QRectF(-6000, 505, 20, 1)};
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    for (const QRectF& r : views) EXPECT_EQ(Ids(index.query(r)), Expected(*doc, r)) << r.x() << "," << r.y();
  };
  check("built");

  std::vector<const Entity*> all;
  for (const Entity& e : ms.entities()) all.push_back(&e);
  {
    Document::UndoGroup group(*doc);
    doc->modify(*all[5]->as<Line>(), [](Line& l) { l.start = {305, 305, 0}, l.end = {310, 301, 0}; });
    doc->deleteEntity(*all[7]);
    doc->add(ms, Line({2000, 2000, 0}, {2010, 2010, 0}));  // beyond the grid it was built for
    doc->add(ms, Circle({301, 301, 0}, 0.5));
  }
  EXPECT_GT(index.pending(), 0u);
  check("edited");
  EXPECT_EQ(index.query(QRectF(1995, 1995, 20, 20)).size(), 1u);
  ASSERT_TRUE(doc->undo());
  check("undone");
  // A block redefined moves what its INSERTs show.
  doc->add(b, Line({0, 0, 0}, {0, 500, 0}));
  check("block changed");
  (void)ins;
}

// Drawn through the index (the entities near the view only) a frame is the frame drawn by
// walking every entity: inserts with attributes, an array, texts, a zoomed-in part.
TEST_F(RenderTest, AFrameThroughTheIndexIsTheFrameOfAWalk) {
  auto doc = Document::create();
  const Block& ms = doc->modelSpace();
  for (int i = 0; i < 60; ++i) {
    Line l({i * 3.0, 0, 0}, {i * 3.0 + 2, 40, 0});
    l.color = 1 + i % 7;
    doc->add(ms, l);
    doc->add(ms, Circle({i * 3.0, 50, 0}, 1 + i % 3));
    Text t("棟" + std::to_string(i), {i * 3.0, 60, 0}, 1.5);
    t.rotationDeg = i * 7;
    doc->add(ms, t);
  }
  const Block& b = doc->addBlock("B");
  doc->add(b, Circle({0, 0, 0}, 4));
  doc->add(b, Line({-4, -4, 0}, {4, 4, 0}));
  Insert one("B", {40, 80, 0});
  Attrib a;
  a.text = "A1";
  a.insert = {40, 86, 0};
  a.height = 2;
  one.attribs.push_back(a);
  doc->add(ms, one);
  Insert grid("B", {100, 80, 0});
  grid.columns = 3;
  grid.rows = 2;
  grid.columnSpacing = 12;
  grid.rowSpacing = 10;
  grid.rotationDeg = 15;
  doc->add(ms, grid);

  EntityIndex index(*doc);
  for (auto [center, scale] : {std::pair{QPointF(90, 50), 1.1}, std::pair{QPointF(45, 55), 6.0},
                               std::pair{QPointF(110, 85), 9.0}}) {
    SCOPED_TRACE(scale);
    RenderOptions walk;
    RenderOptions indexed;
    indexed.index = &index;
    const QImage expect = draw(*doc, center, scale, walk, 240);
    const QImage got = draw(*doc, center, scale, indexed, 240);
    EXPECT_TRUE(expect == got);
  }
}

// Entities smaller than a pixel: one dot each on their pixel, several on one pixel one dot;
// the walk draws them as tiny strokes on those same pixels.
TEST_F(RenderTest, EntitiesSmallerThanAPixelAreDots) {
  auto doc = Document::create();
  const Block& ms = doc->modelSpace();
  for (int i = 0; i < 50; ++i) doc->add(ms, Circle({10.0 + (i % 5) * 0.001, 10, 0}, 0.01));  // one pixel
  doc->add(ms, Line({30, 30, 0}, {30.02, 30.01, 0}));
  doc->add(ms, Line({0, 0, 0}, {40, 0, 0}));  // long: drawn as a line
  EntityIndex index(*doc);
  RenderOptions o;
  o.antialias = false;
  o.index = &index;
  const QImage img = draw(*doc, {20, 20}, 4, o, 200);
  const QColor bg = Renderer::backgroundColor(o);
  int dots = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (!near(img.pixelColor(x, y), bg, 10) && y != 180 && y != 179 && y != 181) ++dots;
  EXPECT_EQ(dots, 2);
  EXPECT_FALSE(near(at(img, {20, 20}, 4, {10, 10}), bg, 10));
  EXPECT_FALSE(near(at(img, {20, 20}, 4, {30.01, 30.005}), bg, 10));  // the middle of its box
  EXPECT_FALSE(near(at(img, {20, 20}, 4, {20, 0}), bg, 10));
}

}  // namespace shado::host::test
