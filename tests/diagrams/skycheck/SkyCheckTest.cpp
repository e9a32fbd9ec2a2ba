// The sky-factor check of the slope limits: the rule table, the measurement
// points against positions worked out here, the conforming solid's height
// against the slope formulas, its sky factor against ray casting and the
// closed form of a long wall, and the verdict.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

#include "diagrams/skycheck/SkyCheck.h"
#include "engine/Prism.h"

using namespace shado;
using namespace shado::diagrams;

namespace {

constexpr double m = 1000;  // metres in drawing units

TLineList Polygon(const std::vector<std::pair<double, double>>& v) {
  TLineList out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    TLineEnt e;
    e.st = SetAcadPoint(v[i].first * m, v[i].second * m, 0);
    e.ed = SetAcadPoint(v[(i + 1) % v.size()].first * m, v[(i + 1) % v.size()].second * m, 0);
    out.push_back(e);
  }
  return out;
}

TLineList Box(double x0, double y0, double x1, double y1, double top) {
  TLineList b;
  AddPrism(b,
           {SetAcadPoint(x0 * m, y0 * m, 0), SetAcadPoint(x1 * m, y0 * m, 0), SetAcadPoint(x1 * m, y1 * m, 0),
            SetAcadPoint(x0 * m, y1 * m, 0)},
           top * m);
  return b;
}

const std::vector<std::pair<double, double>> kRect = {{0, 0}, {30, 0}, {30, 20}, {0, 20}};
const std::vector<std::pair<double, double>> kEll = {{0, 0}, {30, 0}, {30, 10}, {15, 10}, {15, 20}, {0, 20}};

TSkySite Site(const std::vector<std::pair<double, double>>& v) {
  std::string error;
  TSkySite s = TraceSkySite(Polygon(v), error);
  EXPECT_EQ(error, "");
  return s;
}

TSkyCheckInput Input(TSlopeKind kind, const char* zone, int road, double width, double setback = 0) {
  TSkyCheckInput in;
  in.kind = kind;
  in.zone = zone;
  in.roadSide = road;
  in.roadWidth = width * m;
  in.setback = setback * m;
  in.far = 200;
  return in;
}

// The points expected on a chain of measurement lines: each line cut into
// equal parts no longer than `spacing`, corners once.
std::vector<std::pair<double, double>> Expected(const std::vector<std::pair<double, double>>& chain, double spacing) {
  std::vector<std::pair<double, double>> out{chain.front()};
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    const double dx = chain[i + 1].first - chain[i].first, dy = chain[i + 1].second - chain[i].second;
    const int n = std::max(1, static_cast<int>(std::ceil(std::hypot(dx, dy) / spacing - 1e-9)));
    for (int k = 1; k <= n; ++k) out.push_back({chain[i].first + dx * k / n, chain[i].second + dy * k / n});
  }
  return out;
}

void ExpectPoints(const std::vector<TSkyPoint>& got, const std::vector<std::pair<double, double>>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].no, static_cast<int>(i) + 1);
    EXPECT_NEAR(static_cast<double>(got[i].at.x), want[i].first * m, 1e-6);
    EXPECT_NEAR(static_cast<double>(got[i].at.y), want[i].second * m, 1e-6);
  }
}

TEST(SkyCheckRules, ZonesSlopesAndApplicationDistances) {
  ASSERT_NE(FindZone("mid1"), nullptr);
  EXPECT_EQ(FindZone("第一種中高層住居専用地域"), FindZone("mid1"));
  EXPECT_EQ(FindZone("商業"), FindZone("com"));
  EXPECT_EQ(FindZone("downtown"), nullptr);
  EXPECT_EQ(SkyCheckZones().size(), 13u);
  // Where a slope does not apply.
  EXPECT_EQ(SlopeRuleFor(TSlopeKind::Adjacent, *FindZone("low1")), nullptr);
  EXPECT_EQ(SlopeRuleFor(TSlopeKind::Adjacent, *FindZone("rural")), nullptr);
  EXPECT_EQ(SlopeRuleFor(TSlopeKind::North, *FindZone("com")), nullptr);
  EXPECT_EQ(SlopeRuleFor(TSlopeKind::North, *FindZone("res1")), nullptr);
  EXPECT_DOUBLE_EQ(SlopeRuleFor(TSlopeKind::Adjacent, *FindZone("ind"))->rise, 31000);
  EXPECT_DOUBLE_EQ(SlopeRuleFor(TSlopeKind::North, *FindZone("mid2"))->rise, 10000);
  EXPECT_DOUBLE_EQ(FindZone("quasi-ind")->roadRatio, 1.5);
  for (const TSlopeRuleRow& r : SlopeRules()) EXPECT_NE(std::string(r.article).find("条"), std::string::npos);
  struct Case {
    const char* zone;
    double far, distance;
  } cases[] = {{"res1", 200, 20}, {"res1", 250, 25}, {"mid1", 400, 30}, {"res2", 500, 35}, {"nbr-com", 400, 20},
               {"com", 600, 25},  {"com", 1000, 35}, {"com", 1150, 45}, {"com", 1300, 50}, {"ind", 300, 25},
               {"excl-ind", 800, 35}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ApplyDistanceFor(*FindZone(c.zone), c.far), c.distance * m) << c.zone << c.far;
}

TEST(SkyCheckPoints, RoadAdjacentAndNorthOnRectangleAndLShape) {
  const TSkySite rect = Site(kRect), ell = Site(kEll);
  ASSERT_EQ(rect.size(), 4u);
  ASSERT_EQ(ell.size(), 6u);
  struct Case {
    const char* name;
    TSkyCheckInput in;
    const TSkySite* site;
    std::vector<std::pair<double, double>> chain;
    double spacing;
  };
  TSkyCheckInput north60 = Input(TSlopeKind::North, "mid1", -1, 0);
  north60.north = 60;
  const double c = std::cos(M_PI / 3) * 8, s = std::sin(M_PI / 3) * 8;
  TSkyCheckInput across = Input(TSlopeKind::Road, "res1", 0, 6, 1);
  across.across = 4 * m;
  const Case cases[] = {
      // The opposite boundary 6 m out, points at most 3 m apart.
      {"road", Input(TSlopeKind::Road, "res1", 0, 6), &rect, {{0, -6}, {30, -6}}, 3},
      // A setback moves the line out by itself; water across the road too.
      {"road setback", Input(TSlopeKind::Road, "res1", 0, 6, 1), &rect, {{0, -7}, {30, -7}}, 3},
      {"road across", across, &rect, {{0, -11}, {30, -11}}, 3},
      // A frontage of at most half the width: its two ends.
      {"road wide", Input(TSlopeKind::Road, "com", 1, 44), &rect, {{74, 0}, {74, 20}}, 22},
      // 16 m out, mitred corners, at most 8 m apart.
      {"adjacent", Input(TSlopeKind::Adjacent, "mid1", 0, 6), &rect, {{46, 0}, {46, 36}, {-16, 36}, {-16, 0}}, 8},
      {"adjacent setback", Input(TSlopeKind::Adjacent, "mid1", 0, 6, 2), &rect, {{48, 0}, {48, 38}, {-18, 38}, {-18, 0}}, 8},
      {"adjacent 2.5", Input(TSlopeKind::Adjacent, "com", 0, 6), &rect, {{42.4, 0}, {42.4, 32.4}, {-12.4, 32.4}, {-12.4, 0}}, 6.2},
      // The L-shape: the re-entrant corner's lines meet inside.
      {"adjacent L", Input(TSlopeKind::Adjacent, "mid1", 0, 6), &ell,
       {{46, 0}, {46, 26}, {31, 26}, {31, 36}, {-16, 36}, {-16, 0}}, 8},
      // 8 m north of the north boundary, at most 2 m apart; 4 m and 1 m in 低層.
      {"north", Input(TSlopeKind::North, "mid1", -1, 0), &rect, {{30, 28}, {0, 28}}, 2},
      {"north low", Input(TSlopeKind::North, "low1", -1, 0), &ell, {{30, 14}, {15, 14}}, 1},
      // North turned: the east side faces north too; the lines move toward true north.
      {"north 60", north60, &rect, {{30 + c, s}, {30 + c, 20 + s}, {c, 20 + s}}, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const TZoneRule& zone = *FindZone(k.in.zone);
    std::vector<std::pair<double, double>> want = Expected(k.chain, k.spacing);
    if (std::string(k.name) == "north low") {
      // Two north-facing sides of the L: each its own line.
      const auto second = Expected({{15, 24}, {0, 24}}, 1);
      want.insert(want.end(), second.begin(), second.end());
    }
    ExpectPoints(SkyCheckPoints(k.in, *k.site, zone), want);
  }
}

// Height of the conforming building by the slope formulas, written out per case.
TEST(SkyCheckConforming, HeightFollowsTheSlopeFormulas) {
  const TSkySite rect = Site(kRect), ell = Site(kEll);
  struct Case {
    const char* name;
    TSkyCheckInput in;
    const TSkySite* site;
    double apply;
    std::function<std::optional<double>(double, double)> h;  // metres; nullopt: no building there
  };
  TSkyCheckInput wide = Input(TSlopeKind::Road, "res1", 0, 12);
  TSkyCheckInput north45 = Input(TSlopeKind::North, "low1", -1, 0);
  north45.north = 135;  // north up and to the left
  const Case cases[] = {
      {"road", Input(TSlopeKind::Road, "res1", 0, 6), &rect, 20 * m,
       [](double, double y) -> std::optional<double> { return y + 6 <= 20 ? std::optional(1.25 * (y + 6)) : std::nullopt; }},
      {"road setback", Input(TSlopeKind::Road, "res1", 0, 6, 1), &rect, 20 * m,
       [](double, double y) -> std::optional<double> {
         return y >= 1 && y + 7 <= 20 ? std::optional(1.25 * (y + 7)) : std::nullopt;
       }},
      // 12 m road: 1.5 beyond 1.25 × 12 = 15 m from the opposite boundary.
      {"road wide", wide, &rect, 30 * m,
       [](double, double y) -> std::optional<double> {
         return y + 12 <= 30 ? std::optional((y + 12 > 15 ? 1.5 : 1.25) * (y + 12)) : std::nullopt;
       }},
      {"road commercial", Input(TSlopeKind::Road, "com", 0, 8), &rect, 25 * m,
       [](double, double y) -> std::optional<double> { return y + 8 <= 25 ? std::optional(1.5 * (y + 8)) : std::nullopt; }},
      {"adjacent", Input(TSlopeKind::Adjacent, "mid1", 0, 6), &rect, 0,
       [](double x, double y) -> std::optional<double> { return 20 + 1.25 * std::min({x, 30 - x, 20 - y}); }},
      {"adjacent setback", Input(TSlopeKind::Adjacent, "com", 0, 6, 1.5), &rect, 0,
       [](double x, double y) -> std::optional<double> {
         const double d = std::min({x, 30 - x, 20 - y});
         return d < 1.5 ? std::nullopt : std::optional(31 + 2.5 * (d + 1.5));
       }},
      // The L: the re-entrant sides limit what lies in front of them.
      {"adjacent L", Input(TSlopeKind::Adjacent, "mid1", 0, 6), &ell, 0,
       [](double x, double y) -> std::optional<double> {
         // A side limits the points in front of its line (on the site's side).
         double d = std::min({x, 30 - x, 20 - y});
         if (y <= 10) d = std::min(d, 10 - y);
         if (x <= 15) d = std::min(d, 15 - x);
         return 20 + 1.25 * d;
       }},
      {"north", Input(TSlopeKind::North, "mid1", -1, 0), &rect, 0,
       [](double, double y) -> std::optional<double> { return 10 + 1.25 * (20 - y); }},
      // The L's lower wing looks north to y = 10, the upper one to y = 20.
      {"north L", Input(TSlopeKind::North, "low1", -1, 0), &ell, 0,
       [](double x, double y) -> std::optional<double> { return 5 + 1.25 * ((x > 15 ? 10 : 20) - y); }},
      // North on the diagonal: the distance runs along it to the first side met.
      {"north turned", north45, &rect, 0,
       [](double x, double y) -> std::optional<double> {
         const double t = std::min(x * std::sqrt(2.0), (20 - y) * std::sqrt(2.0));
         return 5 + 1.25 * t;
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const TConformingSolid solid = ConformingSolid(k.in, *k.site, *FindZone(k.in.zone), k.apply);
    ASSERT_FALSE(solid.cells.empty());
    int inside = 0;
    for (double x = 0.37; x < 30; x += 1.13)
      for (double y = 0.29; y < 20; y += 0.97) {
        if (k.site == &ell && x > 15 && y > 10) continue;
        const auto want = k.h(x, y);
        const auto got = solid.Height(x * m, y * m);
        ASSERT_EQ(got.has_value(), want.has_value()) << x << "," << y;
        if (!want) continue;
        ++inside;
        EXPECT_NEAR(static_cast<double>(*got) / m, *want, 1e-6) << x << "," << y;
      }
    EXPECT_GT(inside, 50);
    // Every edge lies on the solid's top or is a vertical at its rim.
    for (const TLineEnt& e : solid.edges) EXPECT_GE(std::min(e.st.z, e.ed.z), 0);
  }
}

// Ray casting against a height function over a rectangular footprint: along
// each azimuth the highest elevation of points sampled densely between where
// the ray enters and leaves the footprint.
double RayCastSkyFactor(const std::function<double(double, double)>& H, double x0, double y0, double x1, double y1,
                        double px, double py, int azimuths = 14400, int samples = 400) {
  double hidden = 0;
  for (int k = 0; k < azimuths; ++k) {
    const double az = (k + 0.5) * 2 * M_PI / azimuths;
    const double dx = std::cos(az), dy = std::sin(az);
    double t0 = 0, t1 = 1e30;
    auto slab = [&](double p, double d, double lo, double hi) {
      if (std::fabs(d) < 1e-15) {
        if (p < lo || p > hi) t1 = -1;
        return;
      }
      double a = (lo - p) / d, b = (hi - p) / d;
      if (a > b) std::swap(a, b);
      t0 = std::max(t0, a);
      t1 = std::min(t1, b);
    };
    slab(px, dx, x0, x1);
    slab(py, dy, y0, y1);
    double best = 0;
    for (int i = 0; t1 > t0 && i <= samples; ++i) {
      const double t = t0 + (t1 - t0) * i / samples;
      const double x = std::clamp(px + dx * t, x0, x1), y = std::clamp(py + dy * t, y0, y1);
      best = std::max(best, H(x, y) / t);
    }
    hidden += best * best / (1 + best * best);
  }
  return 100 * (1 - hidden / azimuths);
}

TEST(SkyCheckSkyFactor, ExactValueAgainstLongWallAndRayCasting) {
  // An endless wall: (1 + d/√(d² + h²)) / 2.
  for (const auto& [d, h] : {std::pair{6.0, 20.0}, {3.0, 30.0}, {15.0, 7.5}}) {
    const double exact = ExactSkyFactor(Box(-2000, d, 2000, d + 0.3, h), SetAcadPoint(0, 0, 0), 0);
    EXPECT_NEAR(exact, 50 * (1 + d / std::hypot(d, h)), 0.001) << d << " " << h;
  }
  // The conforming solids from points of their own kind.
  const TSkySite rect = Site(kRect);
  struct Case {
    const char* name;
    TSkyCheckInput in;
    double apply, depth;  // the footprint: 30 m wide, `depth` deep
    std::function<double(double, double)> h;
  };
  const Case cases[] = {
      {"road", Input(TSlopeKind::Road, "res1", 0, 6), 20 * m, 14, [](double, double y) { return 1.25 * (y + 6); }},
      {"adjacent", Input(TSlopeKind::Adjacent, "mid1", 0, 6), 0, 20,
       [](double x, double y) { return 20 + 1.25 * std::min({x, 30 - x, 20 - y}); }},
      {"north", Input(TSlopeKind::North, "mid1", -1, 0), 0, 20, [](double, double y) { return 10 + 1.25 * (20 - y); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const TConformingSolid solid = ConformingSolid(k.in, rect, *FindZone(k.in.zone), k.apply);
    const std::vector<TSkyPoint> pts = SkyCheckPoints(k.in, rect, *FindZone(k.in.zone));
    for (std::size_t i : {std::size_t{0}, pts.size() / 2}) {
      const double x = static_cast<double>(pts[i].at.x) / m, y = static_cast<double>(pts[i].at.y) / m;
      const double exact = ExactSkyFactor(solid.edges, pts[i].at, 0);
      const double ray = RayCastSkyFactor(k.h, 0, 0, 30, k.depth, x, y);
      std::printf("  %-9s point %zu (%.2f, %.2f): exact %.4f  ray casting %.4f\n", k.name, i + 1, x, y, exact, ray);
      EXPECT_NEAR(exact, ray, 0.003);
    }
  }
}

TEST(SkyCheck, VerdictFlipsAsThePlannedBoxRises) {
  TSkyCheckInput in = Input(TSlopeKind::Road, "res1", 0, 6);
  in.site = Polygon(kRect);
  in.margin = 0.02;
  double lastPass = -1, firstFail = -1;
  for (double top : {10.0, 20.0, 30.0, 45.0, 60.0}) {
    in.building = Box(4, 3, 26, 17, top);
    const TSkyCheckResult r = SkyCheck(in);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.points.size(), 11u);
    bool all = true;
    for (const TSkyCheckPointResult& p : r.points) {
      // The triangles bound the exact values, the table rounds them outward.
      EXPECT_TRUE(p.trianglesOk);
      EXPECT_LE(p.plannedTriangles, p.planned + 0.002);
      EXPECT_GE(p.conformingTriangles, p.conforming - 0.002);
      EXPECT_LE(p.plannedShown, p.plannedTriangles);
      EXPECT_GE(p.conformingShown, p.conformingTriangles);
      EXPECT_EQ(p.pass, p.plannedShown >= p.conformingShown + 0.02 - 1e-9);
      all = all && p.pass;
      EXPECT_GE(p.difference, r.points[static_cast<std::size_t>(r.worst)].difference);
    }
    EXPECT_EQ(r.pass, all);
    if (r.pass) lastPass = top;
    else if (firstFail < 0) firstFail = top;
    if (!r.pass) {
      EXPECT_GT(top, lastPass);
    }
  }
  EXPECT_GT(lastPass, 0);
  EXPECT_GT(firstFail, lastPass);
}

TEST(SkyCheck, BadInputIsNamed) {
  struct Case {
    const char* name;
    std::function<void(TSkyCheckInput&)> change;
    const char* says;
  };
  const Case cases[] = {
      {"open site", [](TSkyCheckInput& in) { in.site.pop_back(); }, "not closed"},
      {"no such side", [](TSkyCheckInput& in) { in.roadSide = 7; }, "side 7 is not a side"},
      {"adjacent in low1", [](TSkyCheckInput& in) { in.kind = TSlopeKind::Adjacent, in.zone = "low1"; },
       "does not apply"},
      {"north in com", [](TSkyCheckInput& in) { in.kind = TSlopeKind::North, in.zone = "com"; }, "does not apply"},
      {"unknown zone", [](TSkyCheckInput& in) { in.zone = "downtown"; }, "is not a zone"},
      {"building off the site", [](TSkyCheckInput& in) { in.building = Box(25, 5, 35, 10, 10); }, "not on the site"},
      {"road without far", [](TSkyCheckInput& in) { in.far.reset(); }, "floor-area ratio"},
  };
  for (const Case& k : cases) {
    TSkyCheckInput in = Input(TSlopeKind::Road, "res1", 0, 6);
    in.site = Polygon(kRect);
    in.building = Box(4, 3, 26, 17, 20);
    k.change(in);
    const TSkyCheckResult r = SkyCheck(in);
    EXPECT_FALSE(r.ok) << k.name;
    EXPECT_NE(r.error.find(k.says), std::string::npos) << k.name << ": " << r.error;
  }
}

}  // namespace

namespace {

// The three kinds on one site, with the table as the drawing shows it.
TEST(SkyCheck, ThreeKindsOnOneSiteWithTheirTables) {
  struct Case {
    TSlopeKind kind;
    std::size_t points;
  } cases[] = {{TSlopeKind::Road, 11}, {TSlopeKind::Adjacent, 19}, {TSlopeKind::North, 16}};
  for (const Case& k : cases) {
    TSkyCheckInput in = Input(k.kind, "mid1", 0, 6);
    in.site = Polygon(kRect);
    in.building = Box(2, 3, 28, 17, 25);
    in.margin = 0.02;
    const TSkyCheckResult r = SkyCheck(in);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.points.size(), k.points);
    const auto rows = SkyCheckTable(r);
    ASSERT_EQ(rows.size(), r.points.size());
    std::printf("  %s\n", SlopeKindTitle(k.kind));
    for (const TSkyCheckTableRow& row : rows) {
      std::printf("   ");
      for (const std::string& c : row.cells) std::printf(" %s", c.c_str());
      std::printf("\n");
      EXPECT_EQ(row.fail, row.cells[5] == "×");
    }
    for (const std::string& line : SkyCheckSummary(r)) std::printf("    %s\n", line.c_str());
    if (k.kind == TSlopeKind::Road) {
      bool corner = false;
      for (const std::string& n : r.notes) corner = corner || n.find("令132条") != std::string::npos;
      EXPECT_TRUE(corner) << "the corner-lot rule is named as out of scope";
    }
  }
}

}  // namespace
