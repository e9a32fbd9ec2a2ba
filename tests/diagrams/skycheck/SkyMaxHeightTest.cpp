// The greatest height of the sky-factor check against the plain check: the
// building built here at the height found passes at every point, one
// centimetre more fails, in both ways of growing, on a stepped L-shaped
// building where the two ways differ.
#include <gtest/gtest.h>

#include "diagrams/skycheck/SkyMaxHeight.h"
#include "engine/Prism.h"

using namespace shado;
using namespace shado::diagrams;

namespace {

constexpr double m = 1000;

TAcadPoint P(double x, double y) { return SetAcadPoint(x * m, y * m, 0); }

TLineList Site() {
  const std::vector<TAcadPoint> v = {P(0, 0), P(30, 0), P(30, 20), P(0, 20)};
  TLineList out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    TLineEnt e;
    e.st = v[i];
    e.ed = v[(i + 1) % v.size()];
    out.push_back(e);
  }
  return out;
}

// A low wing along the road and a tower behind it (drawing units).
TLineList Stepped(double wing, double tower) {
  TLineList b;
  AddPrism(b, {P(4, 3), P(26, 3), P(26, 9), P(4, 9)}, wing);
  AddPrism(b, {P(4, 9), P(12, 9), P(12, 17), P(4, 17)}, tower);
  return b;
}

// The same plan as one flat-topped block.
TLineList Block(double top) {
  TLineList b;
  AddPrism(b, {P(4, 3), P(26, 3), P(26, 9), P(12, 9), P(12, 17), P(4, 17)}, top);
  return b;
}

TSkyCheckInput Input(TSlopeKind kind) {
  TSkyCheckInput in;
  in.kind = kind;
  in.zone = "mid1";
  in.site = Site();
  in.roadSide = 0;
  in.roadWidth = 6 * m;
  in.far = 200;
  in.building = Stepped(10 * m, 20 * m);
  return in;
}

bool Passes(TSkyCheckInput in, const TLineList& building) {
  in.building = building;
  const TSkyCheckResult r = SkyCheck(in);
  EXPECT_TRUE(r.ok) << r.error;
  return r.pass;
}

}  // namespace

TEST(SkyMaxHeight, PassesAtTheHeightFoundAndFailsOneCentimetreAbove) {
  struct Case {
    TSlopeKind kind;
    TStudyMode mode;
  };
  for (const Case c : {Case{TSlopeKind::Road, TStudyMode::Scale}, Case{TSlopeKind::Road, TStudyMode::Extrude},
                       Case{TSlopeKind::North, TStudyMode::Scale}}) {
    SCOPED_TRACE(std::string(SlopeKindName(c.kind)) + " " + StudyModeName(c.mode));
    const TSkyCheckInput in = Input(c.kind);
    TOutlineWorkspace ows;
    const TSkyMaxHeight r = SkyMaxHeight(in, c.mode, ows);
    ASSERT_TRUE(r.search.computed) << r.search.error;
    ASSERT_TRUE(r.search.found);
    ASSERT_FALSE(r.search.unbounded);
    EXPECT_DOUBLE_EQ(r.drawnHeight, 20 * m);
    const double h = r.search.height;
    EXPECT_NEAR(r.search.above - h, 10, 1e-9);
    // The building at a height, built here: every height times h / 20 m, or the plan raised to h.
    auto at = [&](double height) {
      return c.mode == TStudyMode::Scale ? Stepped(10 * m * height / (20 * m), height) : Block(height);
    };
    EXPECT_TRUE(Passes(in, at(h)));
    EXPECT_FALSE(Passes(in, at(h + 10)));
    if (c.mode == TStudyMode::Scale) {
      EXPECT_NEAR(r.factor, h / (20 * m), 1e-12);
    }
    // What limits it is a point that fails just above, and the table is the one at the height found.
    EXPECT_EQ(r.search.limit.limitedBy.rfind("測定点 ", 0), 0u) << r.search.limit.limitedBy;
    EXPECT_GT(r.search.limit.overshoot, 0);
    EXPECT_TRUE(r.check.ok);
    EXPECT_TRUE(r.check.pass);
    EXPECT_LT(r.search.steps, 25);
  }
}

TEST(SkyMaxHeight, BadInputAndAStopAreReported) {
  TSkyCheckInput in = Input(TSlopeKind::Adjacent);
  in.zone = "low1";  // no adjacent slope there
  TOutlineWorkspace ows;
  TSkyMaxHeight r = SkyMaxHeight(in, TStudyMode::Scale, ows);
  EXPECT_FALSE(r.search.computed);
  EXPECT_NE(r.search.error.find("does not apply"), std::string::npos) << r.search.error;
  EXPECT_EQ(SkyMaxHeightText(TStudyMode::Scale, r).rfind("最大高さ: ", 0), 0u);

  struct Stop : TProgress {
    bool IsCancelled() const override { return true; }
  } stop;
  r = SkyMaxHeight(Input(TSlopeKind::Road), TStudyMode::Extrude, ows, &stop);
  EXPECT_FALSE(r.search.computed);
  EXPECT_EQ(r.search.error, "cancelled");
}
