// The boundary lines: their shape on plain sites, and drawn into the real
// host, read back by an independent reader and measured against the site by
// an independent geometry library.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "HostFixture.h"
#include "diagrams/boundary/BoundaryDrawing.h"

using namespace shado;
using namespace shado::diagrams;

namespace {

const double kTan225 = std::tan(22.5 * M_PI / 180);

// Builds a closed ring: segment i joins point i to point i+1, and the last segment returns to the
// first point.
TLineList Ring(const std::vector<std::pair<double, double>>& pts) {
  TLineList out;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const auto& [x0, y0] = pts[i];
    const auto& [x1, y1] = pts[(i + 1) % pts.size()];
    TLineEnt e;
    e.st = {x0, y0, 0};
    e.ed = {x1, y1, 0};
    out.push_back(e);
  }
  return out;
}

TLineEnt Seg(double x0, double y0, double x1, double y1) {
  TLineEnt e;
  e.st = {x0, y0, 0};
  e.ed = {x1, y1, 0};
  return e;
}

// Compares in long double, the type of the outline coordinates, with an absolute tolerance.
bool Near(long double a, long double b, long double tol = 1e-6L) { return std::fabs(a - b) < tol; }

// Every span of `line`: straight ones lie on one of `onLine` (a, b, c of
// a x + b y = c), bulged ones are arcs of radius d about one of `corners`.
struct Shape {
  // Counts of straight spans, quarter arcs and zero-length spans found by Check.
  int straight = 0, arcs = 0, zero = 0;
};
// Walks each vertex to the next one, wrapping at the end. A span with no bulge is either zero
// length or has both ends on one of the given lines. A bulged span must be a quarter arc whose
// ends are both d from one of the corners.
Shape Check(const TKyoukaisen& line, const std::vector<std::array<double, 3>>& onLine,
            const std::vector<std::pair<double, double>>& corners, double d) {
  Shape s;
  const auto& v = line.vertices;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const TAcadPoint& a = v[i].code10;
    const TAcadPoint& b = v[(i + 1) % v.size()].code10;
    if (v[i].code42 == 0) {
      if (Near(a.x, b.x) && Near(a.y, b.y)) {
        ++s.zero;
        continue;
      }
      bool found = false;
      for (const auto& [p, q, c] : onLine) {
        // Accumulates with ||, so the span passes if any one line holds both ends.
        found = found || (Near(p * a.x + q * a.y, c) && Near(p * b.x + q * b.y, c));
      }
      EXPECT_TRUE(found) << "span " << i << " from " << (double)a.x << "," << (double)a.y;
      ++s.straight;
      continue;
    }
    // A bulge of tan(22.5°) is a 90-degree arc, because the bulge is the tangent of a quarter of
    // the included angle.
    EXPECT_NEAR(v[i].code42, kTan225, 1e-12) << "span " << i;
    bool found = false;
    for (const auto& [cx, cy] : corners) {
      found = found || (Near(std::hypot(a.x - cx, a.y - cy), d) && Near(std::hypot(b.x - cx, b.y - cy), d));
    }
    EXPECT_TRUE(found) << "arc " << i;
    ++s.arcs;
  }
  return s;
}

TEST(Boundary, RectangleGivesTwoLinesOfFourSpansAndFourQuarterArcs) {
  TOutlineWorkspace ws;
  // A 20000 × 10000 rectangle gives one outline and two offset lines, each with four sides and
  // four rounded corners.
  const auto r = MakeKyoukaisen(Ring({{0, 0}, {20000, 0}, {20000, 10000}, {0, 10000}}), ws);
  EXPECT_EQ(r.message, "");
  EXPECT_EQ(r.outlines, 1);
  ASSERT_EQ(r.lines.size(), 2u);
  const std::vector<std::pair<double, double>> corners = {{0, 0}, {20000, 0}, {20000, 10000}, {0, 10000}};
  for (const TKyoukaisen& line : r.lines) {
    const double d = line.distance;
    SCOPED_TRACE(d);
    EXPECT_EQ(line.vertices.size(), 8u);
    // With d = 5000, the lines are y = −5000, x = 25000, y = 15000 and x = −5000.
    const Shape s = Check(line, {{0, 1, -d}, {1, 0, 20000 + d}, {0, 1, 10000 + d}, {1, 0, -d}}, corners, d);
    EXPECT_EQ(s.straight, 4);
    EXPECT_EQ(s.arcs, 4);
  }
  EXPECT_EQ(r.lines[0].distance, 5000);
  EXPECT_EQ(r.lines[1].distance, 10000);
  // Arcs are numbered over both lines, so arcs[4] is the first corner of the 10000 line.
  ASSERT_EQ(r.arcs.size(), 8u);  // numbered across both lines
  EXPECT_EQ(r.arcs[4].hankei, 10000);
  EXPECT_TRUE(ws.AryShadoLine.empty());
}

TEST(Boundary, InwardCornerIsCutWithoutArc) {
  TOutlineWorkspace ws;
  // An L: the corner at (15000, 15000) turns inward.
  const auto r = MakeKyoukaisen(
      Ring({{0, 0}, {40000, 0}, {40000, 15000}, {15000, 15000}, {15000, 40000}, {0, 40000}}), ws);
  ASSERT_EQ(r.lines.size(), 2u);
  for (const TKyoukaisen& line : r.lines) {
    const double d = line.distance;
    SCOPED_TRACE(d);
    EXPECT_EQ(line.vertices.size(), 11u);  // 6 sides, 5 outward corners
    const Shape s = Check(line,
                          {{0, 1, -d}, {1, 0, 40000 + d}, {0, 1, 15000 + d}, {1, 0, 15000 + d}, {0, 1, 40000 + d},
                           {1, 0, -d}},
                          {{0, 0}, {40000, 0}, {40000, 15000}, {15000, 40000}, {0, 40000}}, d);
    EXPECT_EQ(s.arcs, 5);
    EXPECT_EQ(s.straight, 6);
    int cut = 0;
    for (const auto& v : line.vertices) {
      // The inward corner becomes the single crossing point of y = 15000 + d and x = 15000 + d;
      // for d = 5000 that is (20000, 20000), with no bulge.
      if (Near(v.code10.x, 15000 + d) && Near(v.code10.y, 15000 + d)) {
        ++cut;
        EXPECT_EQ(v.code42, 0);
      }
    }
    EXPECT_EQ(cut, 1);
  }
}

// Runs with no turn and with 30 degrees, so the result cannot depend on the edges lying along the
// axes.
TEST(Boundary, VertexInTheMiddleOfAStraightEdgeIsWrittenTwiceWithoutSweep) {
  // A divider line splits both long edges: the outline keeps those vertices.
  for (const double turn : {0.0, 30.0}) {
    SCOPED_TRACE(turn);
    const double c = std::cos(turn * M_PI / 180), s = std::sin(turn * M_PI / 180);
    // Rotates a point about the origin by `turn` degrees.
    auto at = [&](double x, double y) { return std::pair<double, double>{x * c - y * s, x * s + y * c}; };
    TLineList site = Ring({at(0, 0), at(20000, 0), at(20000, 10000), at(0, 10000)});
    const auto [x0, y0] = at(7000, 0);
    const auto [x1, y1] = at(7000, 10000);
    site.push_back(Seg(x0, y0, x1, y1));
    TOutlineWorkspace ws;
    const auto r = MakeKyoukaisen(site, ws);
    // Four corners plus the two ends of the divider make six outline vertices.
    ASSERT_EQ(r.outline.size(), 6u);
    ASSERT_EQ(r.lines.size(), 2u);
    for (const TKyoukaisen& line : r.lines) {
      // Eight vertices as for the plain rectangle, plus the two split vertices, each written twice
      // as a zero-length span.
      EXPECT_EQ(line.vertices.size(), 12u);
      int arcs = 0, twice = 0;
      for (std::size_t i = 0; i < line.vertices.size(); ++i) {
        const auto& v = line.vertices[i];
        const auto& w = line.vertices[(i + 1) % line.vertices.size()];
        if (v.code42 != 0) {
          ++arcs;
          EXPECT_NEAR(v.code42, kTan225, 1e-9);
        } else if (Near(v.code10.x, w.code10.x, 1e-6L) && Near(v.code10.y, w.code10.y, 1e-6L)) {
          ++twice;
        }
      }
      EXPECT_EQ(arcs, 4);
      EXPECT_EQ(twice, 2);
    }
  }
}

TEST(Boundary, SeveralOutlinesOffsetTheFirstOnlyAndSaySo) {
  TOutlineWorkspace ws;
  TLineList site = Ring({{50000, 50000}, {60000, 50000}, {60000, 60000}, {50000, 60000}});
  for (const TLineEnt& e : Ring({{0, 0}, {20000, 0}, {20000, 10000}, {0, 10000}})) site.push_back(e);
  const auto r = MakeKyoukaisen(site, ws);
  EXPECT_EQ(r.outlines, 2);
  EXPECT_EQ(r.message, kKyoukaiFirstOnlyMessage);
  ASSERT_EQ(r.lines.size(), 2u);
  // Every x below 30000 shows that the offset ring is the 20000 × 10000 one at the origin; the
  // square at 50000 would give x of at least 45000.
  for (const auto& v : r.lines[0].vertices) EXPECT_LT(v.code10.x, 30000);
}

TEST(Boundary, TooFewOrOpenSegmentsGiveNothing) {
  TOutlineWorkspace ws;
  // Two segments cannot close a ring, so there are no lines and no message.
  auto r = MakeKyoukaisen({Seg(0, 0, 1000, 0), Seg(1000, 0, 1000, 1000)}, ws);
  EXPECT_TRUE(r.lines.empty());
  EXPECT_EQ(r.message, "");
  // Three segments whose last end, (0, 2000), misses the first start give the failure message.
  r = MakeKyoukaisen({Seg(0, 0, 1000, 0), Seg(1000, 0, 1000, 1000), Seg(1000, 1000, 0, 2000)}, ws);
  EXPECT_TRUE(r.lines.empty());
  EXPECT_EQ(r.message, kKyoukaiFailedMessage);
}

using BoundaryInHost = testing_host::HostFixture;

// Drawn into the host on their layer in one undo group, saved, read back by
// ezdxf and measured with shapely: every point of the lines (arcs followed
// closely) lies 5 m or 10 m from the site.
TEST_F(BoundaryInHost, LinesLieAtTheirDistanceFromTheSite) {
  // An L with a slanted side: one inward corner, five outward ones.
  const std::vector<std::pair<double, double>> site = {{0, 0},         {40000, 0},     {40000, 15000},
                                                       {15000, 15000}, {15000, 40000}, {-5000, 35000}};
  TOutlineWorkspace ws;
  const auto r = MakeKyoukaisen(Ring(site), ws);
  ASSERT_EQ(r.lines.size(), 2u);

  auto app = automation::ConnectCad(objects);
  auto doc = app->ActiveDocument();
  // A user line drawn first, so the undo at the end can show it is left alone.
  doc->ModelSpace()->AddLine({0, 0, 0}, {1, 1, 0});
  // The return value is the number of lines drawn.
  EXPECT_EQ(DrawKyoukaisen(*app, *doc, r, kKyoukaiLayerDefault), 2);
  const std::string file = Path("boundary.dxf");
  host.Save(file);

  // Builds a Python list of the site's points for the shapely polygon.
  std::string pts = "[";
  for (const auto& [x, y] : site) pts += "(" + std::to_string(x) + "," + std::to_string(y) + "),";
  pts += "]";
  // Samples each LINE at 17 points and each arc at 33 points, adding 360 to an end angle below the
  // start so the sweep runs forward. It then prints each polyline's layer, closed flag and its
  // rounded minimum and maximum distance to the site's edge.
  const auto out = testing_host::RunEzdxf(
      "import ezdxf, sys\n"
      "from ezdxf import path\n"
      "try:\n"
      "    from shapely.geometry import Polygon, Point\n"
      "except ImportError:\n"
      "    print('NO SHAPELY'); sys.exit(0)\n"
      "site = Polygon(" + pts + ")\n"
      "doc = ezdxf.readfile('" + file + "')\n"
      "import math\n"
      "def points(e):\n"
      "    for v in e.virtual_entities():\n"
      "        if v.dxftype() == 'LINE':\n"
      "            a, b = v.dxf.start, v.dxf.end\n"
      "            yield from (a + (b - a) * (k / 16) for k in range(17))\n"
      "        else:\n"
      "            c, r = v.dxf.center, v.dxf.radius\n"
      "            s, t = v.dxf.start_angle, v.dxf.end_angle\n"
      "            t = t + 360 if t < s else t\n"
      "            for k in range(33):\n"
      "                w = math.radians(s + (t - s) * k / 32)\n"
      "                yield c + ezdxf.math.Vec3(r * math.cos(w), r * math.sin(w))\n"
      "for e in doc.modelspace().query('LWPOLYLINE'):\n"
      "    ds = [site.exterior.distance(Point(p.x, p.y)) for p in points(e)]\n"
      "    print(e.dxf.layer, e.closed, round(min(ds), 3), round(max(ds), 3))\n");
  if (!out) GTEST_SKIP() << "no /usr/bin/python3 with ezdxf";
  if (*out == "NO SHAPELY\n") GTEST_SKIP() << "no shapely for /usr/bin/python3";
  // A minimum equal to the maximum means every sample lies exactly at its line's distance.
  EXPECT_EQ(*out,
            "SHADO_KYOUKAI True 5000.0 5000.0\n"
            "SHADO_KYOUKAI True 10000.0 10000.0\n");

  // One undo takes both lines back; the user's line stays.
  Run("U ");
  EXPECT_EQ(AllEntities(*doc).size(), 1u);
}

TEST_F(BoundaryInHost, FailureIsShownOnTheCommandLineAndDrawsNothing) {
  auto app = automation::ConnectCad(objects);
  auto doc = app->ActiveDocument();
  TOutlineWorkspace ws;
  const auto r = MakeKyoukaisen({Seg(0, 0, 1000, 0), Seg(1000, 0, 1000, 1000), Seg(1000, 1000, 0, 2000)}, ws);
  // The open three-segment site gives no lines, so nothing is drawn and the failure text is
  // expected in the command history.
  EXPECT_EQ(DrawKyoukaisen(*app, *doc, r, kKyoukaiLayerDefault), 0);
  EXPECT_NE(host.HistoryText().find("みなし境界線の作成に失敗しました."), std::string::npos);
  EXPECT_TRUE(AllEntities(*doc).empty());
}

}  // namespace
