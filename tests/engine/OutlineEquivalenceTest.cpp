// The indexed outline routines against their all-pairs reference: generated
// districts over several times and seasons, each routine on its own, and a
// table of degenerate soups. Same polygons, vertex for vertex.
#include "engine/Outline.h"
#include "engine/reference/OutlineReference.h"
#include "engine/Prism.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

using namespace shado;

namespace {

TAcadPoint P(long double x, long double y, long double z = 0) { return SetAcadPoint(x, y, z); }

TLineEnt L(TAcadPoint a, TAcadPoint b) {
  TLineEnt e;
  e.st = a;
  e.ed = b;
  return e;
}

void Box(TLineList& m, long double x, long double y, long double w, long double d, long double top) {
  AddPrism(m, {P(x, y), P(x + w, y), P(x + w, y + d), P(x, y + d)}, top);
}

void Cylinder(TLineList& m, long double cx, long double cy, long double r, long double top) {
  std::vector<TAcadPoint> plan;
  for (int k = 0; k < 36; ++k) plan.push_back(P(cx + r * std::cos(k * kPi / 18), cy + r * std::sin(k * kPi / 18)));
  AddPrism(m, plan, top);
}

// A line with a thickness, as the acquisition extrudes it: the line, its top
// and the two risers.
void ThickLine(TLineList& m, TAcadPoint a, TAcadPoint b, long double thickness) {
  m.push_back(L(a, b));
  m.push_back(L(P(a.x, a.y, thickness), P(b.x, b.y, thickness)));
  m.push_back(L(a, P(a.x, a.y, thickness)));
  m.push_back(L(b, P(b.x, b.y, thickness)));
}

struct District {
  std::string name;
  TLineList model;
};

std::vector<District> Districts() {
  std::vector<District> out;
  {
    // Boxes on a grid, close enough for shadows to touch and overlap; the
    // middle row shares walls (collinear, same line).
    District d{"grid", {}};
    std::mt19937 rng(1101);
    std::uniform_real_distribution<double> size(6000, 9000), height(8000, 20000);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 2; ++j) Box(d.model, i * 10000.0L, j * 12000.0L, size(rng), size(rng), height(rng));
    Box(d.model, 0, 30000, 8000, 8000, 12000);
    Box(d.model, 8000, 30000, 8000, 8000, 15000);
    Box(d.model, 16000, 30000, 5000, 8000, 12000);
    out.push_back(d);
  }
  {
    District d{"cylinders and boxes", {}};
    std::mt19937 rng(2202);
    std::uniform_real_distribution<double> jitter(-3000, 3000);
    Cylinder(d.model, 0, 0, 5000, 18000);
    Cylinder(d.model, 14000 + jitter(rng), 4000 + jitter(rng), 4000, 12000);
    Box(d.model, -4000 + jitter(rng), 12000, 9000, 7000, 15000);
    out.push_back(d);
  }
  {
    // A block round a courtyard, and walls drawn as thick lines.
    District d{"courtyard and walls", {}};
    const std::vector<TAcadPoint> outer{P(0, 0), P(30000, 0), P(30000, 24000), P(0, 24000)};
    const std::vector<TAcadPoint> inner{P(8000, 8000), P(22000, 8000), P(22000, 16000), P(8000, 16000)};
    AddPrism(d.model, outer, 15000);
    AddPrism(d.model, inner, 15000);
    ThickLine(d.model, P(-20000, -10000), P(-20000, 15000), 9000);
    ThickLine(d.model, P(-20000, 15000), P(-5000, 15000), 9000);
    out.push_back(d);
  }
  {
    // Edges exactly at, and below, the measurement plane (4 m), beside a tall one.
    District d{"at the plane", {}};
    Box(d.model, 0, 0, 8000, 8000, 4000);
    Box(d.model, 12000, 0, 6000, 6000, 3000);
    Box(d.model, 4000, 12000, 6000, 6000, 16000);
    out.push_back(d);
  }
  return out;
}

void ExpectSameSegments(const TLineList& fast, const TLineList& ref, const std::string& what) {
  ASSERT_EQ(fast.size(), ref.size()) << what;
  for (std::size_t i = 0; i < fast.size(); ++i) {
    EXPECT_NEAR(static_cast<double>(fast[i].st.x), static_cast<double>(ref[i].st.x), 1e-6) << what << " #" << i;
    EXPECT_NEAR(static_cast<double>(fast[i].st.y), static_cast<double>(ref[i].st.y), 1e-6) << what << " #" << i;
    EXPECT_NEAR(static_cast<double>(fast[i].ed.x), static_cast<double>(ref[i].ed.x), 1e-6) << what << " #" << i;
    EXPECT_NEAR(static_cast<double>(fast[i].ed.y), static_cast<double>(ref[i].ed.y), 1e-6) << what << " #" << i;
    if (::testing::Test::HasFailure()) return;
  }
}

struct Traced {
  std::vector<TLineList> polygons;
  TOutlineResult result;
  TLineList left;
};

constexpr std::size_t kAsUsed = TOutlineWorkspace{}.ThreadedFrom;

Traced Trace(const TLineList& soup, bool reference, std::size_t threadedFrom = kAsUsed) {
  TOutlineWorkspace ws;
  ws.ThreadedFrom = threadedFrom;
  ws.AryShadoLine = soup;
  Traced t;
  auto sink = [&](const TOutlineWorkspace& w) { t.polygons.push_back(w.AryShadoLine); };
  t.result = reference ? literal::TraceOutlines(ws, sink) : TraceOutlines(ws, sink);
  t.left = ws.AryRinkaku;
  return t;
}

// The indexed version as callers run it, and with every step that can take a
// second thread on two threads, whatever the size of the soup.
const std::vector<std::pair<std::size_t, std::string>> kThreadings{{kAsUsed, ""}, {1, " (on two threads)"}};

// Same polygons, same outcome, same segments left over.
void ExpectSameTrace(const Traced& fast, const Traced& ref, const std::string& label) {
  ASSERT_EQ(fast.polygons.size(), ref.polygons.size()) << label;
  EXPECT_EQ(fast.result.traceFailed, ref.result.traceFailed) << label;
  EXPECT_EQ(fast.result.rinkakuLeft, ref.result.rinkakuLeft) << label;
  for (std::size_t k = 0; k < fast.polygons.size(); ++k)
    ExpectSameSegments(fast.polygons[k], ref.polygons[k], label + " polygon " + std::to_string(k));
  ExpectSameSegments(fast.left, ref.left, label + " left over");
}

void ExpectSameOutlines(const TLineList& soup, const std::string& what) {
  const Traced ref = Trace(soup, true);
  for (const auto& [threadedFrom, how] : kThreadings) ExpectSameTrace(Trace(soup, false, threadedFrom), ref, what + how);
}

TLineList Soup(const TLineList& model, std::int32_t season, double t, long double north = 90) {
  TSunInput texts;
  texts.Season = season;
  TSunSettings sun = MakeSunSettings(texts);
  sun.GB_kita = static_cast<double>(north);
  double az = 0, ratio = 1;
  GetTaiyouIti(sun, t, az, ratio);
  TOutlineWorkspace ws;
  BuildShadowSegments(ws, model, ShadowAngle(sun, az), ratio, sun.GB_takasa);
  return ws.AryShadoLine;
}

}  // namespace

TEST(OutlineEquivalence, DistrictsOverTimesAndSeasons) {
  for (const District& d : Districts())
    for (std::int32_t season : {0, 1, 2})
      for (double t : {8.0, 10.5, 12.0, 15.25}) {
        ExpectSameOutlines(Soup(d.model, season, t), d.name + " season " + std::to_string(season) +
                                                         " t=" + std::to_string(t));
        if (HasFailure()) return;
      }
}

TEST(OutlineEquivalence, EachRoutineOnItsOwn) {
  const District d = Districts()[0];
  TOutlineWorkspace fast, ref;
  fast.AryShadoLine = ref.AryShadoLine = Soup(d.model, 0, 9.5);

  MergeOverlapLines(fast);
  literal::MergeOverlapLines(ref);
  ExpectSameSegments(fast.AryShadoLine, ref.AryShadoLine, "merged");
  EXPECT_EQ(GetMaxKyori(fast), literal::GetMaxKyori(ref));
  SplitAtIntersections(fast);
  literal::SplitAtIntersections(ref);
  ExpectSameSegments(fast.AryRinkaku, ref.AryRinkaku, "split");
  RemoveDupLines(fast);
  literal::RemoveDupLines(ref);
  ExpectSameSegments(fast.AryRinkaku, ref.AryRinkaku, "without duplicates");
  EXPECT_TRUE(fast.AryMergeLine.empty() && fast.AryPackLine.empty());

  for (TOutlineWorkspace* ws : {&fast, &ref}) {
    GetMinCorner(*ws);
    ws->PrevPoint = ws->MinCorner;
    ws->StartPoint = GetStartVertex(*ws);
  }
  ASSERT_TRUE(TraceOutline(fast));
  ASSERT_TRUE(literal::TraceOutline(ref));
  ExpectSameSegments(fast.AryShadoLine, ref.AryShadoLine, "traced");

  // Points inside, outside and on the traced polygon, tried both ways.
  const TLineList& poly = ref.AryShadoLine;
  const double factor = ref.MaxKyori * 1000;
  std::mt19937 rng(77);
  std::uniform_real_distribution<double> x(-10000, 50000), y(-20000, 60000);
  for (int k = 0; k < 200; ++k) {
    const TAcadPoint p = P(x(rng), y(rng));
    EXPECT_EQ(InsidePolygon2D(p, poly, factor), literal::InsidePolygon2D(p, poly, factor)) << p.x << "," << p.y;
  }
  for (const TLineEnt& s : poly) {
    const TAcadPoint mid = P((s.st.x + s.ed.x) / 2, (s.st.y + s.ed.y) / 2);
    EXPECT_TRUE(InsidePolygon2D(s.st, poly, factor));
    EXPECT_TRUE(InsidePolygon2D(mid, poly, factor));
  }

  RemoveEnclosedLines(fast);
  literal::RemoveEnclosedLines(ref);
  ExpectSameSegments(fast.AryRinkaku, ref.AryRinkaku, "outside the polygon");
  PruneOpenLines(fast);
  literal::PruneOpenLines(ref);
  ExpectSameSegments(fast.AryRinkaku, ref.AryRinkaku, "pruned");
}

TEST(OutlineEquivalence, DegenerateSoups) {
  struct Case {
    const char* name;
    TLineList soup;
  };
  const std::vector<Case> cases{
      {"T-junctions", {L(P(0, 0), P(100, 0)), L(P(100, 0), P(100, 100)), L(P(100, 100), P(0, 100)),
                       L(P(0, 100), P(0, 0)), L(P(50, 0), P(50, 100)), L(P(0, 50), P(50, 50))}},
      {"three edges through one point",
       {L(P(0, 0), P(100, 100)), L(P(100, 0), P(0, 100)), L(P(50, 0), P(50, 100)), L(P(0, 0), P(100, 0)),
        L(P(100, 0), P(100, 100)), L(P(100, 100), P(0, 100)), L(P(0, 100), P(0, 0))}},
      {"zero-length edges", {L(P(0, 0), P(80, 0)), L(P(80, 0), P(80, 0)), L(P(80, 0), P(80, 60)),
                             L(P(80, 60), P(0, 60)), L(P(40, 60), P(40, 60)), L(P(0, 60), P(0, 0)),
                             L(P(0, 0), P(0, 0))}},
      {"collinear overlaps of different lengths",
       {L(P(0, 0), P(100, 0)), L(P(20, 0), P(60, 0)), L(P(50, 0), P(150, 0)), L(P(150, 0), P(150, 40)),
        L(P(150, 40), P(0, 40)), L(P(0, 40), P(0, 0)), L(P(-30, 0), P(10, 0))}},
      {"touching corners", {L(P(0, 0), P(10, 0)), L(P(10, 0), P(10, 10)), L(P(10, 10), P(0, 10)),
                            L(P(0, 10), P(0, 0)), L(P(10, 10), P(20, 10)), L(P(20, 10), P(20, 20)),
                            L(P(20, 20), P(10, 20)), L(P(10, 20), P(10, 10))}},
  };
  for (const Case& c : cases) ExpectSameOutlines(c.soup, c.name);
}

// Three thick walls forming a U, at noon with true north 90: the sun runs
// along the side walls, whose shadows are spikes of zero width. The outline is
// the band behind the south wall, from both versions.
TEST(OutlineEquivalence, SunAlongTheWallsOfAU) {
  TLineList model;
  ThickLine(model, P(0, 0), P(20000, 0), 12000);
  ThickLine(model, P(0, 0), P(0, 20000), 12000);
  ThickLine(model, P(20000, 0), P(20000, 20000), 12000);
  for (std::int32_t season : {0, 1, 2}) {
    const TLineList soup = Soup(model, season, 12.0);
    ExpectSameOutlines(soup, "U season " + std::to_string(season));
    const Traced t = Trace(soup, false);
    ASSERT_EQ(t.polygons.size(), 1u);
    EXPECT_FALSE(t.result.traceFailed);
    const TLineList& band = t.polygons[0];
    ASSERT_EQ(band.size(), 4u);
    long double area = 0;
    for (const TLineEnt& s : band) area += s.st.x * s.ed.y - s.ed.x * s.st.y;
    const long double depth = band[2].st.y;
    EXPECT_GT(depth, 0);
    EXPECT_NEAR(static_cast<double>(area / 2), static_cast<double>(20000 * depth), 1e-3);
  }
}

// Flat lines on the ground beside the building (a north arrow, a cut-off site
// line) lie farther left and lower than its shadow, so the first walk starts
// on them and only goes out and back. They bound nothing: both versions trace
// the building's outline as if they were not there.
TEST(OutlineEquivalence, FlatLinesBesideTheBuildingStartTheWalk) {
  TLineList building;
  Box(building, 0, 0, 12000, 8000, 15000);
  const std::vector<std::pair<std::string, TLineList>> extras{
      {"one line", {L(P(-14000, -4000), P(-14000, 6000))}},
      {"a bent chain", {L(P(-14000, -4000), P(-9000, -4000)), L(P(-9000, -4000), P(-9000, 3000))}},
      {"a line touching a flat loop", {L(P(-14000, -9000), P(-14000, -6000)), L(P(-14000, -6000), P(-10000, -6000)),
                                       L(P(-10000, -6000), P(-10000, -2000)), L(P(-10000, -2000), P(-14000, -2000)),
                                       L(P(-14000, -2000), P(-14000, -6000))}},
  };
  for (const auto& [name, lines] : extras)
    for (double t : {9.0, 12.0}) {
      TLineList model = building;
      model.insert(model.end(), lines.begin(), lines.end());
      const TLineList soup = Soup(model, 0, t);
      ExpectSameOutlines(soup, name);
      const Traced with = Trace(soup, false), without = Trace(Soup(building, 0, t), false);
      EXPECT_FALSE(with.result.traceFailed) << name;
      // The loop is an area of its own, traced before or after the building's
      // outline by where its lowest-left vertex lies.
      const bool loop = name == "a line touching a flat loop";
      ASSERT_EQ(without.polygons.size(), 1u);
      ASSERT_EQ(with.polygons.size(), 1u + loop) << name;
      const TLineList& outline = with.polygons[loop && with.polygons[0].size() == 4 ? 1 : 0];
      ExpectSameSegments(outline, without.polygons[0], name);
    }
}

// The whole sequence from the building, which leaves out the segments lying
// deep inside a shadow before the split, against the reference: the same
// polygons and the same segments left over. Besides the districts above, a
// dense grid whose shadows fall on the next rows and a terrace whose facades
// share one line (collinear footprints and shadows merged across buildings).
TEST(OutlineEquivalence, FromTheBuildingWithTheSegmentsDeepInsideLeftOut) {
  std::vector<District> districts = Districts();
  District dense{"dense grid", {}};
  std::mt19937 rng(3303);
  std::uniform_real_distribution<double> size(6000, 11000), height(8000, 20000);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) Box(dense.model, i * 13000.0L, j * 13000.0L, size(rng), size(rng), height(rng));
  Cylinder(dense.model, -12000, 20000, 5000, 18000);
  districts.push_back(dense);
  District terrace{"terrace", {}};
  for (int i = 0; i < 5; ++i) Box(terrace.model, i * 7000.0L, 0, 7000, 9000 + 1000.0L * (i % 2), 9000 + 3000.0L * (i % 3));
  districts.push_back(terrace);

  for (const District& d : districts)
    for (std::int32_t season : {0, 2})
      for (double t : {8.0, 12.0, 15.25}) {
        const std::string what = d.name + " season " + std::to_string(season) + " t=" + std::to_string(t);
        TSunInput texts;
        texts.Season = season;
        const TSunSettings sun = MakeSunSettings(texts);
        double az = 0, ratio = 1;
        GetTaiyouIti(sun, t, az, ratio);
        const long double angle = ShadowAngle(sun, az);
        Traced ref;
        TOutlineWorkspace wr;
        ref.result = literal::ShadowOutlines(wr, d.model, angle, ratio, sun.GB_takasa,
                                             [&](const TOutlineWorkspace& w) { ref.polygons.push_back(w.AryShadoLine); });
        ref.left = wr.AryRinkaku;
        for (const auto& [threadedFrom, how] : kThreadings) {
          Traced fast;
          TOutlineWorkspace wf;
          wf.ThreadedFrom = threadedFrom;
          fast.result = ShadowOutlines(wf, d.model, angle, ratio, sun.GB_takasa,
                                       [&](const TOutlineWorkspace& w) { fast.polygons.push_back(w.AryShadoLine); });
          fast.left = wf.AryRinkaku;
          ExpectSameTrace(fast, ref, what + how);
          ExpectSameSegments(wf.AryShadoLine, wr.AryShadoLine, what + how + " last polygon");
          if (HasFailure()) return;
        }
      }
}

// The largest end distance leaves out the ends well inside the hull before
// building it: scattered ends in a disc (many corners between the extreme
// ends), in a thin tilted strip, on one line, and a soup whose two farthest
// ends belong to one segment.
TEST(OutlineEquivalence, MaxKyoriOfScatteredSoups) {
  std::mt19937 rng(4242);
  std::uniform_real_distribution<double> unit(-1, 1);
  auto check = [&](const TLineList& soup, const std::string& what) {
    TOutlineWorkspace fast, ref;
    fast.AryShadoLine = ref.AryShadoLine = soup;
    EXPECT_EQ(GetMaxKyori(fast), literal::GetMaxKyori(ref)) << what;
  };
  for (int round = 0; round < 6; ++round) {
    TLineList disc, strip, line;
    for (int k = 0; k < 400; ++k) {
      auto inDisc = [&] {
        for (;;) {
          const double x = unit(rng), y = unit(rng);
          if (x * x + y * y <= 1) return P(20000 * x, 20000 * y);
        }
      };
      disc.push_back(L(inDisc(), inDisc()));
      const double s = unit(rng), t = unit(rng), u = unit(rng), v = unit(rng);
      strip.push_back(L(P(30000 * s + 0.002 * t, 17000 * s + 0.5 * t), P(30000 * u + 0.002 * v, 17000 * u + 0.5 * v)));
      line.push_back(L(P(1000 * s, -700 * s), P(1000 * u, -700 * u)));
    }
    check(disc, "disc " + std::to_string(round));
    check(strip, "strip " + std::to_string(round));
    check(line, "line " + std::to_string(round));
  }
  // The farthest ends lie off the axes and diagonals, where no extreme is.
  TLineList round;
  for (int k = 0; k < 64; ++k)
    round.push_back(L(P(19990 * std::cos(k * kPi / 32), 19990 * std::sin(k * kPi / 32)),
                      P(19990 * std::cos((k + 1) * kPi / 32), 19990 * std::sin((k + 1) * kPi / 32))));
  round.push_back(L(P(20000 * std::cos(kPi / 8), 20000 * std::sin(kPi / 8)), P(0, 0)));
  round.push_back(L(P(0, 1), P(-20000 * std::cos(kPi / 8), -20000 * std::sin(kPi / 8))));
  check(round, "off the extremes");
  TLineList one{L(P(-50000, 0), P(50000, 10))};
  for (int k = 0; k < 200; ++k) one.push_back(L(P(3000 * unit(rng), 3000 * unit(rng)), P(3000 * unit(rng), 3000 * unit(rng))));
  check(one, "one long segment");
}

// The merge on soups built to sit on its edges: pieces of a few lines, many
// of them exact copies (either way round) of others, ends at distances from
// the line just inside and just outside its tolerance of 0.01, directions
// within 1e-5 of the axes (where the angles snap), zero-length pieces after
// the ones they lie on. The merged soups must agree segment for segment, ends
// bit for bit, with the all-pairs merge.
TEST(OutlineEquivalence, MergeAtItsTolerances) {
  std::mt19937 rng(2026);
  const double offsets[] = {0, 0.004, 0.0099999, 0.01, 0.0100001, 0.015, 0.03};
  const double skews[] = {0, 3e-6, 9.99e-6, 1e-5, 2e-5};
  std::uniform_int_distribution<int> along(-20, 20), pick(0, 6), skew(0, 4), line(0, 3), kind(0, 9);
  for (int round = 0; round < 40; ++round) {
    TLineList soup;
    for (int k = 0; k < 60; ++k) {
      const int which = line(rng);
      // Lines y = 0, x = 0, y = 7 and a diagonal, each piece a little off
      // its line and a little turned.
      auto at = [&](double t, double off, double turn) {
        switch (which) {
          case 0: return P(t, off + turn * t);
          case 1: return P(off + turn * t, t);
          case 2: return P(t, 7 - off - turn * t);
          default: return P(t + off, t - off + turn);
        }
      };
      const double a = along(rng) * 0.5, b = along(rng) * 0.5;
      const double off = offsets[pick(rng)], turn = skews[skew(rng)];
      const int what = kind(rng);
      if (what == 0 && !soup.empty()) {
        const TLineEnt& copy = soup[std::uniform_int_distribution<std::size_t>(0, soup.size() - 1)(rng)];
        soup.push_back(rng() % 2 ? copy : L(copy.ed, copy.st));
      } else if (what == 1) {
        soup.push_back(L(at(a, off, turn), at(a, off, turn)));
      } else {
        soup.push_back(L(at(a, off, turn), at(b, offsets[pick(rng)], turn)));
      }
    }
    TOutlineWorkspace fast, ref;
    fast.AryShadoLine = ref.AryShadoLine = soup;
    MergeOverlapLines(fast);
    literal::MergeOverlapLines(ref);
    ASSERT_EQ(fast.AryShadoLine.size(), ref.AryShadoLine.size()) << "round " << round;
    for (std::size_t i = 0; i < ref.AryShadoLine.size(); ++i) {
      const TLineEnt &f = fast.AryShadoLine[i], &r = ref.AryShadoLine[i];
      ASSERT_TRUE(f.st.x == r.st.x && f.st.y == r.st.y && f.ed.x == r.ed.x && f.ed.y == r.ed.y)
          << "round " << round << " segment " << i;
    }
  }
}
