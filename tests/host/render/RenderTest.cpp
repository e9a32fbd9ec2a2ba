#include <cmath>

#include "host/render/AciColors.h"
#include "RenderSupport.h"

namespace shado::host::test {
namespace {

const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kWhite(255, 255, 255),
    kBlack(0, 0, 0), kYellow(255, 255, 0);

// Crisp, wide lines so that single pixels can be probed.
RenderOptions crisp() {
  RenderOptions o;
  o.antialias = false;
  o.lineWidth = 3;
  return o;
}

QColor dark() { return Renderer::backgroundColor(RenderOptions{}); }

TEST(AciColors, TableFollowsTheHueAndBrightnessSteps) {
  struct Case { int index; QRgb rgb; } cases[] = {
      {1, qRgb(255, 0, 0)},     {3, qRgb(0, 255, 0)},      {5, qRgb(0, 0, 255)},
      {8, qRgb(65, 65, 65)},    {9, qRgb(128, 128, 128)},  {10, qRgb(255, 0, 0)},
      {11, qRgb(255, 127, 127)}, {12, qRgb(165, 0, 0)},    {19, qRgb(38, 19, 19)},
      {20, qRgb(255, 63, 0)},   {21, qRgb(255, 159, 127)}, {30, qRgb(255, 127, 0)},
      {140, qRgb(0, 191, 255)}, {250, qRgb(51, 51, 51)},   {255, qRgb(255, 255, 255)},
  };
  for (auto c : cases) EXPECT_EQ(aciRgb(c.index), c.rgb) << "index " << c.index;
  // The foreground colour flips with the background; unresolved indices behave like it.
  EXPECT_EQ(aciColor(7, true), kWhite);
  EXPECT_EQ(aciColor(7, false), kBlack);
  EXPECT_EQ(aciColor(256, false), kBlack);
  EXPECT_EQ(aciColor(1, false), kRed);
}

TEST_F(RenderTest, LineColoursResolveAgainstLayers) {
  struct Case {
    const char* name;
    int layerColor;  // of layer "L"
    bool off, frozen;
    int entityColor;
    QColor expected;  // invalid: nothing drawn
  } cases[] = {
      {"explicit red", 3, false, false, 1, kRed},
      {"bylayer green", 3, false, false, kColorByLayer, kGreen},
      {"byblock at top level is the foreground", 3, false, false, kColorByBlock, kWhite},
      {"colour 7 on the dark screen", 3, false, false, 7, kWhite},
      {"layer off", 3, true, false, 1, QColor()},
      {"layer frozen", 3, false, true, 1, QColor()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = Document::create();
    const Layer& l = doc->addLayer("L", c.layerColor);
    doc->modify(l, [&](Layer& x) {
      x.off = c.off;
      if (c.frozen) x.flags |= 1;
    });
    Line line({0, 0, 0}, {100, 0, 0});
    line.layer = "L";
    line.color = c.entityColor;
    doc->add(doc->modelSpace(), line);
    QImage img = draw(*doc, {50, 0}, 1.5, crisp());
    QColor px = at(img, {50, 0}, 1.5, {50, 0});
    if (c.expected.isValid())
      EXPECT_TRUE(near(px, c.expected)) << px.name().toStdString();
    else
      EXPECT_TRUE(near(px, dark())) << px.name().toStdString();
    EXPECT_TRUE(near(at(img, {50, 0}, 1.5, {50, 20}), dark()));  // off the line: background
  }
}

TEST_F(RenderTest, NestedInsertsTransformAndResolveByBlock) {
  auto doc = Document::create();
  // INNER: a BYBLOCK line from (0,0) to (10,0).
  const Block& inner = doc->addBlock("INNER");
  Line l({0, 0, 0}, {10, 0, 0});
  l.color = kColorByBlock;
  doc->add(inner, l);
  // OUTER: INNER at (5,5) turned 90 degrees, its colour BYBLOCK too; base point (1,1).
  const Block& outer = doc->addBlock("OUTER", {1, 1, 0});
  Insert in("INNER", {6, 6, 0});
  in.rotationDeg = 90;
  in.color = kColorByBlock;
  doc->add(outer, in);
  // Model: OUTER at (100,100), twice as large, blue.
  Insert out("OUTER", {100, 100, 0});
  out.scale = {2, 2, 2};
  out.color = 5;
  doc->add(doc->modelSpace(), out);

  // (0,0)-(10,0) -> turned (0,0)-(0,10) -> +(6,6) -(1,1) base -> (5,5)-(5,15) -> x2 -> +(100,100)
  QPointF c(110, 120);
  QImage img = draw(*doc, c, 5, crisp());
  EXPECT_TRUE(near(at(img, c, 5, {110, 112}), kBlue));
  EXPECT_TRUE(near(at(img, c, 5, {110, 128}), kBlue));
  EXPECT_TRUE(near(at(img, c, 5, {110, 134}), dark()));  // beyond its end
  EXPECT_TRUE(near(at(img, c, 5, {118, 110}), dark()));  // where it would lie unturned

  QRectF ext = Renderer(*doc).extents();
  EXPECT_NEAR(ext.left(), 110, 1e-9);
  EXPECT_NEAR(ext.right(), 110, 1e-9);
  EXPECT_NEAR(ext.top(), 110, 1e-9);
  EXPECT_NEAR(ext.bottom(), 130, 1e-9);
}

TEST_F(RenderTest, BlockEntitiesOnLayerZeroTakeTheInsertsLayer) {
  struct Case {
    const char* name;
    bool insertLayerOff, insertLayerFrozen;
    QColor layer0Line, greenLine;  // invalid: not drawn
  } cases[] = {
      {"insert layer on", false, false, kRed, kGreen},
      {"insert layer off hides only what floats on it", true, false, QColor(), kGreen},
      {"insert layer frozen hides the whole block", false, true, QColor(), QColor()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = Document::create();
    const Layer& red = doc->addLayer("RED", 1);
    doc->modify(red, [&](Layer& x) {
      x.off = c.insertLayerOff;
      if (c.insertLayerFrozen) x.flags |= 1;
    });
    doc->addLayer("GREEN", 3);
    const Block& b = doc->addBlock("B");
    doc->add(b, Line({0, 0, 0}, {100, 0, 0}));  // layer 0, BYLAYER
    Line g({0, 20, 0}, {100, 20, 0});
    g.layer = "GREEN";
    doc->add(b, g);
    Insert ins("B", {0, 0, 0});
    ins.layer = "RED";
    doc->add(doc->modelSpace(), ins);
    QImage img = draw(*doc, {50, 10}, 1.5, crisp());
    QColor a = at(img, {50, 10}, 1.5, {50, 0}), g2 = at(img, {50, 10}, 1.5, {50, 20});
    EXPECT_TRUE(near(a, c.layer0Line.isValid() ? c.layer0Line : dark())) << a.name().toStdString();
    EXPECT_TRUE(near(g2, c.greenLine.isValid() ? c.greenLine : dark())) << g2.name().toStdString();
  }
}

// Number of separate inked runs along a device row between two columns.
int runs(const QImage& img, int row, int x0, int x1) {
  int n = 0;
  bool in = false;
  for (int x = x0; x <= x1; ++x) {
    bool inked = !near(img.pixelColor(x, row), dark(), 60);
    if (inked && !in) ++n;
    in = inked;
  }
  return n;
}

TEST_F(RenderTest, LinetypeDashesScaleWithLtscale) {
  auto make = [](const char* ltype, double ltscale) {
    auto doc = Document::create();
    doc->addLinetype("DASHED", "__ __", {5, -5});
    doc->addLinetype("GAPFIRST", "gap first", {-5, 5});
    if (ltscale != 1) doc->setHeaderVar("$LTSCALE", {Tag{40, std::to_string(ltscale)}});
    Line l({0, 0, 0}, {100, 0, 0});
    l.color = 1;
    l.linetype = ltype;
    doc->add(doc->modelSpace(), l);
    return doc;
  };
  // 100 units at 1.5 px per unit: ten 7.5-pixel dashes, or five 15-pixel ones with $LTSCALE 2.
  auto row = [](const Document& d) {
    QImage img = draw(d, {50, 0}, 1.5, crisp());
    int y = static_cast<int>(ViewTransform(QSizeF(200, 200), {50, 0}, 1.5).toDevice({0, 0}).y());
    return runs(img, y, 20, 180);
  };
  EXPECT_EQ(row(*make("CONTINUOUS", 1)), 1);
  EXPECT_EQ(row(*make("DASHED", 1)), 10);
  EXPECT_EQ(row(*make("DASHED", 2)), 5);
  EXPECT_EQ(row(*make("GAPFIRST", 1)), 10);
  // The gap-first pattern leaves the start of the line blank, the dash-first one does not.
  QImage dashed = draw(*make("DASHED", 1), {50, 0}, 1.5, crisp());
  QImage gap = draw(*make("GAPFIRST", 1), {50, 0}, 1.5, crisp());
  EXPECT_FALSE(near(at(dashed, {50, 0}, 1.5, {2, 0}), dark()));
  EXPECT_TRUE(near(at(gap, {50, 0}, 1.5, {2, 0}), dark()));
}

TEST_F(RenderTest, PolylineWidthsAndBulges) {
  auto doc = Document::create();
  LwPolyline wide;
  wide.vertices = {{0, 0}, {100, 0}};
  wide.constantWidth = 10;
  wide.color = 1;
  doc->add(doc->modelSpace(), wide);
  // A half circle below the chord (0,50)-(100,50): bulge 1 turns counter-clockwise.
  LwPolyline arc;
  arc.vertices = {{0, 50, 0, 0, 1}, {100, 50}};
  arc.color = 3;
  doc->add(doc->modelSpace(), arc);
  // A 2D POLYLINE with a tapering segment (width 0 -> 20).
  Polyline taper;
  PolyVertex a, b;
  a.location = {0, -60, 0};
  a.startWidth = 0;
  a.endWidth = 20;
  b.location = {100, -60, 0};
  taper.vertices = {a, b};
  taper.color = 5;
  doc->add(doc->modelSpace(), taper);

  QPointF c(50, 0);
  double s = 1.5;
  QImage img = draw(*doc, c, s, crisp(), 300);
  EXPECT_TRUE(near(at(img, c, s, {50, 4}), kRed));       // inside the 10-wide band
  EXPECT_TRUE(near(at(img, c, s, {50, -4}), kRed));
  EXPECT_TRUE(near(at(img, c, s, {50, 8}), dark()));     // outside it
  EXPECT_TRUE(near(at(img, c, s, {50, 0.5}), kGreen) || near(at(img, c, s, {50, 0}), kGreen));
  EXPECT_TRUE(near(at(img, c, s, {50, 100}), dark()));   // not above the chord
  EXPECT_TRUE(near(at(img, c, s, {95, -68}), kBlue));    // wide end of the taper
  EXPECT_TRUE(near(at(img, c, s, {5, -68}), dark()));    // narrow start
}

TEST_F(RenderTest, ExtrusionDirectionMirrorsCirclesAndArcs) {
  auto doc = Document::create();
  // Seen from below (extrusion -Z) the object x axis points to world -x.
  Circle c({30, 0, 0}, 10);
  c.extrusion = {0, 0, -1};
  c.color = 1;
  doc->add(doc->modelSpace(), c);
  Arc a;  // upper half in its own plane: stays the upper half, mirrored left-right
  a.center = {0, 0, 0};
  a.radius = 40;
  a.startAngleDeg = 0;
  a.endAngleDeg = 90;
  a.extrusion = {0, 0, -1};
  a.color = 3;
  doc->add(doc->modelSpace(), a);
  QPointF ctr(0, 0);
  double s = 2;
  QImage img = draw(*doc, ctr, s, crisp(), 240);
  EXPECT_TRUE(near(at(img, ctr, s, {-30, 10}), kRed));  // circle around (-30,0)
  EXPECT_TRUE(near(at(img, ctr, s, {-20, 0}), kRed));
  EXPECT_TRUE(near(at(img, ctr, s, {40, 0}), dark()));  // not around (30,0)
  // The arc 0..90 degrees runs from world (-40,0) to (0,40): its middle at 135 degrees.
  QPointF mid(40 * std::cos(3 * M_PI / 4), 40 * std::sin(3 * M_PI / 4));
  EXPECT_TRUE(near(at(img, ctr, s, mid), kGreen));
  EXPECT_TRUE(near(at(img, ctr, s, {-mid.x(), mid.y()}), dark()));
}

// Ink rectangle of a single text, in world units.
QRectF textInk(const Text& t, QPointF center, double scale, int size = 400) {
  auto doc = Document::create();
  doc->add(doc->modelSpace(), t);
  RenderOptions o;
  QImage img = draw(*doc, center, scale, o, size);
  QRect r = ink(img, dark());
  if (r.isNull()) return {};
  ViewTransform v(QSizeF(size, size), center, scale);
  return QRectF(v.toWorld(r.bottomLeft() + QPointF(0, 1)), v.toWorld(r.topRight() + QPointF(1, 0))).normalized();
}

TEST_F(RenderTest, TextAlignmentPlacesTheTextAroundItsPoint) {
  struct Case {
    const char* name;
    int h, v;
    // Expected ink edges relative to the alignment point (50,50), in text heights; NAN = free.
    double left, right, bottom, top;
  } cases[] = {
      {"baseline left", 0, 0, 0, NAN, 0, 1},
      {"center", 1, 0, NAN, NAN, 0, 1},
      {"right", 2, 0, NAN, 0, 0, 1},
      {"middle", 4, 0, NAN, NAN, -0.5, 0.5},
      {"top left", 0, 3, 0, NAN, -1, 0},
      {"middle right", 2, 2, NAN, 0, -0.5, 0.5},
  };
  const double h = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Text t("HEH", {50, 50, 0}, h);  // capitals without descenders: the ink is the cap height
    t.hAlign = c.h;
    t.vAlign = c.v;
    t.alignPoint = {50, 50, 0};
    t.hasAlignPoint = c.h || c.v;
    QRectF r = textInk(t, {50, 50}, 4);
    ASSERT_FALSE(r.isNull());
    // Vertical edges are exact (cap height); horizontal ones keep the font's side bearings.
    const double tol = 0.12 * h, side = 0.2 * h;
    if (!std::isnan(c.left)) {
      EXPECT_NEAR(r.left(), 50 + c.left * h, side);
    }
    if (!std::isnan(c.right)) {
      EXPECT_NEAR(r.right(), 50 + c.right * h, side);
    }
    EXPECT_NEAR(r.top(), 50 + c.bottom * h, tol);  // world rect: top() is the smaller y
    EXPECT_NEAR(r.bottom(), 50 + c.top * h, tol);
    if (c.h == 1 || c.h == 4) {
      EXPECT_NEAR(r.center().x(), 50, tol);
    }
  }
}

TEST_F(RenderTest, TextWidthFactorRotationAndCjk) {
  Text base("日本語ABC", {0, 0, 0}, 10);
  QRectF r1 = textInk(base, {30, 0}, 4);
  Text wide = base;
  wide.widthFactor = 2;
  QRectF r2 = textInk(wide, {60, 0}, 2);
  ASSERT_FALSE(r1.isNull());
  ASSERT_FALSE(r2.isNull());
  EXPECT_NEAR(r2.width() / r1.width(), 2.0, 0.15);
  EXPECT_NEAR(r2.height(), r1.height(), 1.0);
  EXPECT_GT(r1.width(), 3 * 10);  // six characters, three of them full-width
  Text up = base;
  up.rotationDeg = 90;
  QRectF r3 = textInk(up, {0, 30}, 4);
  ASSERT_FALSE(r3.isNull());
  EXPECT_NEAR(r3.height(), r1.width(), 2.0);
  EXPECT_LT(r3.right(), 2.0);  // turned left about its insertion point
}

TEST_F(RenderTest, MTextParagraphsStackDownFromTheAttachmentPoint) {
  auto doc = Document::create();
  MText m;
  m.text = "{\\fArial|b1;HEH}\\PHEH\\PHEH";
  m.insert = {0, 0, 0};
  m.height = 10;
  m.attachment = 1;  // top left
  doc->add(doc->modelSpace(), m);
  QImage img = draw(*doc, {20, -25}, 4, RenderOptions{}, 400);
  QRect r = ink(img, dark());
  ViewTransform v(QSizeF(400, 400), {20, -25}, 4);
  QPointF tl = v.toWorld(r.topLeft()), br = v.toWorld(r.bottomRight() + QPoint(1, 1));
  EXPECT_NEAR(tl.x(), 0, 1.5);
  EXPECT_NEAR(tl.y(), 0, 1.5);
  // Three lines 5/3 of the height apart: the last cap line ends at -(2 * 16.7 + 10).
  EXPECT_NEAR(br.y(), -(2 * 10 * 5.0 / 3.0 + 10), 1.5);
}

TEST_F(RenderTest, HighlightedEntitiesAndBlocksUseTheHighlightColour) {
  auto doc = Document::create();
  const Entity& plain = doc->add(doc->modelSpace(), Line({0, 0, 0}, {100, 0, 0}));
  const Block& b = doc->addBlock("B");
  doc->add(b, Line({0, 0, 0}, {100, 0, 0}));
  const Entity& ins = doc->add(doc->modelSpace(), Insert("B", {0, 30, 0}));
  RenderOptions o = crisp();
  o.highlighted = {ins.objectId()};
  o.highlightColor = kYellow;
  QImage img = draw(*doc, {50, 15}, 1.5, o);
  EXPECT_TRUE(near(at(img, {50, 15}, 1.5, {50, 30}), kYellow));
  EXPECT_TRUE(near(at(img, {50, 15}, 1.5, {50, 0}), kWhite));
  o.highlighted = {plain.objectId()};
  img = draw(*doc, {50, 15}, 1.5, o);
  EXPECT_TRUE(near(at(img, {50, 15}, 1.5, {50, 0}), kYellow));
  EXPECT_TRUE(near(at(img, {50, 15}, 1.5, {50, 30}), kWhite));
}

TEST_F(RenderTest, ExtentsLeaveHiddenLayersAndPaperSpaceOut) {
  auto doc = Document::create();
  doc->add(doc->modelSpace(), Circle({0, 0, 0}, 5));
  const Layer& off = doc->addLayer("OFF");
  doc->modify(off, [](Layer& l) { l.off = true; });
  Line far({1000, 1000, 0}, {1001, 1000, 0});
  far.layer = "OFF";
  doc->add(doc->modelSpace(), far);
  Line paper({-500, 0, 0}, {-400, 0, 0});
  paper.paperSpace = true;
  doc->add(doc->modelSpace(), paper);
  QRectF r = Renderer(*doc).extents();
  EXPECT_NEAR(r.left(), -5, 1e-6);
  EXPECT_NEAR(r.right(), 5, 1e-6);
  EXPECT_NEAR(r.top(), -5, 1e-6);
  EXPECT_NEAR(r.bottom(), 5, 1e-6);
  RenderOptions ps;
  ps.paperSpace = true;
  QRectF p = Renderer(*doc).extents(ps);
  EXPECT_NEAR(p.left(), -500, 1e-9);
  EXPECT_NEAR(p.right(), -400, 1e-9);
  EXPECT_TRUE(Renderer(*Document::create()).extents().isNull());
}

TEST(ViewTransform, MapsBothWaysZoomsAtTheCursorAndFits) {
  ViewTransform v(QSizeF(800, 600), {10, 20}, 4);
  for (QPointF p : {QPointF(10, 20), QPointF(-3.5, 7.25), QPointF(1e5, -2e4)}) {
    QPointF back = v.toWorld(v.toDevice(p));
    EXPECT_NEAR(back.x(), p.x(), 1e-9 * std::max(1.0, std::abs(p.x())));
    EXPECT_NEAR(back.y(), p.y(), 1e-9 * std::max(1.0, std::abs(p.y())));
  }
  EXPECT_EQ(v.toDevice({10, 20}), QPointF(400, 300));
  EXPECT_LT(v.toDevice({10, 21}).y(), 300);  // world y up, device y down
  QPointF cursor(123, 456), under = v.toWorld(cursor);
  v.zoomAt(cursor, 2.5);
  EXPECT_NEAR(v.scale(), 10, 1e-12);
  EXPECT_NEAR(v.toWorld(cursor).x(), under.x(), 1e-9);
  EXPECT_NEAR(v.toWorld(cursor).y(), under.y(), 1e-9);
  v.panBy({10, 0});
  EXPECT_NEAR(v.toWorld(cursor + QPointF(10, 0)).x(), under.x(), 1e-9);

  ViewTransform f = ViewTransform::fit(QRectF(0, 0, 200, 50), QSizeF(1000, 1000), 0.1);
  EXPECT_NEAR(f.scale(), 4, 1e-12);  // 800 usable pixels for 200 units
  EXPECT_NEAR(f.toDevice({0, 25}).x(), 100, 1e-9);
  // A single point or nothing still gives a finite view.
  ViewTransform p = ViewTransform::fit(QRectF(5, 5, 0, 0), QSizeF(100, 100));
  EXPECT_TRUE(std::isfinite(p.scale()) && p.scale() > 0);
  EXPECT_EQ(p.toDevice({5, 5}), QPointF(50, 50));
}

}  // namespace
}  // namespace shado::host::test

namespace shado::host::test {
namespace {

TEST_F(RenderTest, SolidHatchFillsItsBoundaryAroundIslands) {
  // Outer path of edges: three lines and a half circle on top; an island as a polyline path.
  const char* dxf =
      "0\nSECTION\n2\nENTITIES\n"
      "0\nHATCH\n5\n1F\n8\n0\n62\n1\n100\nAcDbEntity\n100\nAcDbHatch\n10\n0\n20\n0\n30\n0\n"
      "210\n0\n220\n0\n230\n1\n2\nSOLID\n70\n1\n71\n0\n91\n2\n"
      "92\n1\n93\n4\n"
      "72\n1\n10\n0\n20\n0\n11\n100\n21\n0\n"
      "72\n1\n10\n100\n20\n0\n11\n100\n21\n100\n"
      "72\n2\n10\n50\n20\n100\n40\n50\n50\n0\n51\n180\n73\n1\n"
      "72\n1\n10\n0\n20\n100\n11\n0\n21\n0\n"
      "97\n0\n"
      "92\n2\n72\n0\n73\n1\n93\n4\n10\n40\n20\n40\n10\n60\n20\n40\n10\n60\n20\n60\n10\n40\n20\n60\n"
      "97\n0\n"
      "75\n0\n76\n1\n98\n0\n"
      "0\nENDSEC\n0\nEOF\n";
  auto doc = Document::fromBuffer(dxf);
  QPointF c(50, 75);
  double s = 1.2;
  QImage img = draw(*doc, c, s, crisp());
  EXPECT_TRUE(near(at(img, c, s, {20, 20}), kRed));
  EXPECT_TRUE(near(at(img, c, s, {50, 140}), kRed));   // inside the half circle
  EXPECT_TRUE(near(at(img, c, s, {50, 50}), dark()));  // the island
  EXPECT_TRUE(near(at(img, c, s, {8, 145}), dark()));  // outside the half circle's corner
  EXPECT_TRUE(near(at(img, c, s, {120, 50}), dark()));
}

}  // namespace
}  // namespace shado::host::test

namespace shado::host::test {
namespace {

TEST_F(RenderTest, DeepZoomStillDrawsLinesThatReachFarOutside) {
  auto doc = Document::create();
  Line h({-1e18, 0, 0}, {1e18, 0, 0});
  h.color = 1;
  doc->add(doc->modelSpace(), h);
  Line d({-3e15, -3e15, 0}, {3e15, 3e15, 0});  // the diagonal y = x
  d.color = 3;
  doc->add(doc->modelSpace(), d);
  LwPolyline wide;  // a wide band reaching far out
  wide.vertices = {{-1e16, -30}, {1e16, -30}};
  wide.constantWidth = 8;
  wide.color = 5;
  doc->add(doc->modelSpace(), wide);
  QPointF c(0, 0);
  double s = 2;
  QImage img = draw(*doc, c, s, crisp());
  EXPECT_TRUE(near(at(img, c, s, {-40, 0}), kRed));
  EXPECT_TRUE(near(at(img, c, s, {40, 0}), kRed));
  EXPECT_TRUE(near(at(img, c, s, {-20, -20}), kGreen));
  EXPECT_TRUE(near(at(img, c, s, {20, 20}), kGreen));
  EXPECT_TRUE(near(at(img, c, s, {0, -30}), kBlue));
  EXPECT_TRUE(near(at(img, c, s, {0, 20}), dark()));
}

}  // namespace
}  // namespace shado::host::test
