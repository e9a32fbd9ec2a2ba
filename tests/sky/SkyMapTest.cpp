// The sky map and its tables as drawing items: the map's scale lines and
// circles, the hatch, the position marks, the area table and the position
// table, measured against the geometry they must have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "SkyModels.h"
#include "sky/SkyFactor.h"
#include "sky/SkyMap.h"

using namespace shado;
using namespace shado::sky;

namespace {

using Kind = TSkyItem::Kind;

std::vector<const TSkyItem*> Of(const TSkyItems& items, Kind kind, const std::string& layer) {
  std::vector<const TSkyItem*> out;
  for (const TSkyItem& it : items)
    if (it.kind == kind && it.layer == layer) out.push_back(&it);
  return out;
}

const TSkyItem* TextOf(const TSkyItems& items, const std::string& text) {
  for (const TSkyItem& it : items)
    if (it.kind == Kind::Text && it.text == text) return &it;
  return nullptr;
}

TEST(SkyMapFrame, ScaleLinesAndCirclesByInterval) {
  const long double R = 2500, u = 150;
  struct Case {
    double interval;
    int lines, dashedLines, circles;
    std::size_t solidEvery;              // degrees between solid scale lines
    std::vector<double> solidCircleCos;  // cos(90° − k·interval) of the solid circles
  } cases[] = {{30, 12, 8, 1, 90, {}},
               {10, 36, 24, 7, 30, {std::cos(60 * M_PI / 180), std::cos(30 * M_PI / 180)}},
               {0, 0, 0, 0, 1, {}}};
  TSkyLayers layers;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    const TSkyItems f = TenkuzuFrame(R, u, c.interval, layers);
    const auto lines = Of(f, Kind::Line, layers.memori);
    const auto circles = Of(f, Kind::Circle, layers.memori);
    ASSERT_EQ(static_cast<int>(lines.size()), c.lines);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const TSkyItem* i) { return i->dashed; }),
              c.dashedLines);
    ASSERT_EQ(static_cast<int>(circles.size()), c.circles);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const long double a = static_cast<long double>(k) * c.interval * M_PI / 180;
      EXPECT_NEAR(static_cast<double>(lines[k]->b.x), 2500 * std::cos(static_cast<double>(a)), 1e-9);
      EXPECT_NEAR(static_cast<double>(lines[k]->b.y), 2500 * std::sin(static_cast<double>(a)), 1e-9);
      EXPECT_EQ(lines[k]->dashed, (k * static_cast<std::size_t>(c.interval)) % c.solidEvery != 0);
    }
    std::vector<double> solid;
    for (const TSkyItem* ci : circles)
      if (!ci->dashed) solid.push_back(ci->radius / 2500);
    ASSERT_EQ(solid.size(), c.solidCircleCos.size());
    for (std::size_t i = 0; i < solid.size(); ++i) EXPECT_NEAR(solid[i], c.solidCircleCos[i], 1e-12);
    if (c.interval == 30) {
      EXPECT_NEAR(circles[0]->radius, 1250, 1e-9);
    }
    // Circle, four marks and four letters on the map's layer whatever the interval.
    EXPECT_EQ(Of(f, Kind::Circle, layers.tenku).size(), 1u);
    EXPECT_EQ(Of(f, Kind::Line, layers.tenku).size(), 4u);
    const TSkyItem* n = TextOf(f, "N");
    ASSERT_NE(n, nullptr);
    EXPECT_DOUBLE_EQ(static_cast<double>(n->a.y), 2650);
    EXPECT_DOUBLE_EQ(n->height, 120);
    EXPECT_NEAR(TextOf(f, "S")->rotation, M_PI, 1e-15);
  }
}

// A square region around the centre: every ray leaves it once.
TLineList Square(long double half) {
  const TAcadPoint p[] = {SetAcadPoint(-half, -half, 0), SetAcadPoint(half, -half, 0), SetAcadPoint(half, half, 0),
                          SetAcadPoint(-half, half, 0)};
  TLineList out;
  for (int i = 0; i < 4; ++i) {
    TLineEnt e;
    e.st = p[i];
    e.ed = p[(i + 1) % 4];
    out.push_back(e);
  }
  return out;
}

TEST(SkyMapHatch, RaysEveryIntervalFromTheRegionToTheRim) {
  const long double R = 2500;
  const TLineList sq = Square(1000);
  const TMapTransform plain = MapTransform(SetAcadPoint(10000, 0, 0), 90, true);
  TSkyItems h = HatchItems(sq, R, 20, plain, "H");
  ASSERT_EQ(h.size(), 18u);
  EXPECT_DOUBLE_EQ(static_cast<double>(h[0].a.x), 11000);
  EXPECT_DOUBLE_EQ(static_cast<double>(h[0].b.x), 12500);
  for (std::size_t k = 0; k < h.size(); ++k) {
    const double a = static_cast<double>(k) * 20 * M_PI / 180;
    EXPECT_NEAR(static_cast<double>(h[k].b.x), 10000 + 2500 * std::cos(a), 1e-9);
    EXPECT_NEAR(static_cast<double>(h[k].b.y), 2500 * std::sin(a), 1e-9);
  }
  EXPECT_TRUE(HatchItems(sq, R, 0, plain, "H").empty());
  // Placed turned for true north 60: everything turns by −30°; unturned without 天空図回転.
  h = HatchItems(sq, R, 20, MapTransform(SetAcadPoint(0, 0, 0), 60, true), "H");
  EXPECT_NEAR(static_cast<double>(h[0].b.x), 2500 * std::cos(-M_PI / 6), 1e-9);
  EXPECT_NEAR(static_cast<double>(h[0].b.y), 2500 * std::sin(-M_PI / 6), 1e-9);
  h = HatchItems(sq, R, 20, MapTransform(SetAcadPoint(0, 0, 0), 60, false), "H");
  EXPECT_NEAR(static_cast<double>(h[0].b.y), 0, 1e-9);
}

TEST(SkyMapAreaTable, GridTextsAndDerivation) {
  TAreaTable t;
  t.scale = 100;
  t.u = 150;  // type A text 1.5 at 1:100
  t.R = 2500;
  t.memori = "30";
  t.mentaka = "1.5";
  for (int i = 1; i <= 5; ++i) {
    TSansya r;
    r.no = i;
    r.teihen = 2000;
    r.takasa = 500;
    r.menseki = Round3(Round5(r.teihen / 100) * Round5(r.takasa / 100 * 0.5));
    t.S += r.menseki;
    t.rows.push_back(r);
  }
  t.thetaDeg = 90;
  t.C3 = 1963.495;
  t.sector = 1963.4954084936207 * 90 / 360;
  const TSkyItems items = AreaTableItems(t, "T");
  const long double l = 300;
  std::vector<const TSkyItem*> horizontal, vertical;
  for (const TSkyItem& it : items)
    if (it.kind == Kind::Line) (it.a.y == it.b.y ? horizontal : vertical).push_back(&it);
  ASSERT_EQ(horizontal.size(), 8u);
  EXPECT_EQ(horizontal.front()->a.y, 0);
  EXPECT_EQ(horizontal.back()->a.y, -7 * l);
  for (const TSkyItem* h : horizontal) EXPECT_EQ(h->b.x - h->a.x, 4800);  // 48 paper mm wide
  ASSERT_EQ(vertical.size(), 5u);
  for (const TSkyItem* v : vertical) {
    const bool merged = v->a.x == 4 * l || v->a.x == 8 * l;  // the sum row is one cell from 0 to 12l
    EXPECT_EQ(v->b.y, merged ? -6 * l : -7 * l) << static_cast<double>(v->a.x);
  }
  const TSkyItem* base = TextOf(items, "20.00000");
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->a.x, 7.5L * l);
  EXPECT_EQ(base->a.y, -1.5L * l);
  EXPECT_EQ(base->halign, 2);
  ASSERT_NE(TextOf(items, "5.00000"), nullptr);
  ASSERT_NE(TextOf(items, "50.000"), nullptr);
  EXPECT_EQ(TextOf(items, "50.000")->a.x, 15.5L * l);
  EXPECT_NE(TextOf(items, "250.000"), nullptr);  // the sum
  EXPECT_NE(TextOf(items, "三斜面積合計"), nullptr);
  EXPECT_NE(TextOf(items, "正射影　測定面高さ = 1.500 m"), nullptr);
  EXPECT_NE(TextOf(items, "天空図半径(R) = 25.000(図寸mm)"), nullptr);
  EXPECT_NE(TextOf(items, "三斜計算　最大分割角 = 10%%d"), nullptr);
  EXPECT_NE(TextOf(items, "扇形面積 (扇形中心角 = 90.000%%d)"), nullptr);
  EXPECT_NE(TextOf(items, "三斜計算　　天空率"), nullptr);
  // (C3 − round3(sector − S)) / C3 × 100 with sector − S = 490.874 − 250 = 240.874.
  const TSkyItem* last = TextOf(items, "(1963.495 - 240.874 ) / 1963.495 * 100 = 87.732%");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->a.y, -11.5L * l);
  for (const TSkyItem& it : items) {
    EXPECT_EQ(it.layer, "T");
    if (it.kind == Kind::Text) {
      EXPECT_EQ(it.height, 150);
      EXPECT_EQ(it.width, 0.8);
      EXPECT_EQ(it.valign, 2);
    }
  }
}

// Across a gap in the view the table lists every sector, then their sum; the
// derivation below moves down by those rows and uses the sum.
TEST(SkyMapAreaTable, OneRowPerSectorAndTheirSum) {
  TAreaTable t;
  t.R = 2500;
  t.scale = 100;
  t.u = 150;
  t.memori = "10";
  t.mentaka = "0";
  TSansya r;
  r.no = 1;
  r.teihen = 2000;
  r.takasa = 500;
  r.menseki = 50;
  t.rows = {r};
  t.S = 50;
  t.sectors = {{30, 1963.4954084936207 * 30 / 360}, {45, 1963.4954084936207 * 45 / 360}};
  t.thetaDeg = 75;
  t.sector = t.sectors[0].second + t.sectors[1].second;
  t.C3 = 1963.495;
  const TSkyItems items = AreaTableItems(t, "T");
  const long double l = 300;
  const TSkyItem* a = TextOf(items, "扇形面積 (扇形中心角 = 30.000%%d)");
  const TSkyItem* b = TextOf(items, "扇形面積 (扇形中心角 = 45.000%%d)");
  const TSkyItem* sum = TextOf(items, "扇形面積合計 (扇形中心角 = 75.000%%d)");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(a->a.y, -3.5L * l);
  EXPECT_EQ(b->a.y, -4.5L * l);
  EXPECT_EQ(sum->a.y, -5.5L * l);
  ASSERT_NE(TextOf(items, "163.625"), nullptr);  // 1963.495 × 30 / 360
  ASSERT_NE(TextOf(items, "245.437"), nullptr);
  EXPECT_EQ(TextOf(items, "409.062")->a.y, -5.5L * l);  // the sum of the sectors
  // sector − S = 359.062; (1963.495 − 359.062) / 1963.495 × 100 = 81.713.
  const TSkyItem* last = TextOf(items, "(1963.495 - 359.062 ) / 1963.495 * 100 = 81.713%");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->a.y, -9.5L * l);
}

TEST(SkyMapPositionTable, RowsSortedDirectionsFoldedAndSize) {
  struct Dir {
    double houido, north;
    const char* shown;
  } dirs[] = {{300, 90, "-60.000"}, {270, 90, "270.000"}, {355, 80, "5.000"}, {0, 90, "0.000"}, {90, 0, "180.000"}};
  for (const Dir& d : dirs) EXPECT_EQ(FormatFixed(TateitiDirection(d.houido, d.north), 3), d.shown) << d.houido;

  TTateitiTable t;
  t.scale = 100;
  t.R = 2500;
  t.t = 150;
  t.north = 90;
  t.memori = "30";
  t.mentaka = "0";
  t.rows = {{3, 12000, 9000, 300, 30, 2000}, {0, 1, 1, 1, 1, 1}, {1, 5000, 15000, 270, 70, 900}};
  const TSkyItems items = TateitiTableItems(t, "P");
  const long double u = 300;
  std::vector<const TSkyItem*> horizontal;
  long double right = 0;
  for (const TSkyItem& it : items)
    if (it.kind == Kind::Line && it.a.y == it.b.y) {
      horizontal.push_back(&it);
      right = std::max(right, it.b.x);
    }
  // k = 0 … n + 3 without k = 2, the last at −(n + 3)u.
  ASSERT_EQ(horizontal.size(), 5u);
  EXPECT_EQ(horizontal.back()->a.y, -5 * u);
  EXPECT_EQ(right, 5400);
  const TSkyItem* one = TextOf(items, "[1]");
  const TSkyItem* three = TextOf(items, "[3]");
  ASSERT_TRUE(one && three);
  EXPECT_EQ(one->a.y, -3.5L * u);
  EXPECT_EQ(three->a.y, -4.5L * u);
  EXPECT_EQ(TextOf(items, "[0]"), nullptr);
  EXPECT_NE(TextOf(items, "-60.000"), nullptr);
  EXPECT_EQ(TextOf(items, "-60.000")->width, 0.75);
  EXPECT_EQ(TextOf(items, "270.000")->a.y, -3.5L * u);
  EXPECT_NE(TextOf(items, "12.000"), nullptr);
  // R·cos h in paper mm, as the column and the radius line above it say: 2000 drawing units at 1:100.
  ASSERT_NE(TextOf(items, "20.000"), nullptr);
  EXPECT_EQ(TextOf(items, "20.000")->a.x, 17.75L * u);
  EXPECT_NE(TextOf(items, "天空図半径(R) = 25.000 (図寸mm)"), nullptr);
  EXPECT_NE(TextOf(items, "建物位置確認表"), nullptr);
}

TEST(SkyMapPositionMarks, NearestCornerInTheRowsDirectionAndOneMarkPerPoint) {
  // Corners of a map turned for true north 60; the rows carry drawing directions.
  const double north = 60;
  const long double turn = (north - 90) * M_PI / 180;
  const std::vector<TAcadPoint> corners = {PolarPoint(TAcadPoint{}, 0.5L - turn, 1500),
                                           PolarPoint(TAcadPoint{}, 0.5L - turn, 1000),
                                           PolarPoint(TAcadPoint{}, 2.0L - turn, 800)};
  const double deg = 180 / M_PI;
  std::vector<TTateiti> rows = {{0, 5000, 9000, 0.5 * deg, 60, 1000},
                                {0, 5000, 9000, 0.5 * deg, 60, 1000},  // the same point again
                                {0, 7000, 3000, 2.0 * deg, 20, 800},
                                {0, 7000, 3000, 3.0 * deg, 20, 800}};  // no corner that way
  const TSkyItems marks = NumberTateiti(rows, corners, north, 2500, MapTransform({}, north, true), "M");
  EXPECT_EQ(rows[0].no, 2);  // the nearer of the two corners that way
  EXPECT_EQ(rows[1].no, 0);
  EXPECT_EQ(rows[2].no, 3);
  EXPECT_EQ(rows[3].no, 0);
  ASSERT_EQ(marks.size(), 4u);
  EXPECT_EQ(marks[0].kind, Kind::Circle);
  EXPECT_DOUBLE_EQ(marks[0].radius, 25);
  EXPECT_EQ(marks[1].text, "[2]");
  EXPECT_DOUBLE_EQ(marks[1].height, 75);
  // Drawn where the corner lies on the placed (turned) map.
  EXPECT_NEAR(static_cast<double>(marks[0].a.x), 1000 * std::cos(0.5), 1e-9);
  EXPECT_NEAR(static_cast<double>(marks[1].a.x), 1000 * std::cos(0.5) + 50, 1e-9);
}

TEST(SkyMapProjection, PolylinesAndPositionRowsOfTheBuilding) {
  // One box south-east of the point; plane at 0.
  const TLineList model = sky_test::Model({{2000, -1000, 4000, 1000, 6000}});
  TSkyWorkspace sw;
  const long double R = 2500, rot = NorthRotation(60);
  TTenkuzuCollector c(TAcadPoint{}, 0, R, rot, "L");
  ProjectSkyMap(sw, model, R, rot, TAcadPoint{}, 0, nullptr, &c);
  // Four top edges and four vertical edges are sampled; their footprints lie on the rim.
  ASSERT_EQ(c.polylines.size(), 9u);  // + the rim arc
  // Both ends of each top edge, the upper end of each vertical edge.
  ASSERT_EQ(c.AryTateiti.size(), 12u);
  for (const TTateiti& t : c.AryTateiti) {
    EXPECT_NEAR(t.takasa, 6000, 1e-9);
    EXPECT_NEAR(t.rcosh, 2500 * std::cos(t.miagedo * M_PI / 180), 1e-6);
    EXPECT_NEAR(std::tan(t.miagedo * M_PI / 180), 6000 / t.kyori, 1e-9);
  }
  // The top corner (2000, -1000): direction -atan(1/2), on the map turned by 30°.
  const double az = 360 - std::atan(0.5) * 180 / M_PI;
  EXPECT_EQ(std::count_if(c.AryTateiti.begin(), c.AryTateiti.end(),
                          [&](const TTateiti& t) {
                            return std::fabs(t.houido - az) < 1e-9 && std::fabs(t.kyori - std::hypot(2000, 1000)) < 1e-9;
                          }),
            3);  // the ends of two top edges and of one vertical edge
  bool found = false;
  for (const TSkyItem& pl : c.polylines)
    for (const TAcadPoint& p : pl.points)
      found = found || std::fabs(static_cast<double>(Angle2D(TAcadPoint{}, p)) - (M_PI / 6 - std::atan(0.5))) < 1e-9;
  EXPECT_TRUE(found);
  // The traced region closes.
  EXPECT_TRUE(TraceSkyRegion(sw));
  const TLineList& o = sw.ws.AryShadoLine;
  for (std::size_t i = 0; i < o.size(); ++i) EXPECT_TRUE(SamePoint2D(o[i].ed, o[(i + 1) % o.size()].st, 1e-6));
}

}  // namespace
