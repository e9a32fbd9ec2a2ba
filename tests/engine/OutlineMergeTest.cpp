// Merging collinear overlapping segments.
#include "engine/Outline.h"

#include "OutlineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace shado;
using namespace shado::outline_test;

TEST(MergeOverlapLines, MergesLaterOntoEarlierAndDropsDegenerate) {
  TOutlineWorkspace ws;
  ws.AryShadoLine = {
      L(P(0, 0), P(0, 0)),          // degenerate: dropped
      L(P(0, 0), P(10, 0)),         // overlaps the next one: merged into it
      L(P(5, 0), P(20, 0)),         // becomes (0,0)-(20,0)
      L(P(100, 0), P(101, 0)),      // lies inside the later segment: not merged
      L(P(90, 0), P(110, 0)),
      L(P(50, 50), P(60, 60)),      // unrelated
      L(P(7, 7), P(7, 7)),          // the last segment is always kept
  };
  MergeOverlapLines(ws);
  const TLineList& s = ws.AryShadoLine;
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[0].st.x, 0.0L);
  EXPECT_EQ(s[0].ed.x, 20.0L);
  EXPECT_EQ(s[1].st.x, 100.0L);
  EXPECT_EQ(s[2].st.x, 90.0L);
  EXPECT_EQ(s[4].st.x, 7.0L);
  EXPECT_TRUE(ws.AryMergeLine.empty());

  ws.AryShadoLine.clear();
  MergeOverlapLines(ws);
  EXPECT_TRUE(ws.AryShadoLine.empty());
}
