// Wall shadows and the wall equal-time lines: outlines against sun rays cast
// independently from points of the wall, the grid, the cut to the wall, and
// the cases where nothing reaches the wall.
#include <gtest/gtest.h>

#include <cmath>

#include "diagrams/wall/Wall.h"
#include "base/TimeText.h"
#include "engine/Prism.h"

using namespace shado;
using namespace shado::diagrams;

namespace {

// Builds a closed prism from the four plan corners, counter-clockwise from (x0, y0), with its top
// at height top, all in drawing units.
TLineList Box(double x0, double y0, double x1, double y1, double top) {
  TLineList m;
  AddPrism(m, {SetAcadPoint(x0, y0, 0), SetAcadPoint(x1, y0, 0), SetAcadPoint(x1, y1, 0), SetAcadPoint(x0, y1, 0)},
           top);
  return m;
}

TSunSettings Sun(double first = 8.0, double last = 16.0) {
  TSunInput t;
  t.FirstTime = first;
  t.LastTime = last;
  t.North = 90.0;  // north up the drawing
  return MakeSunSettings(t);
}

// The result is returned even when SetupKabeEnt fails; the failure shows only as a failed
// expectation.
TLineEnt Wall(const TLineList& building, TAcadPoint a, TAcadPoint b, double thickness = 0) {
  TLineEnt k;
  EXPECT_TRUE(SetupKabeEnt(a, b, thickness, building, k));
  return k;
}

// The sun at solar time t (latitude 36 degrees, winter solstice): plan
// direction shadows fall in (north = +y) and shadow length per unit height.
struct SunRay {
  // dx and dy form a unit vector because they are the sine and cosine of one azimuth; for example,
  // an altitude of 45 degrees gives cot = 1.
  double dx, dy, cot;
};
SunRay SunAt(double t) {
  const double d2r = M_PI / 180;
  // The hour angle turns 15 degrees per hour from solar noon, so t = 9 gives -45 degrees.
  const double phi = 36 * d2r, dec = -23.45 * d2r, omega = (t - 12) * 15 * d2r;
  // At noon the altitude is 90 - 36 - 23.45 = 30.55 degrees, so cot is about 1.69 and a 30 m box
  // casts a shadow about 51 m long.
  const double alt = std::asin(std::sin(phi) * std::sin(dec) + std::cos(phi) * std::cos(dec) * std::cos(omega));
  // At noon omega is 0, so az is 0 and (dx, dy) = (0, 1): shadows fall due north. Mornings give a
  // negative az, so shadows fall west.
  const double az = std::atan2(std::sin(omega) * std::cos(dec),
                               std::sin(phi) * std::cos(dec) * std::cos(omega) - std::cos(phi) * std::sin(dec));
  return {std::sin(az), std::cos(az), std::cos(alt) / std::sin(alt)};
}

// Is the point (x, y, z) in the shadow of the box? The ray toward the sun
// from it, against the box's slabs.
bool RayHitsBox(double x, double y, double z, const SunRay& s, double x0, double y0, double x1, double y1,
                double top) {
  // The ray toward the sun runs against the shadow direction in plan and rises tan(alt) = 1 / cot
  // per unit of plan distance.
  const double d[3] = {-s.dx, -s.dy, 1 / s.cot};
  const double o[3] = {x, y, z}, lo[3] = {x0, y0, 0}, hi[3] = {x1, y1, top};
  // Because t0 starts at 0, only the half-line from the point toward the sun counts, not the part
  // behind it.
  double t0 = 0, t1 = 1e300;
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to a slab can hit the box only if its origin already lies between that slab's
    // planes. This happens at noon, when dx is exactly 0.
    if (std::abs(d[i]) < 1e-15) {
      if (o[i] < lo[i] || o[i] > hi[i]) return false;
      continue;
    }
    // Each slab clips the ray to an entry and exit parameter, and the running intersection of
    // these intervals must stay non-empty.
    double a = (lo[i] - o[i]) / d[i], b = (hi[i] - o[i]) / d[i];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a), t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  return true;
}

// Even-odd crossing test over the vertices, closed implicitly from the last vertex back to the
// first. Points on the boundary may come out either way, so callers skip them.
bool InPolygon(const std::vector<TAcadPoint>& poly, double x, double y) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const double xi = static_cast<double>(poly[i].x), yi = static_cast<double>(poly[i].y);
    const double xj = static_cast<double>(poly[j].x), yj = static_cast<double>(poly[j].y);
    // The strict comparison pair skips horizontal edges and counts a shared vertex only once.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

// Returns the distance to the nearest segment, found by projecting onto it with u clamped to [0,
// 1]. For example, (5, 5) against (0, 0)-(10, 0) gives u = 0.5 and distance 5. The closing segment
// from the last vertex to the first is included only when closed is set.
double DistanceTo(const std::vector<TAcadPoint>& poly, double x, double y, bool closed) {
  double best = 1e300;
  const std::size_t n = poly.size();
  for (std::size_t i = closed ? 0 : 1; i < n; ++i) {
    const std::size_t j = i == 0 ? n - 1 : i - 1;
    const double ax = static_cast<double>(poly[j].x), ay = static_cast<double>(poly[j].y);
    const double vx = static_cast<double>(poly[i].x) - ax, vy = static_cast<double>(poly[i].y) - ay;
    const double len = vx * vx + vy * vy;
    const double u = len > 0 ? std::clamp(((x - ax) * vx + (y - ay) * vy) / len, 0.0, 1.0) : 0;
    best = std::min(best, std::hypot(ax + u * vx - x, ay + u * vy - y));
  }
  return best;
}

// Keeps each side's start point, so sides that run end to start give each vertex exactly once.
std::vector<TAcadPoint> Chain(const TLineList& sides) {
  std::vector<TAcadPoint> p;
  for (const TLineEnt& s : sides) p.push_back(s.st);
  return p;
}

// A box 10 x 8 m, 30 m tall, and the line of a wall 12 m north of it, 30 m long.
const double kX0 = 0, kY0 = 0, kX1 = 10000, kY1 = 8000, kTop = 30000, kWallY = 20000;
// The wall runs along y = 20 m from x = -10 m to 20 m, which extends 10 m past both sides of the
// box.
const TAcadPoint kWest = SetAcadPoint(-10000, kWallY, 0), kEast = SetAcadPoint(20000, kWallY, 0);

}  // namespace

TEST(Wall, OutlineAgreesWithRaysCastFromTheWall) {
  const TLineList box = Box(kX0, kY0, kX1, kY1, kTop);
  const TLineEnt wall = Wall(box, kEast, kWest);
  const TSunSettings sun = Sun();
  for (double t : {9.0, 10.5, 12.0, 14.25}) {
    TOutlineWorkspace ws;
    std::vector<std::vector<TAcadPoint>> outlines;
    // Each outline is in wall coordinates: x is the distance along the wall from its west end and
    // y is the height. The chain is copied out at each call.
    MakeKabeLine(ws, box, wall, sun, t, true, [&](const TOutlineWorkspace& w) { outlines.push_back(Chain(w.AryShadoLine)); });
    ASSERT_EQ(outlines.size(), 1u) << t;
    const SunRay s = SunAt(t);
    int shaded = 0, checked = 0;
    for (double u = 50; u < 30000; u += 200) {
      for (double v = 50; v < 20000; v += 200) {
        if (DistanceTo(outlines[0], u, v, true) < 5) continue;  // on the outline, within a few millimetres
        // The wall point is (kWest.x + u, kWallY, v), and it is shaded exactly when its sun ray
        // meets the box.
        const bool ray = RayHitsBox(kWest.x + u, kWallY, v, s, kX0, kY0, kX1, kY1, kTop);
        ASSERT_EQ(InPolygon(outlines[0], u, v), ray) << "t " << t << " u " << u << " v " << v;
        shaded += ray;
        ++checked;
      }
    }
    // Both counts must exceed 100, so each time samples both shaded and lit parts of the wall.
    EXPECT_GT(shaded, 100) << t;
    EXPECT_GT(checked - shaded, 100) << t;
  }
}

TEST(Wall, SwappedEndsGiveTheSameDrawing) {
  const TLineList box = Box(kX0, kY0, kX1, kY1, kTop);
  // SetupKabeEnt orders the ends itself, so both walls must give identical drawings, point for
  // point.
  const TLineEnt a = Wall(box, kWest, kEast), b = Wall(box, kEast, kWest);
  EXPECT_EQ(a.st.x, kWest.x);  // the left end seen from the building (south)
  TWallInputs in;
  // A step of 0.5 gives half-hourly times, which is what the dashed check below relies on.
  in.step = 0.5;
  TOutlineWorkspace ws;
  const TWallShadowResult ra = ComputeKabeLine(in, box, a, Sun(), ws);
  const TWallShadowResult rb = ComputeKabeLine(in, box, b, Sun(), ws);
  ASSERT_EQ(ra.times.size(), rb.times.size());
  ASSERT_FALSE(ra.times.empty());
  for (std::size_t i = 0; i < ra.times.size(); ++i) {
    ASSERT_EQ(ra.times[i].polylines.size(), rb.times[i].polylines.size());
    for (std::size_t k = 0; k < ra.times[i].polylines.size(); ++k) {
      ASSERT_EQ(ra.times[i].polylines[k].size(), rb.times[i].polylines[k].size());
      for (std::size_t j = 0; j < ra.times[i].polylines[k].size(); ++j)
        EXPECT_TRUE(SamePoint2D(ra.times[i].polylines[k][j], rb.times[i].polylines[k][j], 1e-6));
    }
  }
  // Half hours dashed, each time labelled.
  for (const TWallTime& t : ra.times) {
    // For example, 9.5 is dashed and 10.0 is solid.
    EXPECT_EQ(t.dashed, t.t != std::trunc(t.t)) << t.t;
    ASSERT_EQ(t.labels.size(), t.polylines.size());
    EXPECT_EQ(t.labels[0].text, TimeToHM(t.t));
  }
}

TEST(Wall, HeightsAndGrid) {
  const TLineList box = Box(kX0, kY0, kX1, kY1, kTop);
  // Each case gives the wall's base height, thickness and length, the senjou flag, the expected
  // wall height, the number of height lines and the x of each vertical.
  struct Case {
    double z, thickness, length;
    bool senjou;
    double height;
    int heightLines;
    std::vector<double> verticals;
  } cases[] = {
      {0, 0, 30000, false, 20000, 21, {0, 5000, 10000, 15000, 20000, 25000, 30000}},
      {0, 0, 30000, true, 20000, 20, {0, 5000, 10000, 15000, 20000, 25000, 30000}},
      {0, 8000, 12500, true, 20000, 20, {0, 5000, 10000, 12500}},
      {5000, 0, 12500, false, 5000, 6, {0, 5000, 10000, 12500}},
      {5000, 12000, 12500, false, 12000, 13, {0, 5000, 10000, 12500}},
  };
  for (const Case& c : cases) {
    const TLineEnt wall = Wall(box, SetAcadPoint(0, kWallY, c.z), SetAcadPoint(c.length, kWallY, c.z), c.thickness);
    EXPECT_EQ(WallHeight(wall), c.height);
    TWallInputs in;
    in.senjou = c.senjou;
    // A step of 100 passes the whole day, so only the grid is drawn.
    in.step = 100;  // the grid only
    TOutlineWorkspace ws;
    const TWallShadowResult r = ComputeKabeLine(in, box, wall, Sun(), ws);
    std::vector<double> verticals;
    int heights = 0;
    for (const TWallGridLine& g : r.grid) {
      // Verticals are spaced every 5 m from the wall's start, plus one at its end (12500 below).
      // They are solid and run up to the wall height.
      if (g.a.x == g.b.x) {
        verticals.push_back(static_cast<double>(g.a.x));
        EXPECT_FALSE(g.dashed);
        EXPECT_EQ(g.b.y, c.height);
      } else {
        ++heights;
        // Height lines sit every metre and are dashed on odd metres: 3000 is dashed, 4000 solid.
        // Height 20000 gives 21 lines, or 20 with senjou.
        EXPECT_EQ(g.dashed, std::lround(static_cast<double>(g.a.y) / 1000) % 2 == 1);
        EXPECT_EQ(g.b.x, c.length);
      }
    }
    EXPECT_EQ(heights, c.heightLines) << c.z << " " << c.thickness;
    EXPECT_EQ(verticals, c.verticals);
  }
}

TEST(Wall, NothingWhenTheSunShinesFromTheWallsSide) {
  // The wall south of the building: at noon every shadow falls away from it.
  const TLineList box = Box(kX0, kY0, kX1, kY1, kTop);
  const TLineEnt wall = Wall(box, SetAcadPoint(-10000, -12000, 0), SetAcadPoint(20000, -12000, 0));
  TOutlineWorkspace ws;
  int calls = 0;
  // With the sun behind the wall, no outline reaches the sink and the call returns 0.
  EXPECT_EQ(MakeKabeLine(ws, box, wall, Sun(), 12.0, true, [&](const TOutlineWorkspace&) { ++calls; }), 0);
  EXPECT_EQ(calls, 0);
  TWallInputs in;
  EXPECT_TRUE(ComputeKabeLine(in, box, wall, Sun(), ws).times.empty());
  // A wall running north-south beside the box: at noon the sun rays run along it.
  const TLineEnt along = Wall(box, SetAcadPoint(12000, -5000, 0), SetAcadPoint(12000, 40000, 0));
  EXPECT_EQ(MakeKabeLine(ws, box, along, Sun(), 12.0, true, [&](const TOutlineWorkspace&) { ++calls; }), 0);
  EXPECT_EQ(calls, 0);
  TMeshGeometry g{320, 100, -20000, -20000};
  std::vector<TCellPolygon> polygons;
  EXPECT_FALSE(DrawKabeBitmap(box, along, Sun(), 12.0, g, polygons));

  TMeshWorkspace mesh;
  std::vector<std::string> messages;
  TDiagramReport report;
  // Only the message text is collected; the second argument is ignored.
  report.message = [&](const std::string& text, const std::string&) { messages.push_back(text); };
  in.meshCells = 320;
  const TWallToujiResult r = ComputeKabeTouji(in, box, wall, Sun(), mesh, nullptr, report);
  EXPECT_TRUE(r.emptyRange);
  EXPECT_FALSE(r.Drawn());
  // The empty range is reported with exactly one message.
  EXPECT_EQ(messages, std::vector<std::string>{kKabeToujiFailedMessage});
}

TEST(Wall, OutlinesCutAtTheWallBecomeOpenPolylines) {
  // A low, short wall: the shadow reaches over its top and beyond its ends.
  const TLineList box = Box(kX0, kY0, kX1, kY1, kTop);
  // The wall is 6 m long at base height 6 m, so every clipped point must lie in the 6 by 6 m wall
  // rectangle.
  const TLineEnt wall = Wall(box, SetAcadPoint(2000, kWallY, 6000), SetAcadPoint(8000, kWallY, 6000));
  TWallInputs in;
  TOutlineWorkspace ws;
  const TWallShadowResult r = ComputeKabeLine(in, box, wall, Sun(), ws);
  ASSERT_FALSE(r.times.empty());
  for (const TWallTime& t : r.times) {
    for (const TWallPolyline& pl : t.polylines) {
      // Clipping leaves open pieces whose two ends differ.
      EXPECT_FALSE(SamePoint2D(pl.front(), pl.back(), 1e-3)) << t.t;
      for (const TAcadPoint& p : pl) {
        EXPECT_GE(p.x, -1e-9);
        EXPECT_LE(p.x, 6000 + 1e-9);
        EXPECT_GE(p.y, -1e-9);
        EXPECT_LE(p.y, 6000 + 1e-9);
      }
    }
  }
  // A side leaving and re-entering splits one outline into two pieces.
  TLineList square = {{0, SetAcadPoint(-1, 1, 0), SetAcadPoint(3, 1, 0)},
                      {0, SetAcadPoint(3, 1, 0), SetAcadPoint(3, 3, 0)},
                      {0, SetAcadPoint(3, 3, 0), SetAcadPoint(-1, 3, 0)},
                      {0, SetAcadPoint(-1, 3, 0), SetAcadPoint(-1, 1, 0)}};
  // The window is 2 wide and 10 high from the origin. The bottom side enters at (0, 1) and leaves
  // at (2, 1); the right side at x = 3 lies outside; the top side re-enters at (2, 3) and leaves
  // at (0, 3).
  const std::vector<TWallPolyline> parts = ClipToWall(square, 2, 10);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].size(), 2u);
  EXPECT_EQ(parts[1].size(), 2u);
  EXPECT_TRUE(SamePoint2D(parts[0][0], SetAcadPoint(0, 1, 0), 1e-12));
  EXPECT_TRUE(SamePoint2D(parts[1][1], SetAcadPoint(0, 3, 0), 1e-12));
}

TEST(WallTouji, OneHourLineBoundsTheWallShadedAnHour) {
  const TLineList box = Box(kX0, kY0, kX1, kY1, kTop);
  // With a thickness of 40 m the wall face is sampled up to 40 m high below.
  const TLineEnt wall = Wall(box, kWest, kEast, 40000);
  TWallInputs in;
  // Shading is counted in 2-minute steps.
  in.stepSeconds = 120;
  in.meshCells = 320;
  TMeshWorkspace mesh;
  std::vector<std::string> labels;
  const TWallToujiResult r = ComputeKabeTouji(in, box, wall, Sun(), mesh);
  ASSERT_TRUE(r.Drawn());
  ASSERT_EQ(r.levels.size(), 8u);
  const TWallLevel& one = r.levels[7];
  EXPECT_EQ(one.text, "1.0Hr");
  EXPECT_EQ(one.color, 6);
  // Level 0 and level 5 share one colour.
  EXPECT_EQ(r.levels[0].color, r.levels[5].color);
  ASSERT_EQ(one.lines.size(), 1u);
  ASSERT_EQ(one.lines[0].polylines.size(), 1u);
  // The sun sweeps the shadow over the whole wall: the line runs across it,
  // cut at both ends, and bounds the wall below it.
  std::vector<TAcadPoint> line = one.lines[0].polylines[0];
  EXPECT_NEAR(std::abs(static_cast<double>(line.front().x - line.back().x)), 30000, 1e-6);
  // Dropping both ends to y = -1 closes the line into a polygon, so InPolygon means "below the
  // line".
  line.push_back(SetAcadPoint(line.back().x, -1, 0));
  line.push_back(SetAcadPoint(line.front().x, -1, 0));

  std::vector<SunRay> rays;
  // These are 239 rays at 2-minute steps strictly inside 8:00 to 16:00, matching stepSeconds =
  // 120.
  for (int k = 1; k < 240; ++k) rays.push_back(SunAt(8 + k * 2.0 / 60));
  const double cell = r.mesh.m;
  int inside = 0;
  for (double u = cell / 3; u < 30000; u += 311) {
    for (double v = cell / 3; v < 40000; v += 307) {
      // Points within two mesh cells of the line are skipped, where the mesh-resolved line and the
      // exact count may disagree.
      if (DistanceTo(one.lines[0].polylines[0], u, v, false) < 2 * cell) continue;
      int n = 0;
      for (const SunRay& s : rays) n += RayHitsBox(kWest.x + u, kWallY, v, s, kX0, kY0, kX1, kY1, kTop);
      // A point lies below the one-hour line exactly when at least threshold of the sampled rays
      // are blocked by the box.
      ASSERT_EQ(InPolygon(line, u, v), n >= one.threshold) << u << " " << v << " count " << n;
      inside += n >= one.threshold;
    }
  }
  EXPECT_GT(inside, 50);
}
