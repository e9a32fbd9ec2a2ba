// The equal-time diagram computation: its lines against shadow times computed
// independently per cell, and the cases that break such diagrams.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numeric>

#include "diagrams/equaltime/EqualTime.h"
#include "engine/Prism.h"

using namespace shado;
using namespace shado::diagrams;

namespace {

TLineList Box(double x0, double y0, double x1, double y1, double top) {
  TLineList m;
  AddPrism(m, {SetAcadPoint(x0, y0, 0), SetAcadPoint(x1, y0, 0), SetAcadPoint(x1, y1, 0), SetAcadPoint(x0, y1, 0)},
           top);
  return m;
}

TEqualTimeInputs Inputs(std::initializer_list<double> hours, int stepSeconds = 120, int cells = 320) {
  TEqualTimeInputs in;
  for (double h : hours) in.levels[static_cast<int>(std::lround((h - 1.5) * 2))] = true;
  in.stepSeconds = stepSeconds;
  in.meshCells = cells;
  in.smoothing = false;
  return in;
}

TSunSettings Sun(double first = 8.0, double last = 16.0, double north = 90.0) {
  TSunInput t;
  t.FirstTime = first;
  t.LastTime = last;
  t.North = north;
  return MakeSunSettings(t);
}

const TEqualTimeLevel* Level(const TEqualTimeResult& r, double hours) {
  for (const TEqualTimeLevel& l : r.levels)
    if (l.hours == hours) return &l;
  return nullptr;
}

// ------------------------------------------------ the independent shadow time

// Sun at solar time t, latitude and declination in degrees: the plan direction
// shadows fall in (north = +y) and the shadow length per unit of height.
struct SunRay {
  double dx, dy, cot;
};
SunRay SunAt(double t, double latDeg, double declDeg) {
  const double d2r = M_PI / 180;
  const double phi = latDeg * d2r, dec = declDeg * d2r, omega = (t - 12) * 15 * d2r;
  const double sinAlt = std::sin(phi) * std::sin(dec) + std::cos(phi) * std::cos(dec) * std::cos(omega);
  const double alt = std::asin(sinAlt);
  // azimuth from south, positive toward west
  const double az = std::atan2(std::sin(omega) * std::cos(dec),
                               std::sin(phi) * std::cos(dec) * std::cos(omega) - std::cos(phi) * std::sin(dec));
  return {std::sin(az), std::cos(az), std::cos(alt) / std::sin(alt)};
}

struct Pt {
  double x, y;
};

// Does the convex polygon meet the closed axis-parallel square of half side
// e around p? Separating axes: the square's two, and each side's normal.
bool Meets(const std::vector<Pt>& poly, Pt p, double e) {
  auto separated = [&](double ax, double ay) {
    double lo = 1e300, hi = -1e300;
    for (const Pt& q : poly) {
      lo = std::min(lo, q.x * ax + q.y * ay);
      hi = std::max(hi, q.x * ax + q.y * ay);
    }
    const double c = p.x * ax + p.y * ay, r = e * (std::abs(ax) + std::abs(ay));
    return hi < c - r - 1e-6 || lo > c + r + 1e-6;
  };
  if (separated(1, 0) || separated(0, 1)) return false;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const Pt a = poly[i], b = poly[(i + 1) % poly.size()];
    if (separated(a.y - b.y, b.x - a.x)) return false;
  }
  return true;
}

// The samples in which a box x0..x1, y0..y1 of height top shades a cell of
// the plane h (a cell counts as shaded when the shadow meets it): the
// footprint, and the sides' shadows swept from the top edges.
struct BoxOracle {
  double x0, y0, x1, y1, top, h;
  std::vector<SunRay> rays;

  BoxOracle(double ax0, double ay0, double ax1, double ay1, double atop, double ah, double first, double last,
            double stepMinutes)
      : x0(ax0), y0(ay0), x1(ax1), y1(ay1), top(atop), h(ah) {
    const int n = static_cast<int>(std::trunc((last - first) * 60 / stepMinutes + 1e-9));
    for (int k = 1; k < n; ++k) rays.push_back(SunAt(first + k * stepMinutes / 60, 36, -23.45));
  }
  int Count(Pt p, double halfCell) const {
    const std::vector<Pt> c = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    if (Meets(c, p, halfCell)) return static_cast<int>(rays.size());
    int n = 0;
    for (const SunRay& s : rays) {
      const double l = (top - h) * s.cot;
      for (int i = 0; i < 4; ++i) {
        const Pt a = c[i], b = c[(i + 1) % 4];
        if (Meets({a, b, {b.x + l * s.dx, b.y + l * s.dy}, {a.x + l * s.dx, a.y + l * s.dy}}, p, halfCell)) {
          ++n;
          break;
        }
      }
    }
    return n;
  }
};

bool InPolygon(const std::vector<TAcadPoint>& poly, Pt p) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const double xi = static_cast<double>(poly[i].x), yi = static_cast<double>(poly[i].y);
    const double xj = static_cast<double>(poly[j].x), yj = static_cast<double>(poly[j].y);
    if ((yi > p.y) != (yj > p.y) && p.x < (xj - xi) * (p.y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

double DistanceToOutline(const std::vector<TAcadPoint>& poly, Pt p) {
  double best = 1e300;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const double ax = static_cast<double>(poly[j].x), ay = static_cast<double>(poly[j].y);
    const double bx = static_cast<double>(poly[i].x), by = static_cast<double>(poly[i].y);
    const double vx = bx - ax, vy = by - ay, len = vx * vx + vy * vy;
    const double u = len > 0 ? std::clamp(((p.x - ax) * vx + (p.y - ay) * vy) / len, 0.0, 1.0) : 0;
    best = std::min(best, std::hypot(ax + u * vx - p.x, ay + u * vy - p.y));
  }
  return best;
}

TEST(EqualTime, LinesOfATallBoxBoundTheCellsShadedThatLong) {
  // a 10 m square box, 30 m high, latitude 36, winter solstice, plane at 4 m
  const TLineList box = Box(0, 0, 10000, 10000, 30000);
  const TEqualTimeInputs in = Inputs({1.5, 2.0, 3.0, 5.0}, 120, 320);
  TMeshWorkspace ws;
  const TEqualTimeResult r = ComputeEqualTime(in, box, Sun(), ws);
  ASSERT_FALSE(r.emptyRange);
  EXPECT_EQ(r.samples, 239);
  const BoxOracle oracle(0, 0, 10000, 10000, 30000, 4000, 8, 16, 2);
  ASSERT_EQ(oracle.rays.size(), 239u);

  const TMeshGeometry& g = r.mesh;
  auto centre = [&](int c, int rr) { return Pt{g.x0 + c * g.m, g.y0 + (g.p - rr) * g.m}; };
  std::map<std::pair<int, int>, int> counted;
  auto count = [&](int c, int rr) {
    auto [it, added] = counted.try_emplace({c, rr}, 0);
    if (added) it->second = oracle.Count(centre(c, rr), g.m / 2);
    return it->second;
  };
  for (double hours : {5.0, 3.0, 2.0, 1.5}) {
    SCOPED_TRACE(hours);
    const TEqualTimeLevel* level = Level(r, hours);
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->lines.size(), 1u);
    EXPECT_EQ(level->threshold, static_cast<int>(hours * 30));
    const auto& line = level->lines[0].points;
    ASSERT_GT(line.size(), 20u);
    auto reaches = [&](int c, int rr) { return count(c, rr) >= level->threshold; };

    // every vertex is a cell within one cell of where the shadow time crosses the level
    for (const TAcadPoint& v : line) {
      const int c = static_cast<int>(std::lround((static_cast<double>(v.x) - g.x0) / g.m - 0.5));
      const int rr = g.p - static_cast<int>(std::lround((static_cast<double>(v.y) - g.y0) / g.m));
      bool in = false, out = false;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) (reaches(c + dc, rr + dr) ? in : out) = true;
      EXPECT_TRUE(in && out) << "vertex at cell " << c << "," << rr;
    }
    // cells farther than a cell and a half from the line are inside it exactly when shaded that long
    int checked = 0;
    for (int rr = 2; rr < g.p - 2; rr += 5)
      for (int c = 2; c < g.p - 2; c += 5) {
        const Pt q = centre(c, rr);
        if (DistanceToOutline(line, q) <= 1.5 * g.m) continue;
        ++checked;
        EXPECT_EQ(InPolygon(line, q), reaches(c, rr)) << "cell " << c << "," << rr;
      }
    EXPECT_GT(checked, 1500);
  }
}

TEST(EqualTime, EightHoursInAnEightHourWindowAreTheCellsShadedAtEverySample) {
  TMeshWorkspace ws;
  const TEqualTimeResult r = ComputeEqualTime(Inputs({8.0, 7.5}), Box(0, 0, 20000, 10000, 40000), Sun(), ws);
  const TEqualTimeLevel* eight = Level(r, 8.0);
  ASSERT_NE(eight, nullptr);
  EXPECT_EQ(eight->threshold, r.samples);  // 8 * 60 / 2 - 1 = 239 samples
  EXPECT_EQ(eight->lines.size(), 1u);
  EXPECT_EQ(r.levels.front().text, "8.0Hr");  // the longest first
  EXPECT_EQ(r.levels.front().color, 13 % 5 + 2);
  EXPECT_EQ(r.levels.back().text, "7.5Hr");
}

TEST(EqualTime, ALevelLongerThanTheWindowDrawsNothingAndSaysNothing) {
  TMeshWorkspace ws;
  const TEqualTimeResult r = ComputeEqualTime(Inputs({8.0, 2.5}), Box(0, 0, 20000, 10000, 40000), Sun(9.0, 15.0), ws);
  ASSERT_NE(Level(r, 8.0), nullptr);
  EXPECT_TRUE(Level(r, 8.0)->lines.empty());
  EXPECT_EQ(Level(r, 8.0)->end, TLevelEnd::NoStart);
  EXPECT_EQ(Level(r, 2.5)->lines.size(), 1u);
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(BorderMessage("1.5Hr", false), "等時間：1.5Hr 時刻範囲を超えているため、作成しません．(1) ");
  EXPECT_EQ(BorderMessage("8.0Hr", true), "等時間：8.0Hr 継続不能のため、処理を中止します．(1) ");
}

TEST(EqualTime, NothingCheckedSamplesButDrawsNoLineAndNoMeshText) {
  TMeshWorkspace ws;
  std::vector<std::string> statuses;
  TDiagramReport report;
  report.status = [&](const std::string& s) { statuses.push_back(s); };
  const TEqualTimeResult r = ComputeEqualTime(Inputs({}), Box(0, 0, 10000, 10000, 30000), Sun(), ws, nullptr, report);
  EXPECT_EQ(r.samples, 239);
  EXPECT_TRUE(r.levels.empty());
  EXPECT_FALSE(r.meshText);
  EXPECT_TRUE(r.meshSize.empty());
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.front().rfind("時刻：08:0", 0), 0u) << statuses.front();
  EXPECT_EQ(r.status.rfind("経過時間：0:00:", 0), 0u) << r.status;
}

TEST(EqualTime, TwoSeparateRegionsGiveTwoLinesEachLabelledAtItsNorthmostVertex) {
  for (double north : {90.0, 60.0}) {
    SCOPED_TRACE(north);
    TLineList two = Box(0, 0, 10000, 10000, 20000);
    for (const TLineEnt& e : Box(150000, 0, 160000, 10000, 20000)) two.push_back(e);
    TMeshWorkspace ws;
    TEqualTimeInputs in = Inputs({3.0});
    in.smoothing = true;
    const TEqualTimeResult r = ComputeEqualTime(in, two, Sun(8.0, 16.0, north), ws);
    const TEqualTimeLevel* level = Level(r, 3.0);
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->lines.size(), 2u);
    const double a = north * M_PI / 180;
    double labelsX[2];
    for (int i = 0; i < 2; ++i) {
      const TEqualTimeLine& line = level->lines[i];
      double best = -1e300;
      for (const TAcadPoint& p : line.points)
        best = std::max(best, static_cast<double>(p.x) * std::cos(a) + static_cast<double>(p.y) * std::sin(a));
      EXPECT_NEAR(static_cast<double>(line.label.x) * std::cos(a) + static_cast<double>(line.label.y) * std::sin(a), best, 1e-6);
      EXPECT_DOUBLE_EQ(static_cast<double>(line.label.z), 4000);
      labelsX[i] = static_cast<double>(line.label.x);
    }
    EXPECT_LT(std::min(labelsX[0], labelsX[1]), 80000);
    EXPECT_GT(std::max(labelsX[0], labelsX[1]), 80000);
  }
}

TEST(EqualTime, TheSameLinesOnOneThreadOrSeveral) {
  TLineList district;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const TLineList b = Box(i * 25000.0, j * 25000.0, i * 25000.0 + 9000, j * 25000.0 + 12000, 12000 + 3000.0 * (i + j));
      district.insert(district.end(), b.begin(), b.end());
    }
  TEqualTimeInputs in = Inputs({2.0, 3.0, 4.0}, 60, 480);
  in.smoothing = true;
  std::vector<std::vector<double>> runs;
  for (unsigned threads : {1u, 2u}) {
    in.threads = threads;
    TMeshWorkspace ws;
    const TEqualTimeResult r = ComputeEqualTime(in, district, Sun(), ws);
    ASSERT_GT(r.LineCount(), 0);
    std::vector<double> coords;
    for (const auto& l : r.levels)
      for (const auto& line : l.lines)
        for (const auto& p : line.points) coords.insert(coords.end(), {static_cast<double>(p.x), static_cast<double>(p.y)});
    runs.push_back(coords);
  }
  EXPECT_TRUE(runs[0] == runs[1]);
}

TEST(EqualTime, ASlopedEdgeCastsTheShadowOfItsPartAboveThePlane) {
  // a lone roof edge rising from 2 m to 30 m through the 4 m plane
  TLineList edge(1);
  edge[0].st = SetAcadPoint(0, 0, 2000);
  edge[0].ed = SetAcadPoint(20000, 0, 30000);
  TMeshWorkspace ws;
  const TEqualTimeResult r = ComputeEqualTime(Inputs({1.5}), edge, Sun(), ws);
  ASSERT_FALSE(r.emptyRange);
  ASSERT_EQ(Level(r, 1.5)->lines.size(), 1u);
  // in winter nothing south of the edge is shaded
  for (const TAcadPoint& p : Level(r, 1.5)->lines[0].points) EXPECT_GT(static_cast<double>(p.y), -2 * r.mesh.m);
}

TEST(EqualTime, AnEmptyRangeSaysSoAndDrawsNothing) {
  std::vector<std::string> boxes;
  TDiagramReport report;
  report.message = [&](const std::string& text, const std::string&) { boxes.push_back(text); };
  struct Case {
    const char* what;
    TLineList building;
    TSunSettings sun;
  };
  const std::vector<Case> cases = {
      {"below the plane", Box(0, 0, 10000, 10000, 3000), Sun()},
      {"window shorter than a step", Box(0, 0, 10000, 10000, 30000), Sun(12.0, 12.0)},
      {"window backwards", Box(0, 0, 10000, 10000, 30000), Sun(15.0, 9.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    TMeshWorkspace ws;
    const TEqualTimeResult r = ComputeEqualTime(Inputs({1.5, 3.0}), c.building, c.sun, ws, nullptr, report);
    EXPECT_TRUE(r.emptyRange);
    EXPECT_TRUE(r.levels.empty());
    EXPECT_FALSE(r.meshText);
    EXPECT_EQ(boxes, std::vector<std::string>{kEmptyRangeMessage});
    TMeshPreviewState preview;
    EXPECT_EQ(CheckListBox1Click(preview, 1, Inputs({1.5}), c.building, c.sun, ws), "ﾒｯｼｭｻｲｽﾞ : 範囲なし");
  }
  TMeshWorkspace ws;
  const TEqualTimeResult none = ComputeEqualTime(Inputs({1.5}), {}, Sun(), ws, nullptr, report);
  EXPECT_TRUE(none.noBuilding);
  EXPECT_EQ(boxes.back(), kToujiNoBuildingMessage);
}

TEST(EqualTime, StatusesProgressAndTheMeshText) {
  TMeshWorkspace ws;
  std::vector<std::string> statuses, sizes;
  double clock = 100;
  TDiagramReport report;
  report.status = [&](const std::string& s) { statuses.push_back(s); };
  report.meshSize = [&](const std::string& s) { sizes.push_back(s); };
  report.clock = [&] { return clock += 1; };
  struct Bar : TProgress {
    int max = -1, pos = -1, maxSeen = 0;
    void SetMaximum(int m) override { max = m; }
    void SetPosition(int p) override {
      pos = p;
      maxSeen = std::max(maxSeen, p);
      EXPECT_LE(p, max);
    }
  } bar;
  const TEqualTimeResult r =
      ComputeEqualTime(Inputs({3.0, 2.0}), Box(0, 0, 10000, 10000, 30000), Sun(), ws, &bar, report);
  EXPECT_EQ(bar.pos, 0);
  EXPECT_EQ(bar.max, kLevelCount);
  std::vector<std::string> levels;
  for (const std::string& s : statuses)
    if (s.rfind("等時間：", 0) == 0) levels.push_back(s);
  EXPECT_EQ(levels, (std::vector<std::string>{"等時間：3.0Hr", "等時間：2.0Hr"}));
  EXPECT_EQ(statuses.back().rfind("所要時間 : 0:00:", 0), 0u) << statuses.back();
  EXPECT_EQ(r.meshSize, MeshSizeLabel(r.mesh.m));
  EXPECT_EQ(sizes, std::vector<std::string>{r.meshSize});
  char expect[64];
  std::snprintf(expect, sizeof expect, "%.1f mm/mesh", r.mesh.m);
  EXPECT_EQ(r.meshText, std::string(expect));
  EXPECT_EQ(ElapsedText(3725.2), "1:02:05");

  // the preview gives the same mesh size, and recomputes only when its inputs change
  TMeshPreviewState preview;
  EXPECT_EQ(CheckListBox1Click(preview, 1, Inputs({3.0, 2.0}), Box(0, 0, 10000, 10000, 30000), Sun(), ws),
            MeshSizeLabel(r.mesh.m));
  EXPECT_EQ(CheckListBox1Click(preview, 1, Inputs({2.0, 5.0}), Box(0, 0, 10000, 10000, 30000), Sun(), ws),
            std::nullopt);
  EXPECT_NE(CheckListBox1Click(preview, 0, Inputs({2.0}, 10, 2000), Box(0, 0, 10000, 10000, 30000), Sun(), ws),
            std::nullopt);
}

TEST(EqualTime, AStopDuringSamplingDrawsNothing) {
  struct StopAt : TProgress {
    int pumps = 0;
    int stopAt;
    explicit StopAt(int n) : stopAt(n) {}
    void ProcessMessages() override { ++pumps; }
    bool IsCancelled() const override { return pumps >= stopAt; }
  };
  StopAt stop(3);
  TMeshWorkspace ws;
  const TEqualTimeResult r = ComputeEqualTime(Inputs({3.0}), Box(0, 0, 10000, 10000, 30000), Sun(), ws, &stop);
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(r.LineCount(), 0);
  EXPECT_FALSE(r.meshText);
}

}  // namespace

namespace {

// A prism on a regular n-gon of the given radius, turned by `turn` radians.
TLineList Polygon(double cx, double cy, double radius, int n, double turn, double top) {
  std::vector<TAcadPoint> plan;
  for (int i = 0; i < n; ++i)
    plan.push_back(SetAcadPoint(cx + radius * std::cos(turn + 2 * M_PI * i / n),
                                cy + radius * std::sin(turn + 2 * M_PI * i / n), 0));
  TLineList m;
  AddPrism(m, plan, top);
  return m;
}

}  // namespace

TEST(EqualTime, WholeRoofOutlinesPaintTheSameCellsAsTheirEdges) {
#if defined(__SANITIZE_ADDRESS__)
  // Eighteen whole meshes compared cell for cell take too long under the sanitizers; the
  // optimised build runs it, and the other equal-time tests cover both paths here.
  GTEST_SKIP() << "too slow under the sanitizers; runs in the optimised build";
#endif
  struct Case {
    const char* name;
    TLineList building;
    int season;
    std::string north;
  };
  std::vector<Case> cases;
  TLineList district;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // deep low boxes (the footprint outruns the noon shadow) next to tall slim ones
      const TLineList b = Box(i * 20000.0, j * 20000.0, i * 20000.0 + 6000 + 2500 * j, j * 20000.0 + 15000 - 3000 * i,
                              6000 + 5000.0 * ((i + j) % 3));
      district.insert(district.end(), b.begin(), b.end());
    }
  for (int season : {0, 1, 2}) {
    cases.push_back({"district", district, season, "90.0"});
    cases.push_back({"district turned", district, season, "73.5"});
  }
  TLineList shapes = Polygon(0, 0, 7000, 6, 0.3, 25000);
  for (const TLineList& p : {Polygon(30000, 0, 5000, 3, 1.1, 9000), Polygon(0, 30000, 6000, 5, 0.0, 14000),
                             Box(30000, 30000, 30010, 45000, 30000)})  // a wall-thin slab
    shapes.insert(shapes.end(), p.begin(), p.end());
  cases.push_back({"shapes", shapes, 0, "90.0"});
  cases.push_back({"shapes in summer", shapes, 2, "12.0"});
  // noon with true north at 90: the sun runs exactly along the east and west walls
  cases.push_back({"walls along the sun", Box(0, 0, 12000, 9000, 20000), 0, "90.0"});

  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " season " + std::to_string(c.season) + " north " + c.north);
    TSunInput t;
    t.Season = c.season;
    t.North = std::stod(c.north);
    const TSunSettings sun = MakeSunSettings(t);
    TEqualTimeInputs in = Inputs({}, 120, 1200);  // nothing checked: AryMesh keeps the counts
    std::vector<std::uint16_t> counts[2];
    for (int whole : {0, 1}) {
      in.wholeOutlines = whole;
      TMeshWorkspace ws;
      const TEqualTimeResult r = ComputeEqualTime(in, c.building, sun, ws);
      ASSERT_FALSE(r.emptyRange);
      counts[whole] = std::move(ws.AryMesh);
    }
    EXPECT_TRUE(counts[0] == counts[1]);
  }
}

namespace {

// A circle at its roof height as the acquisition takes it in: `n` chords whose
// corners (at angle0 + 360° i / n) are shared bit for bit; the walls under them
// are implied.
TLineList Circle(double cx, double cy, double radius, double top, int n = 36, double angle0Deg = 10) {
  std::vector<TAcadPoint> pts;
  for (int i = 0; i < n; ++i) {
    const double a = (angle0Deg + 360.0 * i / n) * M_PI / 180;
    pts.push_back(SetAcadPoint(cx + radius * std::cos(a), cy + radius * std::sin(a), top));
  }
  TLineList m;
  for (int i = 0; i < n; ++i) {
    TLineEnt e;
    e.st = pts[i];
    e.ed = pts[(i + 1) % n];
    m.push_back(e);
  }
  return m;
}

TLineList Joined(std::initializer_list<TLineList> parts) {
  TLineList m;
  for (const TLineList& p : parts) m.insert(m.end(), p.begin(), p.end());
  return m;
}

}  // namespace

// The fast painting (a round or convex outline as one polygon, the runs of
// consecutive edges joined row by row) against the plain one (every edge's
// shadow on its own), cell for cell over the whole day, on the cases where
// the two could part: round towers, a circle far smaller than a cell, a
// chord lying along the noon sun, a low wide disc whose short shadow leaves
// its middle in light, outlines that touch or line up.
TEST(EqualTime, RoundAndTouchingOutlinesPaintTheSameCellsAsTheirEdges) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "too slow under the sanitizers; runs in the optimised build";
#endif
  struct Case {
    const char* name;
    TLineList building;
    int season;
    double north;
  };
  const TLineList towers = Joined({Box(0, 0, 9000, 7000, 12000), Circle(13000, 3000, 1800, 24000),
                                   Circle(-4000, 9000, 1800, 18000, 36, 0), Polygon(6000, 14000, 1800, 36, 0.1, 30000)});
  const TLineList tiny = Joined({Box(0, 0, 6000, 6000, 10000), Circle(9000, 2000, 20, 30000), Circle(-3000, 3000, 7, 9000, 12)});
  // corners at -5° and 5° (and 175°, 185°): two chords run exactly north-south
  const TLineList alongSun = Joined({Box(0, 0, 6000, 6000, 9000), Circle(12000, 3000, 3000, 20000, 36, -5)});
  const TLineList lowDisc = Joined({Box(0, 0, 5000, 5000, 15000), Circle(20000, 0, 20000, 5000)});
  // two boxes sharing a wall, a third in line with them, a circle touching the last one's east wall
  const TLineList touching = Joined({Box(0, 0, 8000, 6000, 12000), Box(8000, 0, 14000, 6000, 18000),
                                     Box(20000, 0, 26000, 6000, 12000), Circle(29000, 3000, 3000, 15000, 36, 0)});
  std::vector<Case> cases;
  for (int season : {0, 2}) {
    cases.push_back({"towers", towers, season, 90.0});
    cases.push_back({"towers turned", towers, season, 73.5});
    cases.push_back({"tiny circles", tiny, season, 90.0});
    cases.push_back({"chords along the sun", alongSun, season, 90.0});
    cases.push_back({"low wide disc", lowDisc, season, 90.0});
    cases.push_back({"touching and in line", touching, season, 90.0});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " season " + std::to_string(c.season) + " north " + std::to_string(c.north));
    TSunInput t;
    t.Season = c.season;
    t.North = c.north;
    const TSunSettings sun = MakeSunSettings(t);
    TEqualTimeInputs in = Inputs({}, 120, 1200);  // nothing checked: AryMesh keeps the counts
    std::vector<std::uint16_t> counts[2];
    for (int fast : {0, 1}) {
      in.wholeOutlines = fast;
      TMeshWorkspace ws;
      const TEqualTimeResult r = ComputeEqualTime(in, c.building, sun, ws);
      ASSERT_FALSE(r.emptyRange);
      counts[fast] = std::move(ws.AryMesh);
    }
    EXPECT_TRUE(counts[0] == counts[1]);
  }
}
