// Opposite pairs.
#include "engine/Outline.h"

#include "OutlineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace shado;
using namespace shado::outline_test;

// A segment and its exact reverse are both removed. The other two segments keep their order, so
// the survivor at index 0 runs from y 0 to y 1.
TEST(RemoveOppositePairs, DropsSegmentAndItsReverse) {
  TOutlineWorkspace ws;
  ws.AryShadoLine = {L(P(0, 0), P(1, 0)), L(P(1, 0), P(1, 1)), L(P(1, 0), P(0, 0)), L(P(1, 1), P(0, 0))};
  RemoveOppositePairs(ws);
  ASSERT_EQ(ws.AryShadoLine.size(), 2u);
  EXPECT_EQ(ws.AryShadoLine[0].st.y, 0.0L);
  EXPECT_EQ(ws.AryShadoLine[0].ed.y, 1.0L);
}
