// Projection onto the sky map and the triangle method's building blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "SkyModels.h"
#include "sky/SkyFactor.h"

using namespace shado;
using namespace shado::sky;
using sky_test::Box;

namespace {

TEST(SkyType, TheLargerRadiusWinsEqualRadiiTakeTypeB) {
  struct Case {
    double a, b;
    int typ;
  };
  for (const Case& c : {Case{25, 250, kTypeB}, Case{250, 250, kTypeB}, Case{300, 250, kTypeA}}) {
    EXPECT_EQ(SkyType(c.a, c.b), c.typ) << c.a << " / " << c.b;
    TSkySettings s;
    s.hankeiA = c.a;
    s.hankeiB = c.b;
    s.syakudo = 100;
    EXPECT_DOUBLE_EQ(static_cast<double>(s.R(c.typ)), std::max(c.a, c.b) * 100);
  }
}

// Distinct sample positions along an edge (the end point may repeat the last
// step's point).
std::vector<TAcadPoint> Distinct(const std::vector<TAcadPoint>& q) {
  std::vector<TAcadPoint> out;
  for (const TAcadPoint& p : q)
    if (out.empty() || !SamePoint3D(out.back(), p, 1e-6)) out.push_back(p);
  return out;
}

TEST(SampleSkyEdge, EveryQuarterMetreAThirdOfShortAndVerticalEdges) {
  struct Case {
    TAcadPoint st, ed;
    std::vector<double> at;  // distances along the edge from st
  };
  const Case cases[] = {
      {{0, 0, 6000}, {1000, 0, 6000}, {0, 250, 500, 750, 1000}},
      {{0, 0, 6000}, {100, 0, 6000}, {0, 100.0 / 3, 100}},
      {{500, 500, 9000}, {500, 500, 3000}, {0, 2000, 4000, 6000}},
      {{0, 0, 6000}, {1000, 0, 5000}, {0, 250, 500, 750, 1000, 1250, std::sqrt(2.0) * 1000}},
  };
  for (const Case& c : cases) {
    const std::vector<TAcadPoint> q = Distinct(SampleSkyEdge(c.st, c.ed));
    ASSERT_EQ(q.size(), c.at.size()) << c.ed.x << "," << c.ed.z;
    const long double len = std::sqrt(std::pow(Distance2D(c.st, c.ed), 2) + std::pow(c.st.z - c.ed.z, 2));
    for (std::size_t i = 0; i < q.size(); ++i) {
      // On the edge, at the expected distance from its start.
      const long double t = c.at[i] / len;
      EXPECT_NEAR(static_cast<double>(q[i].x), static_cast<double>(c.st.x + t * (c.ed.x - c.st.x)), 1e-6);
      EXPECT_NEAR(static_cast<double>(q[i].y), static_cast<double>(c.st.y + t * (c.ed.y - c.st.y)), 1e-6);
      EXPECT_NEAR(static_cast<double>(q[i].z), static_cast<double>(c.st.z + t * (c.ed.z - c.st.z)), 1e-6);
    }
  }
}

TEST(SkyMapPoint, ElevationRimAndZenith) {
  const long double R = 2500;
  const TAcadPoint P0{1000, 2000, 0};
  struct Case {
    TAcadPoint Q;
    double h;  // plane height, drawing units
    double r;  // expected distance from the centre
    double deg;  // expected direction
  };
  const Case cases[] = {
      {{2000, 2000, 1000}, 0, 2500 * std::cos(M_PI / 4), 0},       // 45° up, east
      {{1000, 5000, 4000}, 1000, 2500 * std::cos(M_PI / 4), 90},   // 45° over a raised plane, north
      {{0, 1000, 1000}, 1000, 2500, 225},                            // at the plane: the rim
      {{0, 2000, 500}, 1000, 2500, 180},                             // below the plane: the rim
      {{1000, 2000, 3000}, 0, 0, -1},                                // straight above: the centre
  };
  for (const Case& c : cases) {
    const TAcadPoint M = SkyMapPoint(c.Q, P0, c.h, R);
    EXPECT_NEAR(static_cast<double>(Distance2D({}, M)), c.r, 1e-9);
    if (c.deg >= 0) {
      EXPECT_NEAR(static_cast<double>(Angle2D({}, M)) * kRadToDeg, c.deg, 1e-9);
    }
  }
}

TEST(ProjectSkyMap, EdgesTouchingThePlaneTakeNoPart) {
  TSkyWorkspace sw;
  struct Case {
    TAcadPoint st, ed;
    double h;  // metres
    bool takes;
  };
  const Case cases[] = {
      {{0, 5000, 4000}, {1000, 5000, 6000}, 4, false},  // one end at the plane height
      {{0, 5000, 0}, {1000, 5000, 0}, 0, false},        // on the ground, plane at 0
      {{0, 5000, 4001}, {1000, 5000, 6000}, 4, true},
  };
  for (const Case& c : cases) {
    TLineEnt e;
    e.st = c.st;
    e.ed = c.ed;
    ProjectSkyMap(sw, {e}, 2500, 0, {}, c.h);
    EXPECT_EQ(!sw.ws.AryShadoLine.empty(), c.takes) << c.st.z;
    EXPECT_EQ(!sw.rim.empty(), c.takes);
  }
}

TEST(GetTenkuLine, NorthIsUpOnTheMap) {
  // A box due east of the point in the drawing.
  const TLineList model = sky_test::Model({Box{10000, -3000, 16000, 3000, 12000}});
  TSkyWorkspace sw;
  TSkySettings s;
  auto vertices = [&](double kita) {
    s.kita = kita;
    EXPECT_TRUE(GetTenkuLine(sw, model, s, kTypeA, {}, 0));
    std::vector<TAcadPoint> v;
    for (const TLineEnt& e : sw.ws.AryShadoLine) v.push_back(e.st);
    return v;
  };
  const std::vector<TAcadPoint> unturned = vertices(90);  // north = +y: the box stays east
  const std::vector<TAcadPoint> turned = vertices(0);     // north = +x: the box is north, drawn up
  for (const TAcadPoint& p : unturned) EXPECT_GT(p.x, 0);
  for (const TAcadPoint& p : turned) EXPECT_GT(p.y, 0);
  // The same outline turned by +90° about the centre.
  ASSERT_EQ(turned.size(), unturned.size());
  for (const TAcadPoint& p : unturned) {
    const TAcadPoint q{-p.y, p.x, 0};
    bool found = false;
    for (const TAcadPoint& t : turned) found = found || SamePoint2D(t, q, 1e-6);
    EXPECT_TRUE(found) << p.x << "," << p.y;
  }
}

TEST(GetTenkuLine, RimArcRunsBehindTheFootprintEveryQuarterDegree) {
  // A wide wall north of the point: its footprint is seen from 45° to 135°.
  const TLineList model = sky_test::Model({Box{-5000, 5000, 5000, 6000, 8000}});
  TSkyWorkspace sw;
  // What the sky-map drawing gets: one polyline per sampled edge (the four
  // top edges and the four verticals) and the rim arc.
  struct Sink : ISkyMapSink {
    int edges = 0;
    std::vector<TAcadPoint> arc;
    void Edge(const std::vector<TAcadPoint>& Q, const std::vector<TAcadPoint>& M) override {
      ++edges;
      EXPECT_EQ(Q.size(), M.size());
    }
    void RimArc(const std::vector<TAcadPoint>& points) override { arc = points; }
  } sink;
  ProjectSkyMap(sw, model, 2500, 0, {}, 0, nullptr, &sink);
  EXPECT_EQ(sink.edges, 8);
  ASSERT_GE(sink.arc.size(), 2u);
  EXPECT_NEAR(static_cast<double>(Angle2D({}, sink.arc.front())) * kRadToDeg, 45, 1e-9);
  EXPECT_NEAR(static_cast<double>(Angle2D({}, sink.arc.back())) * kRadToDeg, 135, 1e-9);
  int onRim = 0;
  for (const TLineEnt& e : sw.ws.AryShadoLine) {
    if (std::fabs(static_cast<double>(Distance2D({}, e.st)) - 2500) > 1e-6 ||
        std::fabs(static_cast<double>(Distance2D({}, e.ed)) - 2500) > 1e-6)
      continue;
    ++onRim;
    const double a = static_cast<double>(Angle2D({}, e.st)) * kRadToDeg;
    const double b = static_cast<double>(Angle2D({}, e.ed)) * kRadToDeg;
    EXPECT_GE(std::min(a, b), 45 - 1e-9);
    EXPECT_LE(std::max(a, b), 135 + 1e-9);
    EXPECT_LE(std::fabs(b - a), 0.25 + 1e-9);
  }
  EXPECT_EQ(onRim, 360);  // 90° in quarter degrees
}

TEST(GetTenkuLine, RimArcOfFootprintsSeenOverMoreThanHalfTheHorizon) {
  // Wings on three sides (open to the south), then on all four.
  const std::vector<Box> wings = {{0, 0, 3000, 12000, 8000}, {9000, 0, 12000, 12000, 8000},
                                  {0, 9000, 12000, 12000, 8000}, {0, 0, 12000, 3000, 8000}};
  struct Case {
    std::size_t boxes;
    bool enclosed;
    double fromDeg, toDeg;  // the arc counter-clockwise from, to
  };
  // From (6000, 5000) the open side lies between the corners (3000, 0) and (9000, 0).
  const double open = std::atan2(3000.0, 5000.0) * kRadToDeg;  // 30.96° either side of south
  for (const Case& c : {Case{3, false, 270 + open, 270 - open}, Case{4, true, 0, 360}}) {
    TSkyWorkspace sw;
    ProjectSkyMap(sw, sky_test::Model({wings.begin(), wings.begin() + static_cast<long>(c.boxes)}), 2500, 0,
                  SetAcadPoint(6000, 5000, 0), 0);
    EXPECT_EQ(sw.enclosed, c.enclosed);
    double covered = 0;
    for (const TLineEnt& e : sw.ws.AryShadoLine) {
      if (std::fabs(static_cast<double>(Distance2D({}, e.st)) - 2500) > 1e-6 ||
          std::fabs(static_cast<double>(Distance2D({}, e.ed)) - 2500) > 1e-6)
        continue;
      const double a = static_cast<double>(Angle2D({}, e.st)) * kRadToDeg;
      double sweep = static_cast<double>(Angle2D({}, e.ed)) * kRadToDeg - a;
      if (sweep < 0) sweep += 360;
      EXPECT_LE(sweep, 0.25 + 1e-9);
      if (!c.enclosed) {  // nothing over the open side
        const double b = a + sweep / 2;
        EXPECT_FALSE(b > 270 - open + 1e-9 && b < 270 + open - 1e-9) << b;
      }
      covered += sweep;
    }
    EXPECT_NEAR(covered, std::fmod(c.toDeg - c.fromDeg + 360, 360.0) + (c.enclosed ? 360 : 0), 1e-6);
  }
}

TEST(GetSansyaPoints, CircleAreaRoundedToThreeDecimals) {
  // Any outline with two corners will do.
  const TLineList outline = [] {
    const TAcadPoint p[3] = {{0, 1000, 0}, {1000, 1000, 0}, {0, 2000, 0}};
    TLineList l;
    for (int i = 0; i < 3; ++i) {
      TLineEnt e;
      e.st = p[i];
      e.ed = p[(i + 1) % 3];
      l.push_back(e);
    }
    return l;
  }();
  struct Case {
    double r, C3;
  };
  for (const Case& c : {Case{25, 1963.495}, Case{250, 196349.541}}) {
    TSansyaPoints pts;
    ASSERT_TRUE(GetSansyaPoints(outline, c.r * 100, 100, pts));
    EXPECT_EQ(pts.C3, c.C3);
    EXPECT_EQ(Format3(pts.C3), Format3(c.C3));
  }
}

TEST(WidestPair, FirstPairMetWinsTiesAndTheSectorRunsCounterClockwise) {
  auto at = [](double deg) { return PolarPoint({}, deg * kPi / 180, 1000); };
  struct Case {
    std::vector<double> deg;
    double N, E;
  };
  const Case cases[] = {
      {{0, 90, 180, 270}, 0, 180},    // (0,180) and (90,270) tie: the first met
      {{90, 0, 270, 180}, 90, 270},
      {{0, 100}, 0, 100},
      {{100, 0}, 0, 100},             // turned so that N -> E is the short way
      {{350, 10, 40}, 350, 40},       // across 0°
  };
  for (const Case& c : cases) {
    std::vector<TAcadPoint> pts;
    for (double d : c.deg) pts.push_back(at(d));
    TAcadPoint N, E;
    ASSERT_TRUE(WidestPair(pts, N, E));
    EXPECT_TRUE(SamePoint2D(N, at(c.N), 1e-6)) << c.deg.size() << " first " << c.deg[0];
    EXPECT_TRUE(SamePoint2D(E, at(c.E), 1e-6)) << c.deg.size() << " first " << c.deg[0];
  }
  TAcadPoint N, E;
  EXPECT_FALSE(WidestPair({at(10)}, N, E));
}

TEST(Rounding, ThreeAndFiveDecimalsAsPrintfShowsThem) {
  // Halfway cases included: the binary value decides, as with printf.
  for (double v : {1963.4954084936207, 2.0005, 0.0015, 71.7415, -3.2225, 100.0, 1e-9}) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    EXPECT_EQ(Format3(v), buf);
    EXPECT_EQ(Round3(v), std::strtod(buf, nullptr));
    std::snprintf(buf, sizeof buf, "%.5f", v);
    EXPECT_EQ(Round5(v), std::strtod(buf, nullptr));
  }
  EXPECT_EQ(MentakaValue("1.5"), 1.5);
  EXPECT_EQ(MentakaValue("abc"), 0);
}

}  // namespace
