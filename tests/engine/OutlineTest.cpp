/*
 * Unit tests for the outline engine: each stage or helper is driven with hand-built segments and
 * checked by counts, coordinates or orientation, and ShadowOutlines, TraceOutlines and
 * GetShadoHani are run on box tops. The stages share one TOutlineWorkspace. AryShadoLine holds the
 * shadow soup and, after a trace, the polygon. AryRinkaku holds the split segments. Tests set
 * fields such as PrevPoint, StartPoint and MaxKyori by hand so a single stage can run alone. Local
 * helpers build points, segments and boxes, take signed areas and check closed chains, and
 * RecordingProgress counts progress and cancellation calls.
 */
#include "engine/Outline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace shado;

namespace {

TAcadPoint P(long double x, long double y, long double z = 0) { return SetAcadPoint(x, y, z); }

// Only st and ed are set; every other TLineEnt field keeps its default value.
TLineEnt L(TAcadPoint a, TAcadPoint b) {
  TLineEnt e;
  e.st = a;
  e.ed = b;
  return e;
}

// The four top edges of a box at height `top`.
void AddBoxTop(TLineList& m, long double x0, long double y0, long double x1, long double y1,
               long double top) {
  m.push_back(L(P(x0, y0, top), P(x1, y0, top)));
  m.push_back(L(P(x1, y0, top), P(x1, y1, top)));
  m.push_back(L(P(x1, y1, top), P(x0, y1, top)));
  m.push_back(L(P(x0, y1, top), P(x0, y0, top)));
}

std::vector<TLineList> Outlines(TOutlineWorkspace& ws, TOutlineResult* result = nullptr) {
  std::vector<TLineList> polys;
  const TOutlineResult r = TraceOutlines(ws, [&](const TOutlineWorkspace& w) { polys.push_back(w.AryShadoLine); });
  if (result) *result = r;
  return polys;
}

long double SignedArea(const TLineList& poly) {
  long double a = 0;
  for (const auto& s : poly) a += s.st.x * s.ed.y - s.ed.x * s.st.y;
  return a / 2;
}

void ExpectClosedChain(const TLineList& poly) {
  ASSERT_GT(poly.size(), 2u);
  for (std::size_t i = 0; i < poly.size(); ++i)
    EXPECT_TRUE(SamePoint2D(poly[i].ed, poly[(i + 1) % poly.size()].st, kPointTol)) << i;
}

// A square (0,0)-(10,10) whose right side is split at (10,5), with a spur
// from (10,5) to (15,5).
TLineList SquareWithSpur() {
  return {L(P(0, 0), P(10, 0)),  L(P(10, 0), P(10, 5)), L(P(10, 5), P(10, 10)),
          L(P(10, 10), P(0, 10)), L(P(0, 10), P(0, 0)), L(P(10, 5), P(15, 5))};
}

// Progress stub whose counters let tests see whether a stage advanced the bar, pumped messages or
// obeyed a cancellation.
class RecordingProgress : public TProgress {
 public:
  void SetMaximum(int m) override { maximum = m; }
  void SetPosition(int p) override { position = p; }
  void Advance() override {
    ++position;
    ++advances;
    maxPosition = std::max(maxPosition, position);
  }
  void ProcessMessages() override {
    ++pumps;
    if (cancelAfterPumps && pumps >= cancelAfterPumps) cancelled = true;
  }
  bool IsCancelled() const override { return cancelled; }
  int maximum = -1, position = 0, maxPosition = 0, advances = 0, pumps = 0, cancelAfterPumps = 0;
  bool cancelled = false;
};

}  // namespace

TEST(TimeLabels, FormatsAndCarries) {
  struct Case {
    double t;
    const char* hms;
    const char* hm;
  };
  const Case cases[] = {
      {8.0, "08:00'00\"", "08:00"},
      {8.999999, "09:00'00\"", "08:59"},   // 59.9964 s -> 59 -> 60 -> carries twice
      {8.5, "08:30'00\"", "08:30"},
      {12.0 + 1.0 / 60 + 2.0 / 3600, "12:01'05\"", "12:01"},  // 2 s raised to 5
      {15.25, "15:15'00\"", "15:15"},
  };
  // Both formats are checked per case: the minutes-only form does not round up (8.999999 gives
  // 08:59), while the seconds form carries into the hour.
  for (const auto& c : cases) {
    EXPECT_EQ(TimeToHMS(c.t), c.hms) << c.t;
    EXPECT_EQ(TimeToHM(c.t), c.hm) << c.t;
  }
  struct R { long double x; int r; };
  // Halves go away from zero: 2.5 → 3 and -2.5 → -3, while -0.4 → 0.
  for (const R& c : {R{2.5L, 3}, R{-2.5L, -3}, R{2.4999L, 2}, R{-0.4L, 0}, R{0.0L, 0}})
    EXPECT_EQ(RoundAway(c.x), c.r) << static_cast<double>(c.x);
}

TEST(BuildShadowSegments, FootprintsThenTriplesAndZeroRaysBelowThePlane) {
  TOutlineWorkspace ws;
  // The first edge is at 10000, above the 4000 plane; the second is vertical and ends exactly on
  // the plane.
  TLineList model = {L(P(0, 0, 10000), P(10, 0, 10000)), L(P(0, 0, 0), P(0, 0, 4000))};
  ASSERT_TRUE(BuildShadowSegments(ws, model, kHalfPi, 0.5, 4000));
  const TLineList& s = ws.AryShadoLine;
  // Eight segments: the two footprints first (s[0], s[1]), then three per edge, a shadow and two
  // rays (s[2..4] and s[5..7]).
  ASSERT_EQ(s.size(), 8u);
  EXPECT_EQ(s[0].st.z, 0.0L);  // footprint
  EXPECT_EQ(s[0].ed.x, 10.0L);
  // 6000 above the plane × 0.5 = 3000, laid along angle π/2, that is +y.
  EXPECT_EQ(s[2].st.y, 3000.0L);  // shadow of the top edge, 6000 * 0.5 up the drawing
  EXPECT_EQ(s[2].ed.x, 10.0L);
  EXPECT_EQ(s[3].st.y, 3000.0L);  // ray back to the footprint
  EXPECT_EQ(s[3].ed.y, 0.0L);
  // The second edge is not above the plane: its rays have length zero.
  EXPECT_EQ(Distance2D(s[6].st, s[6].ed), 0.0L);
  EXPECT_EQ(Distance2D(s[7].st, s[7].ed), 0.0L);
}

TEST(BuildShadowSegments, StopsWhenCancelled) {
  TOutlineWorkspace ws;
  TLineList model;
  AddBoxTop(model, 0, 0, 10, 10, 10000);
  RecordingProgress pr;
  // Cancelled before the call, so the build stops at once and leaves the soup empty, and
  // ShadowOutlines reports the cancellation in its result.
  pr.cancelled = true;
  EXPECT_FALSE(BuildShadowSegments(ws, model, kHalfPi, 1, 0, &pr));
  EXPECT_TRUE(ws.AryShadoLine.empty());
  EXPECT_TRUE(ShadowOutlines(ws, model, kHalfPi, 1, 0, nullptr, &pr).cancelled);
}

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
  // Seven in, five out: the first degenerate segment goes, (0,0)-(10,0) folds into (5,0)-(20,0),
  // and the rest keep their order.
  MergeOverlapLines(ws);
  const TLineList& s = ws.AryShadoLine;
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[0].st.x, 0.0L);
  EXPECT_EQ(s[0].ed.x, 20.0L);
  EXPECT_EQ(s[1].st.x, 100.0L);
  EXPECT_EQ(s[2].st.x, 90.0L);
  EXPECT_EQ(s[4].st.x, 7.0L);
  // The scratch list is left empty after the merge.
  EXPECT_TRUE(ws.AryMergeLine.empty());

  ws.AryShadoLine.clear();
  MergeOverlapLines(ws);
  EXPECT_TRUE(ws.AryShadoLine.empty());
}

TEST(SplitAndDuplicates, CrossingsTJunctionsAndRepeats) {
  TOutlineWorkspace ws;
  ws.AryShadoLine = {L(P(0, 0), P(10, 0)), L(P(5, -5), P(5, 5)), L(P(8, 0), P(8, 4))};
  // 3 + 2 + 1 = 6 pieces, none of zero length.
  SplitAtIntersections(ws);
  // Horizontal: 0-5-8-10 (3 pieces); vertical: -5..0..5 (2); the T stem stays whole.
  EXPECT_EQ(ws.AryRinkaku.size(), 6u);
  for (const auto& e : ws.AryRinkaku) EXPECT_FALSE(SamePoint2D(e.st, e.ed, kPointTol));

  ws.AryRinkaku = {L(P(0, 0), P(1, 0)), L(P(2, 2), P(3, 3)), L(P(1, 0), P(0, 0)), L(P(0, 0), P(1, 0))};
  // A segment and its reverse count as duplicates, so all three copies of (0,0)-(1,0) collapse
  // into one, kept where the last copy stood.
  RemoveDupLines(ws);
  ASSERT_EQ(ws.AryRinkaku.size(), 2u);
  EXPECT_EQ(ws.AryRinkaku[0].st.x, 2.0L);
  EXPECT_EQ(ws.AryRinkaku[1].st.x, 0.0L);  // the last occurrence survives
  EXPECT_TRUE(ws.AryPackLine.empty());
}

TEST(TraceOutline, DeadEndTurnsBackAndEmptyFails) {
  TOutlineWorkspace ws;
  ws.AryRinkaku = SquareWithSpur();
  GetMinCorner(ws);
  EXPECT_EQ(ws.MinCorner.x, 0.0L);
  EXPECT_EQ(ws.MinCorner.y, 0.0L);
  // TraceOutline reads PrevPoint and StartPoint, so both are seeded from the lowest-left corner
  // before the call.
  ws.PrevPoint = ws.MinCorner;
  ws.StartPoint = GetStartVertex(ws);
  ASSERT_TRUE(TraceOutline(ws));
  const TLineList& poly = ws.AryShadoLine;
  // Five sides: the square with its right side still split at (10,5); the spur is never walked.
  ASSERT_EQ(poly.size(), 5u);
  ExpectClosedChain(poly);
  for (const auto& s : poly) EXPECT_LE(s.ed.x, 10.0L);  // the spur is not part of the outline
  EXPECT_GT(SignedArea(poly), 0);                       // counter-clockwise

  // With no segments there is no corner to start from, and the trace reports failure.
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
  // ProgressFlag is still unset, so this call must not advance the bar; its return value is not
  // checked.
  TraceOutline(ws, &pr);
  EXPECT_EQ(pr.advances, 0);
  pr.ProgressFlag = true;
  // The start points are set straight to the known corner (0,0) instead of calling GetMinCorner.
  ws.PrevPoint = ws.StartPoint = P(0, 0);
  ASSERT_TRUE(TraceOutline(ws, &pr));
  // The expected maximum is 30 steps for each of the 6 segments in AryRinkaku.
  EXPECT_EQ(pr.maximum, 6 * 30);
  EXPECT_GT(pr.advances, 0);
  EXPECT_GT(pr.pumps, 0);
}

TEST(TurnAngle, CounterClockwiseFromTheWayBack) {
  // The angle is measured counter-clockwise from the direction back to the first point to the
  // direction toward the last one, in [0, 2π). Here "back" points down and "next" points +x, a
  // quarter turn.
  EXPECT_NEAR(TurnAngle(P(0, -1), P(0, 0), P(1, 0)), M_PI / 2, 1e-15);
  EXPECT_NEAR(TurnAngle(P(0, -1), P(0, 0), P(-1, 0)), 3 * M_PI / 2, 1e-15);
  // Going straight back along the same direction gives 0, not 2π.
  EXPECT_NEAR(TurnAngle(P(1, 0), P(0, 0), P(1, 0)), 0.0, 1e-15);
  EXPECT_NEAR(TurnAngle(P(1, 0), P(0, 0), P(1, -1)), 7 * M_PI / 4, 1e-15);
}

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
  // The spur's end (15,5) meets no other segment, so only the spur is pruned.
  PruneOpenLines(ws);
  EXPECT_EQ(ws.AryRinkaku.size(), 5u);  // the spur has a free end

  ws.AryShadoLine = {L(P(0, 0), P(10, 0)), L(P(10, 0), P(10, 10)), L(P(10, 10), P(0, 10)),
                     L(P(0, 10), P(0, 0))};
  ws.MaxKyori = 1000;
  ws.AryRinkaku = {L(P(2, 2), P(3, 3)), L(P(5, 5), P(50, 50)), L(P(20, 20), P(30, 20)),
                   L(P(10, 10), P(20, 20))};
  // Against the square in AryShadoLine, the three segments that lie inside, cross it or touch its
  // corner (10,10) are removed; only (20,20)-(30,20) remains.
  RemoveEnclosedLines(ws);
  ASSERT_EQ(ws.AryRinkaku.size(), 1u);
  EXPECT_EQ(ws.AryRinkaku[0].st.x, 20.0L);
}

TEST(RemoveOppositePairs, DropsSegmentAndItsReverse) {
  TOutlineWorkspace ws;
  ws.AryShadoLine = {L(P(0, 0), P(1, 0)), L(P(1, 0), P(1, 1)), L(P(1, 0), P(0, 0)), L(P(1, 1), P(0, 0))};
  // (0,0)-(1,0) and its reverse (1,0)-(0,0) both go, and the two survivors keep their order.
  RemoveOppositePairs(ws);
  ASSERT_EQ(ws.AryShadoLine.size(), 2u);
  EXPECT_EQ(ws.AryShadoLine[0].st.y, 0.0L);
  EXPECT_EQ(ws.AryShadoLine[0].ed.y, 1.0L);
}

TEST(NorthmostVertex, FollowsTrueNorth) {
  const TLineList tri = {L(P(0, 0), P(10, 1)), L(P(10, 1), P(5, 8)), L(P(5, 8), P(2, -3)),
                         L(P(2, -3), P(0, 0))};
  struct Case {
    long double north;
    long double x, y;
  };
  // The vertex farthest along the north angle is chosen: π/2 picks the highest y (5,8), 0 the
  // highest x (10,1), 3π/2 the lowest y (2,-3), and π the lowest x (0,0).
  for (const Case& c : {Case{kHalfPi, 5, 8}, Case{0, 10, 1}, Case{kThreeHalfPi, 2, -3}, Case{kPi, 0, 0}}) {
    const TAcadPoint v = NorthmostVertex(tri, c.north);
    EXPECT_EQ(v.x, c.x) << static_cast<double>(c.north);
    EXPECT_EQ(v.y, c.y) << static_cast<double>(c.north);
  }
  // Equal scores: the later vertex wins.
  const TLineList flat = {L(P(0, 5, 1), P(0, 5, 2)), L(P(0, 5, 2), P(0, 0)), L(P(0, 0), P(0, 5, 1))};
  // The two vertices at (0,5) differ only in z, which shows which of them was chosen.
  EXPECT_EQ(NorthmostVertex(flat, kHalfPi).z, 1.0L);
}

TEST(OutlineSequence, RectangleAtNoonIsOneClosedPolygon) {
  // 4 edges at 10 m, measurement plane at 4 m, equinox noon with north up.
  TSunTexts texts;
  texts.Season = 1;
  const TSunSettings sun = MakeSunSettings(texts);
  double az, ratio;
  ASSERT_TRUE(GetTaiyouIti(sun, 12, az, ratio));
  TLineList model;
  AddBoxTop(model, 0, 0, 20000, 10000, 10000);
  TOutlineWorkspace ws;
  std::vector<TLineList> polys;
  const TOutlineResult r = ShadowOutlines(ws, model, ShadowAngle(sun, az), ratio, sun.GB_takasa,
                                          [&](const TOutlineWorkspace& w) { polys.push_back(w.AryShadoLine); });
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_EQ(r.polygons, 1);
  EXPECT_FALSE(r.cancelled);
  const TLineList& poly = polys[0];
  ExpectClosedChain(poly);
  // len is the shadow reach of the 6000 above the plane. At noon it runs +y, so the union spans y
  // from 0 to 10000 + len.
  const double len = 6000 * ratio;
  EXPECT_NEAR(static_cast<double>(SignedArea(poly)), 20000 * (10000 + len), 1e-3);
  // Every vertex is a footprint corner or a shadow corner, on the union's boundary:
  // the interior footprint side y = 10000 is gone.
  for (const auto& s : poly) {
    const double x = static_cast<double>(s.st.x), y = static_cast<double>(s.st.y);
    const bool onSide = std::fabs(x) < 1e-6 || std::fabs(x - 20000) < 1e-6;
    const bool onEnd = std::fabs(y) < 1e-6 || std::fabs(y - 10000 - len) < 1e-6;
    EXPECT_TRUE(onSide || onEnd) << x << "," << y;
    if (!onSide) {
      EXPECT_FALSE(std::fabs(s.st.y - s.ed.y) < 1e-6 && std::fabs(y - 10000) < 1e-6);
    }
  }
}

TEST(OutlineSequence, SeparateShadowsInLowestLeftOrder) {
  TLineList model;
  // Outlines come out ordered by their lowest-left start, not by model order.
  AddBoxTop(model, 50000, 0, 60000, 10000, 10000);  // listed first, but lies to the right
  AddBoxTop(model, 0, 5000, 10000, 15000, 10000);
  TOutlineWorkspace ws;
  std::vector<TLineList> polys;
  // Angle π/2, ratio 1 and plane 4000 cast each shadow 6000 toward +y, so each union is 10000 ×
  // 16000.
  ShadowOutlines(ws, model, kHalfPi, 1.0, 4000,
                 [&](const TOutlineWorkspace& w) { polys.push_back(w.AryShadoLine); });
  ASSERT_EQ(polys.size(), 2u);
  for (const auto& p : polys) {
    ExpectClosedChain(p);
    EXPECT_NEAR(static_cast<double>(SignedArea(p)), 10000.0 * 16000.0, 1e-3);
  }
  EXPECT_LT(polys[0].front().st.x, 1.0L);
  EXPECT_GT(polys[1].front().st.x, 49999.0L);
}

TEST(OutlineSequence, EmptySoupGivesNothing) {
  TOutlineWorkspace ws;
  TOutlineResult r;
  // An empty workspace yields no polygons, flags the trace as failed and leaves no segments
  // behind.
  EXPECT_TRUE(Outlines(ws, &r).empty());
  EXPECT_TRUE(r.traceFailed);
  EXPECT_EQ(r.rinkakuLeft, 0u);
}

TEST(GetShadoHani, CoversBuildingAndDayShadows) {
  TLineList model;
  AddBoxTop(model, 0, 0, 10000, 10000, 10000);
  TSunSettings sun;
  double x0 = 1, y0 = 1, x1 = 1, y1 = 1;
  // An empty model returns false and leaves the outputs untouched: x0 stays 1.
  EXPECT_FALSE(GetShadoHani({}, sun, TSunTexts{}, x0, y0, x1, y1));
  EXPECT_EQ(x0, 1.0);
  ASSERT_TRUE(GetShadoHani(model, sun, TSunTexts{}, x0, y0, x1, y1));
  // Winter solstice, 36 deg: the 8:00 and 16:00 shadows reach 6 m * 7.2202 at 53.33 deg from north.
  const double reach = 6000 * 7.2202;
  const double sideways = reach * std::sin(53.33 / 57.29577951308232);
  EXPECT_NEAR(x0, -sideways, 20);
  EXPECT_NEAR(x1, 10000 + sideways, 20);
  EXPECT_EQ(y0, 0.0);
  EXPECT_GT(y1, 10000 + reach * std::cos(53.33 / 57.29577951308232) - 20);
  // Latitude text that cannot be read as a number raises TSunInputError instead of returning
  // false.
  EXPECT_THROW({
    TSunTexts bad;
    bad.LatitudeDeg = "x";
    GetShadoHani(model, sun, bad, x0, y0, x1, y1);
  }, TSunInputError);
}
