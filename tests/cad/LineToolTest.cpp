// The line tool against the real host: the pick, the export through the
// command line, the read-back and the lines typed in again.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "HostFixture.h"
#include "cad/LineTool.h"
#include "host/core/Entities.h"

using namespace testing_host;
using namespace shado::cad;
using namespace shado::automation;
using shado::TAcadPoint;

namespace {

// Pick records how many model-space entities exist before the run, so the loop below returns only
// what this run added. drawnCount keeps the tool's own count so tests can compare it with what the
// host holds.
struct LineTool : HostFixture {
  // Runs the tool on the object at `pick`; returns the lines it drew in the
  // host (the model-space lines added, in order).
  std::vector<const host::Line*> Pick(const GcadPoint& pick) {
    const std::size_t before = host.document().modelSpace().entities().size();
    // The pick is set up before RunLineTool is called, so it is already in place when the tool
    // runs.
    script->PickAt(pick, 1.0);
    const cad::CadPlatform platform = Platform();
    CadWindowControl control(platform);
    // RunLineTool gets the DXF reader and an export path inside the fixture's directory; its
    // return value is what later tests compare with the number of lines found in the host.
    drawnCount = RunLineTool(platform, control, dxf, Path("shado.dxf"));
    std::vector<const host::Line*> out;
    const auto& all = host.document().modelSpace().entities();
    for (std::size_t i = before; i < all.size(); ++i) {
      const auto* l = all[i].as<host::Line>();
      // Every entity added by the run must be a line; for one that is not, the message names its
      // DXF type.
      EXPECT_TRUE(l) << all[i].dxfName();
      if (l) out.push_back(l);
    }
    // The export file must be gone once the tool returns.
    EXPECT_FALSE(std::filesystem::exists(Path("shado.dxf")));
    return out;
  }
  const host::Document& Drawing() { return host.document(); }
  // Takes the entity by value, so a test can Add a local, change it and Add it again, as the
  // polyline test does with its square.
  template <class T> void Add(T entity) { host.document().add(host.document().modelSpace(), std::move(entity)); }

  TDxfReader dxf;
  int drawnCount = 0;
};

// Straight-line distance from p to (x, y, z); z defaults to 0 for checks in the plane.
double Dist(const host::Vec3& p, double x, double y, double z = 0) {
  return std::sqrt((p.x - x) * (p.x - x) + (p.y - y) * (p.y - y) + (p.z - z) * (p.z - z));
}

// Radius 1000 about (2000, 3000): the pick (3000, 3000) lies on the circle at angle zero, so the
// chain of 64 chords must start and end there, and both ends of every chord must lie on the
// circle.
TEST_F(LineTool, CircleBecomesSixtyFourRedLinesOnItAndTheSettingsComeBack) {
  Add(host::Circle({2000, 3000, 0}, 1000));
  const auto lines = Pick({3000, 3000, 0});
  ASSERT_EQ(lines.size(), 64u);
  EXPECT_EQ(drawnCount, 64);
  for (const host::Line* l : lines) {
    EXPECT_NEAR(Dist(l->start, 2000, 3000), 1000, 1e-3);
    EXPECT_NEAR(Dist(l->end, 2000, 3000), 1000, 1e-3);
    EXPECT_EQ(l->color, 1);
  }
  EXPECT_NEAR(Dist(lines.front()->start, 3000, 3000), 0, 1e-3);
  EXPECT_NEAR(Dist(lines.back()->end, 3000, 3000), 0, 1e-3);

  // After the run these variables must hold the values the test expects back.
  auto doc = Doc();
  EXPECT_EQ(std::get<std::string>(doc->GetVariable("CECOLOR")), "BYLAYER");
  EXPECT_EQ(std::get<std::int32_t>(doc->GetVariable("OSMODE")), 4133);
  EXPECT_EQ(std::get<std::int32_t>(doc->GetVariable("FILEDIA")), 1);
  // One undo takes all of them back.
  Run("U ");
  // Only the circle is left, so all 64 lines formed a single undo step.
  EXPECT_EQ(Drawing().modelSpace().entities().size(), 1u);
}

// flags = 1 closes the polyline, giving four spans; the pick (2000, 4000) lies on the top span.
TEST_F(LineTool, ClosedPolylineGivesItsSpansAndABulgedSpanAChainOnTheHalfCircle) {
  host::LwPolyline square;
  square.flags = 1;
  square.vertices = {{0, 0}, {4000, 0}, {4000, 4000}, {0, 4000}};
  Add(square);
  auto lines = Pick({2000, 4000, 0});
  ASSERT_EQ(lines.size(), 4u);

  // A bulge of 1 turns the span from (0,0) to (4000,0) into a half circle about (2000,0) with
  // radius 2000, and (2000,-2000) is its lowest point. At 64 chords per full turn (5.625 degrees
  // each), 180 degrees takes 32 chords.
  square.vertices[0].bulge = 1;  // a half circle below the first span
  Add(square);
  lines = Pick({2000, -2000, 0});
  int onArc = 0;
  for (const host::Line* l : lines) {
    // The top side sits at y = 4000, and each vertical side ends at y = 4000, so only chords on
    // the arc stay at or below y = 0.
    if (l->start.y > 1e-3 || l->end.y > 1e-3) continue;  // the three straight sides
    ++onArc;
    EXPECT_NEAR(Dist(l->start, 2000, 0), 2000, 1e-3);
    EXPECT_NEAR(Dist(l->end, 2000, 0), 2000, 1e-3);
    // Longest allowed chord for one 5.625 degree step on radius 2000: 2 × 2000 × sin(2.8125°),
    // which is about 196.3.
    EXPECT_LE(Dist(l->start, l->end.x, l->end.y), 2 * 2000 * std::sin(5.625 / 2 * M_PI / 180) + 1e-3);
  }
  EXPECT_EQ(onArc, 32);
  // 32 arc chords plus the three straight sides.
  EXPECT_EQ(lines.size(), 35u);
}

// A thickness of 3000 extrudes the line upward, giving four lines: the base, the top edge at z =
// 3000, and the two verticals. The read-back holds one record per line, and the convtype of
// records 1 and 3 is fixed here.
TEST_F(LineTool, ThickLineBecomesItsWallFrame) {
  host::Line wall({0, 0, 0}, {5000, 0, 0});
  wall.thickness = 3000;
  Add(wall);
  const auto lines = Pick({2500, 0, 0});
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NEAR(Dist(lines[1]->start, 0, 0, 3000), 0, 1e-9);  // the top edge
  EXPECT_NEAR(Dist(lines[1]->end, 5000, 0, 3000), 0, 1e-9);
  EXPECT_NEAR(Dist(lines[2]->end, 0, 0, 3000), 0, 1e-9);  // the vertical edges
  EXPECT_NEAR(Dist(lines[3]->end, 5000, 0, 3000), 0, 1e-9);
  ASSERT_EQ(dxf.DxfLines.size(), 4u);
  EXPECT_EQ(dxf.DxfLines[1].convtype, 1);
  EXPECT_EQ(dxf.DxfLines[3].convtype, 2);
}

// Major axis 3000 and ratio 0.5 give a minor axis of 1500. The pick (3000, 0) is at parameter
// zero, and each chord start must satisfy (x/3000)² + (y/1500)² = 1.
TEST_F(LineTool, EllipseAndEllipticalArcThroughParameterZero) {
  host::Ellipse full;
  full.center = {0, 0, 0};
  full.majorAxis = {3000, 0, 0};
  full.ratio = 0.5;
  Add(full);
  auto lines = Pick({3000, 0, 0});
  ASSERT_EQ(lines.size(), 64u);
  for (const host::Line* l : lines) {
    const double u = l->start.x / 3000, v = l->start.y / 1500;
    EXPECT_NEAR(u * u + v * v, 1, 1e-6);
  }

  // The sweep wraps through 2π: 2π − 5.5 + 0.5 ≈ 1.283 rad. One step of 2π/64 ≈ 0.0982 fits 13
  // times, which leaves a short 14th chord.
  host::Ellipse arc = full;
  arc.center = {20000, 0, 0};
  arc.startParam = 5.5;
  arc.endParam = 0.5;
  Add(arc);
  lines = Pick({23000, 0, 0});
  // From 5.5 on through 0 to 0.5: 13 full steps and a last short one.
  EXPECT_EQ(lines.size(), 14u);
  ASSERT_FALSE(lines.empty());
  // The first chord starts at parameter 5.5, and the last one ends at parameter 0.5.
  EXPECT_NEAR(lines.front()->start.x, 20000 + 3000 * std::cos(5.5), 1e-3);
  EXPECT_NEAR(lines.back()->end.y, 1500 * std::sin(0.5), 1e-3);
}

// The point (5000, 5000) is far from the circle of radius 1000 about the origin, so the tool must
// draw nothing, read nothing and leave CECOLOR as it was.
TEST_F(LineTool, PickOnNothingDrawsNothing) {
  Add(host::Circle({0, 0, 0}, 1000));
  EXPECT_TRUE(Pick({5000, 5000, 0}).empty());
  EXPECT_EQ(drawnCount, 0);
  EXPECT_EQ(dxf.EntityCount(), 0u);
  EXPECT_EQ(std::get<std::string>(Doc()->GetVariable("CECOLOR")), "BYLAYER");
}

// The conversions without the CAD: the step of an arc, shared verticals.
TEST(LineToolConversions, ArcStepsAndSharedCorners) {
  std::vector<TAcadLineBlk> lines;
  // The count is the number of chords: 100 degrees at 5.625 per step is 17 full steps and a short
  // one, making 18, and the last end lands exactly on 100 degrees.
  EXPECT_EQ(ArcToLines(lines, {0, 0, 0}, {0, 0, 1}, 64, 0, 100 * M_PI / 180, 0, 1000), 18);
  EXPECT_NEAR(std::atan2(static_cast<double>(lines.back().ed.y), static_cast<double>(lines.back().ed.x)),
              100 * M_PI / 180, 1e-12);
  lines.clear();
  // 350 -> 10 degrees runs through 0.
  EXPECT_EQ(ArcToLines(lines, {0, 0, 0}, {0, 0, 1}, 64, 0, 10 * M_PI / 180, 350 * M_PI / 180, 1000), 4);

  // Two walls meeting at a corner share its vertical edge.
  lines.clear();
  // Each wall alone would give a top edge and two verticals. The return of 5 is two tops plus
  // three verticals, because the corner at (1000,0) gives one vertical for both walls.
  TAcadLineBlk a, b;
  a.st = {0, 0, 0};
  a.ed = {1000, 0, 0};
  a.atsumi = 500;
  b.st = {1000, 0, 0};
  b.ed = {1000, 1000, 0};
  b.atsumi = 500;
  lines = {a, b};
  EXPECT_EQ(ExtrudeLines(lines), 5);
  EXPECT_TRUE(LineExists(lines, {1000, 0, 500}, {1000, 0, 0}));
  // lines[2] is the top edge of the first wall, typed as a LINE command with four decimals and two
  // carriage returns.
  EXPECT_EQ(LineCommand(lines[2]), "LINE 0.0000,0.0000,500.0000 1000.0000,0.0000,500.0000\r\r");
}

}  // namespace
