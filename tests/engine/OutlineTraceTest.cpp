// The walk round one outline, its start and its turns.
#include "engine/Outline.h"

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
