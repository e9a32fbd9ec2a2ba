// The three sky-factor values of boxes against an independent integration
// over the sky hemisphere, with the polygon area measured by the drawing host.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>

#include "SkyModels.h"
#include "automation/RunningObjects.h"
#include "automation/Windows.h"
#include "host/automation/Host.h"
#include "sky/CadArea.h"
#include "sky/Recalc.h"
#include "sky/SkyFactor.h"

using namespace shado;
using namespace shado::sky;
using sky_test::Box;

namespace {

struct HostArea : ::testing::Test {
  automation::RunningObjectTable objects;
  automation::WindowRegistry windows;
  host::Host host{objects, windows};
  TCadSkyArea area{objects};
  TSkyWorkspace sw;
};

struct Case {
  double x, y, h;  // point (drawing units) and plane height (m)
  int typ;
  double north;
};

TEST_F(HostArea, BoxFromSeveralDistancesAndHeightsMatchesIntegration) {
  const std::vector<Box> boxes = {{0, 0, 12000, 8000, 15000}};
  const TLineList model = sky_test::Model(boxes);
  const Case cases[] = {
      {6000, -4000, 0, kTypeA, 90},    {6000, -4000, 4, kTypeB, 90},    {6000, -15000, 0, kTypeA, 90},
      {-10000, -10000, 0, kTypeB, 90}, {30000, 4000, 1.5, kTypeB, 30}, {6000, 20000, 10, kTypeA, 0},
  };
  for (const Case& c : cases) {
    TSkySettings s;
    s.kita = c.north;
    s.IDPOINT2 = SetAcadPoint(100000, 50000, 0);
    ASSERT_TRUE(GetTenkuLine(sw, model, s, c.typ, SetAcadPoint(c.x, c.y, 0), c.h));
    const TTenkuRitu r = GetTenkuRitu(sw, s, c.typ, &area);
    const double exact = sky_test::IntegratedSkyFactor(boxes, c.x, c.y, c.h * 1000);
    std::printf("  point (%g, %g) h %g m type %d: integration %.4f  AREA %.3f  planned %.3f  conforming %.3f\n", c.x,
                c.y, c.h, c.typ, exact, r.areacmd.value_or(-1), r.naisetu, r.gaisetu);
    SCOPED_TRACE(::testing::Message() << "point " << c.x << "," << c.y << " h " << c.h);
    ASSERT_TRUE(r.areacmd.has_value());
    EXPECT_NEAR(*r.areacmd, exact, 0.05);
    ASSERT_TRUE(r.triangles);
    EXPECT_FALSE(r.notApplicable);
    // Inscribed triangles leave slivers of sky out, circumscribed ones add
    // some: planned lies at most 0.1 below, conforming at most 0.1 above
    // (0.01 allows for the rounding and the integration).
    EXPECT_LE(r.naisetu, exact + 0.01);
    EXPECT_GE(r.naisetu, exact - 0.1);
    EXPECT_GE(r.gaisetu, exact - 0.01);
    EXPECT_LE(r.gaisetu, exact + 0.1);
    EXPECT_TRUE(sw.ws.AryShadoLine.empty());
  }
  // The temporary polygons are gone; their layer stays.
  const auto ents = host.document().modelSpace().entities();
  EXPECT_EQ(std::distance(ents.begin(), ents.end()), 0);
  EXPECT_NE(host.document().findLayer("SHADO_TENKU"), nullptr);
}

}  // namespace

namespace {

// A courtyard open to the south: from inside it the building is seen over
// about 300° of the horizon. The rim arc must run behind all of it for the
// AREA to hold; the triangles measure it in sectors below 180° each.
TEST_F(HostArea, CourtyardSeenOverMoreThanHalfTheHorizon) {
  const std::vector<Box> boxes = {
      {0, 0, 3000, 12000, 8000}, {9000, 0, 12000, 12000, 8000}, {0, 9000, 12000, 12000, 8000}};
  struct Port : ISkyRecalcPort {
    std::vector<TSkyRowResult> rows;
    void ShowMessage(const std::string&, TSkyMessageOwner) override {}
    void RowComputed(const TSkyRowResult& r) override { rows.push_back(r); }
  } port;
  TSkyRecalcInputs in;
  in.rows = {{"6000", "5000", "", "0"}};
  RecalculateSkyRows(sky_test::Model(boxes), in, sw, &area, port);
  ASSERT_EQ(port.rows.size(), 1u);
  const TSkyRowResult& row = port.rows[0];
  const double exact = sky_test::IntegratedSkyFactor(boxes, 6000, 5000, 0);
  std::printf("  courtyard: integration %.4f  AREA %s  planned %s  conforming %s over %.1f°\n", exact,
              row.area.c_str(), row.planned.c_str(), row.conforming.c_str(), row.values.points.thetaDeg);
  ASSERT_TRUE(row.values.areacmd.has_value());
  EXPECT_NEAR(*row.values.areacmd, exact, 0.05);
  EXPECT_EQ(row.area, Format3(*row.values.areacmd));
  EXPECT_GT(row.values.points.span, M_PI);
  EXPECT_EQ(row.status, TSkyRowStatus::Done);
  ASSERT_GE(row.values.points.sectors.size(), 2u);
  for (const TSkySector& sec : row.values.points.sectors) EXPECT_LT(sec.theta, M_PI);
  EXPECT_EQ(row.planned, Format3(row.values.naisetu));
  EXPECT_EQ(row.conforming, Format3(row.values.gaisetu));
  EXPECT_LE(row.values.naisetu, exact + 0.001);
  EXPECT_GE(row.values.gaisetu, exact - 0.001);
  EXPECT_NEAR(row.values.naisetu, exact, 0.1);
  EXPECT_NEAR(row.values.gaisetu, exact, 0.1);
}

}  // namespace
