// Splitting at crossings, with the duplicates the split leaves.
#include "engine/Outline.h"

#include "OutlineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace shado;
using namespace shado::outline_test;

TEST(SplitAndDuplicates, CrossingsTJunctionsAndRepeats) {
  TOutlineWorkspace ws;
  ws.AryShadoLine = {L(P(0, 0), P(10, 0)), L(P(5, -5), P(5, 5)), L(P(8, 0), P(8, 4))};
  SplitAtIntersections(ws);
  // Horizontal: 0-5-8-10 (3 pieces); vertical: -5..0..5 (2); the T stem stays whole.
  EXPECT_EQ(ws.AryRinkaku.size(), 6u);
  for (const auto& e : ws.AryRinkaku) EXPECT_FALSE(SamePoint2D(e.st, e.ed, kPointTol));

  ws.AryRinkaku = {L(P(0, 0), P(1, 0)), L(P(2, 2), P(3, 3)), L(P(1, 0), P(0, 0)), L(P(0, 0), P(1, 0))};
  RemoveDupLines(ws);
  ASSERT_EQ(ws.AryRinkaku.size(), 2u);
  EXPECT_EQ(ws.AryRinkaku[0].st.x, 2.0L);
  EXPECT_EQ(ws.AryRinkaku[1].st.x, 0.0L);  // the last occurrence survives
  EXPECT_TRUE(ws.AryPackLine.empty());
}
