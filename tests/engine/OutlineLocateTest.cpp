// Point location, and the segments an outline encloses or leaves open.
#include "engine/Outline.h"

#include "OutlineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace shado;
using namespace shado::outline_test;

TEST(InsidePolygon2D, BoundaryVerticesAndGrazingRays) {
  const TLineList square = {L(P(0, 0), P(10, 0)), L(P(10, 0), P(10, 10)), L(P(10, 10), P(0, 10)),
                            L(P(0, 10), P(0, 0))};
  const TLineList diamond = {L(P(5, 0), P(10, 5)), L(P(10, 5), P(5, 10)), L(P(5, 10), P(0, 5)),
                             L(P(0, 5), P(5, 0))};
  struct Case {
    const TLineList* poly;
    TAcadPoint p;
    bool inside;
  };
  const Case cases[] = {
      {&square, P(5, 5), true},
      {&square, P(5, 0), true},             // on a side
      {&square, P(10, 3), true},
      {&square, P(10, 10), true},           // on a vertex
      {&square, P(10.000001L, 5), true},    // within the tolerance of a side
      {&square, P(-5, 0), false},           // the first trial ray runs along a side
      {&square, P(15, 5), false},
      {&diamond, P(-5, 10), false},         // the first trial ray grazes the top vertex
      {&diamond, P(-5, 5), false},          // ... passes through two vertices
      {&diamond, P(2, 5), true},            // ... passes through the right vertex
      {&diamond, P(1, 1), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(InsidePolygon2D(c.p, *c.poly, 1000), c.inside)
        << static_cast<double>(c.p.x) << "," << static_cast<double>(c.p.y);
}

TEST(PruneAndEnclosed, OpenEndsAndInnerSegmentsGo) {
  TOutlineWorkspace ws;
  ws.AryRinkaku = SquareWithSpur();
  PruneOpenLines(ws);
  EXPECT_EQ(ws.AryRinkaku.size(), 5u);  // the spur has a free end

  ws.AryShadoLine = {L(P(0, 0), P(10, 0)), L(P(10, 0), P(10, 10)), L(P(10, 10), P(0, 10)),
                     L(P(0, 10), P(0, 0))};
  ws.MaxKyori = 1000;
  ws.AryRinkaku = {L(P(2, 2), P(3, 3)), L(P(5, 5), P(50, 50)), L(P(20, 20), P(30, 20)),
                   L(P(10, 10), P(20, 20))};
  RemoveEnclosedLines(ws);
  ASSERT_EQ(ws.AryRinkaku.size(), 1u);
  EXPECT_EQ(ws.AryRinkaku[0].st.x, 20.0L);
}
