// The walk round one outline, its start and its turns.
#include "engine/Outline.h"
#include "engine/reference/OutlineReference.h"

#include "OutlineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace shado;
using namespace shado::outline_test;

TEST(TraceOutline, DeadEndTurnsBackAndEmptyFails) {
  TOutlineWorkspace ws;
  ws.AryRinkaku = SquareWithSpur();
  GetMinCorner(ws);
  EXPECT_EQ(ws.MinCorner.x, 0.0L);
  EXPECT_EQ(ws.MinCorner.y, 0.0L);
  ws.PrevPoint = ws.MinCorner;
  ws.StartPoint = GetStartVertex(ws);
  ASSERT_TRUE(TraceOutline(ws));
  const TLineList& poly = ws.AryShadoLine;
  ASSERT_EQ(poly.size(), 5u);
  ExpectClosedChain(poly);
  for (const auto& s : poly) EXPECT_LE(s.ed.x, 10.0L);  // the spur is not part of the outline
  EXPECT_GT(SignedArea(poly), 0);                       // counter-clockwise

  ws.AryRinkaku.clear();
  GetMinCorner(ws);
  ws.PrevPoint = ws.MinCorner;
  ws.StartPoint = GetStartVertex(ws);
  EXPECT_FALSE(TraceOutline(ws));
}

// A single trace is the whole boundary of one region: back at its start it
// goes on until it would take its first side again. Two squares one above the
// other joined on their left by a neck of zero width, the lowest left vertex
// on the neck or where the neck leaves the lower part: the walk comes round
// both. A free end at the start still closes the walk there.
TEST(TraceOutline, StartOnANeckWalksBothParts) {
  const TLineList lower = {L(P(10, 0), P(20, 0)), L(P(20, 0), P(20, 10)), L(P(20, 10), P(10, 10)),
                           L(P(10, 10), P(10, 5)), L(P(10, 5), P(10, 0))};
  const TLineList upper = {L(P(10, 20), P(20, 20)), L(P(20, 20), P(20, 30)), L(P(20, 30), P(10, 30)),
                           L(P(10, 30), P(10, 25)), L(P(10, 25), P(10, 20))};
  auto join = [](std::initializer_list<TLineList> parts) {
    TLineList all;
    for (const TLineList& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  struct Case {
    const char* name;
    TLineList soup;
    long double area;
    std::size_t sides;  // sides of the traced chain, the neck walked twice
  };
  const Case cases[] = {
      {"start at the foot of the neck",
       join({lower, upper,
             {L(P(10, 5), P(0, 5)), L(P(0, 5), P(0, 15)), L(P(0, 15), P(0, 25)), L(P(0, 25), P(10, 25))}}),
       200, 18},
      {"start in the middle of the neck", join({lower, upper, {L(P(10, 5), P(0, 15)), L(P(0, 15), P(10, 25))}}),
       200, 14},
      // The lower part a quadrilateral whose corner (0,0) is the start; the neck leaves it upwards.
      {"neck leaving the start corner",
       join({{L(P(0, 0), P(10, 0)), L(P(10, 0), P(10, 10)), L(P(10, 10), P(4, 10)), L(P(4, 10), P(0, 0))},
             {L(P(4, 20), P(14, 20)), L(P(14, 20), P(14, 30)), L(P(14, 30), P(4, 30)), L(P(4, 30), P(4, 20))},
             {L(P(0, 0), P(0, 20)), L(P(0, 20), P(4, 20))}}),
       180, 12},
      {"free end at the start", join({lower, upper, {L(P(0, 5), P(10, 5))}}), 100, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool reference : {false, true}) {
      TOutlineWorkspace ws;
      ws.AryRinkaku = c.soup;
      GetMinCorner(ws);
      ws.PrevPoint = ws.MinCorner;
      ws.PrevPoint.y -= 1000;
      ws.StartPoint = GetStartVertex(ws);
      ASSERT_TRUE(reference ? literal::TraceOutline(ws) : TraceOutline(ws));
      ExpectClosedChain(ws.AryShadoLine);
      EXPECT_EQ(SignedArea(ws.AryShadoLine), c.area);
      EXPECT_EQ(ws.AryShadoLine.size(), c.sides);
    }
  }
  // The outline sequence traces each area on its own: the neck ends a walk.
  TOutlineWorkspace ws;
  ws.AryShadoLine = cases[0].soup;
  const std::vector<TLineList> polys = Outlines(ws);
  ASSERT_EQ(polys.size(), 2u);
  for (const TLineList& poly : polys) EXPECT_EQ(SignedArea(poly), 100);
}

TEST(TraceOutline, DrivesTheProgressBarOnlyWhenAsked) {
  TOutlineWorkspace ws;
  ws.AryRinkaku = SquareWithSpur();
  RecordingProgress pr;
  TStopOnly stopOnly(&pr);  // stop requests without the bar
  TraceOutline(ws, &stopOnly);
  EXPECT_EQ(pr.advances, 0);
  ws.PrevPoint = ws.StartPoint = P(0, 0);
  ASSERT_TRUE(TraceOutline(ws, &pr));
  EXPECT_EQ(pr.maximum, 6 * 30);
  EXPECT_GT(pr.advances, 0);
  EXPECT_GT(pr.pumps, 0);
}

TEST(TurnAngle, CounterClockwiseFromTheWayBack) {
  EXPECT_NEAR(TurnAngle(P(0, -1), P(0, 0), P(1, 0)), M_PI / 2, 1e-15);
  EXPECT_NEAR(TurnAngle(P(0, -1), P(0, 0), P(-1, 0)), 3 * M_PI / 2, 1e-15);
  EXPECT_NEAR(TurnAngle(P(1, 0), P(0, 0), P(1, 0)), 0.0, 1e-15);
  EXPECT_NEAR(TurnAngle(P(1, 0), P(0, 0), P(1, -1)), 7 * M_PI / 4, 1e-15);
}

TEST(NorthmostVertex, FollowsTrueNorth) {
  const TLineList tri = {L(P(0, 0), P(10, 1)), L(P(10, 1), P(5, 8)), L(P(5, 8), P(2, -3)),
                         L(P(2, -3), P(0, 0))};
  struct Case {
    long double north;
    long double x, y;
  };
  for (const Case& c : {Case{kHalfPi, 5, 8}, Case{0, 10, 1}, Case{kThreeHalfPi, 2, -3}, Case{kPi, 0, 0}}) {
    const TAcadPoint v = NorthmostVertex(tri, c.north);
    EXPECT_EQ(v.x, c.x) << static_cast<double>(c.north);
    EXPECT_EQ(v.y, c.y) << static_cast<double>(c.north);
  }
  // Equal scores: the later vertex wins.
  const TLineList flat = {L(P(0, 5, 1), P(0, 5, 2)), L(P(0, 5, 2), P(0, 0)), L(P(0, 0), P(0, 5, 1))};
  EXPECT_EQ(NorthmostVertex(flat, kHalfPi).z, 1.0L);
}
