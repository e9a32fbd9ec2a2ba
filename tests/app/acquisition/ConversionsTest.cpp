// Entities of a selection turned into the edges of the building model.
#include <gtest/gtest.h>

#include <cmath>

#include "app/acquisition/Conversions.h"

using namespace shado;
using namespace shado::acquisition;

namespace {

// Tolerance for the circle radii, where positions come from sine and cosine.
constexpr double kTol = 1e-9;

// Compares points per coordinate within 1e-6, because chord ends are computed with trigonometry.
bool Same(const TAcadPoint& a, const TAcadPoint& b) {
  return std::fabs(static_cast<double>(a.x - b.x)) < 1e-6 && std::fabs(static_cast<double>(a.y - b.y)) < 1e-6 &&
         std::fabs(static_cast<double>(a.z - b.z)) < 1e-6;
}

// Counts the edges joining a and b in either direction. A result of 2 therefore shows a duplicated
// edge, not just a present one.
int CountEdge(const TLineList& edges, const TAcadPoint& a, const TAcadPoint& b) {
  int n = 0;
  for (const TLineEnt& e : edges)
    if ((Same(e.st, a) && Same(e.ed, b)) || (Same(e.st, b) && Same(e.ed, a))) ++n;
  return n;
}

// A 20000 by 10000 polyline: a header with handle "2A" and closed flag 70 = 1, plus four vertex
// rows tied to it by the same handle.
void AddRectangle(TAcquisitionLists& lists, double elevation, double thickness) {
  TLwpEnt head;
  head.hand = "2A";
  head.code70 = 1;
  head.code38 = elevation;
  head.code39 = head.atumi = thickness;
  lists.AryLwpEnt.push_back(head);
  // Vertices carry the elevation as z and no bulge.
  for (auto [x, y] : {std::pair{0.0, 0.0}, {20000.0, 0.0}, {20000.0, 10000.0}, {0.0, 10000.0}})
    lists.AryLwpEle.push_back({"2A", SetAcadPoint(x, y, elevation), 0});
}

TEST(Conversions, ClosedRectangleAtItsHeightOrWithAThickness) {
  TAcquisitionLists flat;
  AddRectangle(flat, 10000, 0);
  ConvertAll(flat);
  ASSERT_EQ(flat.AryShadoLine.size(), 4u);
  for (const TLineEnt& e : flat.AryShadoLine) {
    EXPECT_EQ(e.st.z, 10000);
    EXPECT_EQ(e.ed.z, 10000);
  }
  // The span from the last vertex back to the first exists only because the header is marked
  // closed.
  EXPECT_EQ(CountEdge(flat.AryShadoLine, {0, 10000, 10000}, {0, 0, 10000}), 1);  // the closing span

  TAcquisitionLists thick;
  AddRectangle(thick, 0, 10000);
  ConvertAll(thick);
  const TLineList& e = thick.AryShadoLine;
  ASSERT_EQ(e.size(), 16u);
  int bottom = 0, top = 0, vertical = 0;
  for (const TLineEnt& l : e) {
    // Edges with both ends at 0 or both at 10000 count as bottom or top; the rest must share x and
    // y to count as vertical.
    if (l.st.z == 0 && l.ed.z == 0) ++bottom;
    else if (l.st.z == 10000 && l.ed.z == 10000) ++top;
    else if (l.st.x == l.ed.x && l.st.y == l.ed.y) ++vertical;
  }
  EXPECT_EQ(bottom, 4);
  EXPECT_EQ(top, 4);
  EXPECT_EQ(vertical, 8);
  // each corner's vertical comes once from each of its two spans
  EXPECT_EQ(CountEdge(e, {20000, 0, 0}, {20000, 0, 10000}), 2);
  // the intermediate lists are cleared; the model is all in the edges
  EXPECT_TRUE(thick.AryLwpEnt.empty());
}

TEST(Conversions, ThickLineBecomesAVerticalRectangle) {
  TAcquisitionLists lists;
  TLineEnt line;
  line.st = {0, 0, 0};
  line.ed = {8000, 0, 0};
  line.atumi = 5000;
  lists.AryShadoLine.push_back(line);
  TLineEnt flat;  // no thickness: stays as read
  flat.st = {0, 100, 3000};
  flat.ed = {10, 100, 3000};
  lists.AryShadoLine.push_back(flat);
  ConvertAll(lists);
  const TLineList& e = lists.AryShadoLine;
  // 4 edges of the vertical rectangle plus the flat line unchanged.
  ASSERT_EQ(e.size(), 5u);
  // The thick line's own record is kept as the bottom edge, with its thickness cleared.
  EXPECT_EQ(e[0].atumi, 0);
  EXPECT_EQ(CountEdge(e, {0, 0, 0}, {8000, 0, 0}), 1);
  EXPECT_EQ(CountEdge(e, {0, 0, 5000}, {8000, 0, 5000}), 1);
  EXPECT_EQ(CountEdge(e, {0, 0, 0}, {0, 0, 5000}), 1);
  EXPECT_EQ(CountEdge(e, {8000, 0, 0}, {8000, 0, 5000}), 1);
  for (const TLineEnt& l : e) EXPECT_EQ(l.atumi, 0);
}

TEST(Conversions, ArcsAreChordsOfTenDegreesThroughZero) {
  struct Case {
    double from, to;
    std::vector<double> angles;  // chord points, degrees
  };
  const std::vector<Case> cases = {
      {0, 95, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 95}},
      {350, 20, {350, 360, 370, 380, 380}},  // the last chord is degenerate
      {0, 30, {0, 10, 20, 30, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    TAcquisitionLists lists;
    TArcEnt arc;
    arc.center = {1000, 2000, 3000};
    arc.hankei = 500;
    arc.stdeg = c.from;
    arc.eddeg = c.to;
    lists.AryArcEnt.push_back(arc);
    ConvertAll(lists);
    // One chord between each pair of consecutive points.
    ASSERT_EQ(lists.AryShadoLine.size(), c.angles.size() - 1);
    for (std::size_t k = 0; k + 1 < c.angles.size(); ++k) {
      const double a = c.angles[k] * M_PI / 180, b = c.angles[k + 1] * M_PI / 180;
      EXPECT_TRUE(Same(lists.AryShadoLine[k].st, {1000 + 500 * std::cos(a), 2000 + 500 * std::sin(a), 3000}));
      EXPECT_TRUE(Same(lists.AryShadoLine[k].ed, {1000 + 500 * std::cos(b), 2000 + 500 * std::sin(b), 3000}));
    }
  }
}

TEST(Conversions, ThickArcGetsTopChordsAndVerticals) {
  TAcquisitionLists lists;
  TArcEnt arc;
  arc.hankei = 1000;
  arc.stdeg = 0;
  arc.eddeg = 25;  // chords 0-10, 10-20, 20-25
  arc.atumi = 6000;
  lists.AryArcEnt.push_back(arc);
  ConvertAll(lists);
  // 3 chords, 3 top chords, a vertical at each chord start and one at the end
  ASSERT_EQ(lists.AryShadoLine.size(), 10u);
  const double e = 25 * M_PI / 180;
  EXPECT_EQ(CountEdge(lists.AryShadoLine, {1000 * std::cos(e), 1000 * std::sin(e), 0},
                      {1000 * std::cos(e), 1000 * std::sin(e), 6000}),
            1);
}

TEST(Conversions, FullCircleAndEllipseAreClosedRingsOf36Chords) {
  TAcquisitionLists lists;
  TCircleEnt circle;
  circle.center = {100, 200, 300};
  circle.hankei = 50;
  lists.AryCircleEnt.push_back(circle);
  TEllipseEnt ellipse;
  ellipse.center = {0, 0, 0};
  ellipse.endpoint = {0, 400, 0};  // major axis along +y
  ellipse.henpei = 0.5;
  ellipse.kaisi = 0;
  ellipse.owari = 360;
  lists.AryEllipseEnt.push_back(ellipse);
  ConvertAll(lists);
  ASSERT_EQ(lists.AryShadoLine.size(), 72u);

  for (std::size_t i = 0; i < 36; ++i) {
    const TLineEnt& c = lists.AryShadoLine[i];
    EXPECT_NEAR(static_cast<double>(Distance2D(c.st, circle.center)), 50, kTol);
    EXPECT_EQ(c.st.z, 300);
    // Each chord ends where the next one starts, and the 36th closes onto the first.
    EXPECT_TRUE(Same(c.ed, lists.AryShadoLine[(i + 1) % 36].st));
  }
  for (std::size_t i = 36; i < 72; ++i) {
    const TLineEnt& c = lists.AryShadoLine[i];
    // The major semi-axis is 400 along y and the minor is 0.5 × 400 = 200 along x, so u² + v² = 1
    // holds on the ellipse.
    const long double u = c.st.y / 400, v = c.st.x / 200;  // on the ellipse
    EXPECT_NEAR(static_cast<double>(u * u + v * v), 1, 1e-9);
    EXPECT_TRUE(Same(c.ed, lists.AryShadoLine[i == 71 ? 36 : i + 1].st));
  }
  // counter-clockwise: from the end of the major axis toward -x
  EXPECT_LT(lists.AryShadoLine[36].ed.x, 0);
}

TEST(Conversions, CircleLiesInItsOwnPlane) {
  TAcquisitionLists lists;
  TCircleEnt circle;
  circle.center = {10, 20, 30};
  circle.hankei = 100;
  // The normal (1, 0, 0) turns the circle into the plane x = 10, so its points vary in y and z.
  circle.code210 = {1, 0, 0};  // a circle standing in the plane x = 10
  lists.AryCircleEnt.push_back(circle);
  ConvertAll(lists);
  ASSERT_EQ(lists.AryShadoLine.size(), 36u);
  for (const TLineEnt& c : lists.AryShadoLine) {
    EXPECT_NEAR(static_cast<double>(c.st.x), 10, kTol);
    const long double dy = c.st.y - 20, dz = c.st.z - 30;
    EXPECT_NEAR(static_cast<double>(std::sqrt(dy * dy + dz * dz)), 100, 1e-9);
  }
}

TEST(Conversions, EllipticalArcAcrossZeroIsNotLost) {
  TAcquisitionLists lists;
  TEllipseEnt e;
  e.endpoint = {1000, 0, 0};
  e.henpei = 0.5;
  e.kaisi = 330;
  e.owari = 30;
  lists.AryEllipseEnt.push_back(e);
  ConvertAll(lists);
  // Points 330, 340 … 390 in 10° steps give 6 chords.
  ASSERT_EQ(lists.AryShadoLine.size(), 6u);
  // Chord 3 starts at 360°, which is parameter 0 on the major axis, so x = 1000.
  EXPECT_NEAR(static_cast<double>(lists.AryShadoLine[3].st.x), 1000, kTol);  // passes parameter 0
}

TEST(Conversions, BulgedSpanBecomesArcChordsNotAStraightEdge) {
  TAcquisitionLists lists;
  TLwpEnt head;
  head.hand = "1F";
  lists.AryLwpEnt.push_back(head);
  // A bulge of 1 is a 180° arc. With ends (0, 0) and (10000, 0), the centre is (5000, 0) and the
  // radius is 5000.
  lists.AryLwpEle.push_back({"1F", {0, 0, 0}, 1.0});  // a half circle to the next vertex
  lists.AryLwpEle.push_back({"1F", {10000, 0, 0}, 0});
  lists.AryLwpEle.push_back({"1F", {10000, 5000, 0}, 0});
  ConvertAll(lists);
  const TLineList& e = lists.AryShadoLine;
  EXPECT_EQ(CountEdge(e, {0, 0, 0}, {10000, 0, 0}), 0);
  EXPECT_EQ(CountEdge(e, {10000, 0, 0}, {10000, 5000, 0}), 1);
  // There is no closing span because the header is not marked closed.
  ASSERT_EQ(e.size(), 1u + 19u);  // the straight span, then 18 chords and a degenerate one
  for (std::size_t i = 1; i < e.size(); ++i) {
    EXPECT_NEAR(static_cast<double>(Distance2D(e[i].st, {5000, 0, 0})), 5000, 1e-6);
    // Turning counter-clockwise from angle 180° (the first vertex) passes 190°, 200° and so on,
    // all with y ≤ 0.
    EXPECT_LE(static_cast<double>(e[i].st.y), 1e-6);  // counter-clockwise from the first vertex: below
  }
}

}  // namespace
