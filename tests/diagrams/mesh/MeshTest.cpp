// The counter grid: exact fill, counting by bands of rows on any number of
// threads, level tracing, smoothing and the northmost point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "diagrams/mesh/Contours.h"
#include "diagrams/mesh/LevelDriver.h"
#include "diagrams/mesh/ShadowMesh.h"

using namespace shado;
using namespace shado::diagrams;

namespace {

// Does the closed square of cell (c, r) meet the convex polygon? Separating
// axes: the square's two axes and the normal of each polygon side.
bool CellMeets(const TCellPolygon& poly, int c, int r) {
  const double sx[4] = {c - 0.5, c + 0.5, c + 0.5, c - 0.5};
  const double sy[4] = {r - 0.5, r - 0.5, r + 0.5, r + 0.5};
  auto separated = [&](double ax, double ay) {
    double pmin = 1e300, pmax = -1e300, qmin = 1e300, qmax = -1e300;
    for (int i = 0; i < poly.n; ++i) {
      const double d = poly.Vx(i) * ax + poly.Vy(i) * ay;
      pmin = std::min(pmin, d);
      pmax = std::max(pmax, d);
    }
    for (int i = 0; i < 4; ++i) {
      const double d = sx[i] * ax + sy[i] * ay;
      qmin = std::min(qmin, d);
      qmax = std::max(qmax, d);
    }
    const double eps = 1e-9;
    return pmax < qmin - eps || qmax < pmin - eps;
  };
  if (separated(1, 0) || separated(0, 1)) return false;
  for (int i = 0; i < poly.n; ++i) {
    const int j = (i + 1) % poly.n;
    const double ex = poly.Vx(j) - poly.Vx(i), ey = poly.Vy(j) - poly.Vy(i);
    if (ex == 0 && ey == 0) continue;
    if (separated(-ey, ex)) return false;
  }
  return true;
}

TCellPolygon Poly(std::initializer_list<std::pair<double, double>> pts) {
  TCellPolygon p;
  for (auto [x, y] : pts) {
    p.X[p.n] = x;
    p.Y[p.n] = y;
    ++p.n;
  }
  return p;
}

// A random parallelogram (a swept edge), triangle, segment or point.
TCellPolygon RandomShape(std::mt19937& rng, double size) {
  std::uniform_real_distribution<double> at(-10, size + 10), d(-size / 2, size / 2);
  const double ax = at(rng), ay = at(rng), bx = ax + d(rng), by = ay + d(rng);
  const double sx = d(rng), sy = d(rng);
  switch (rng() % 4) {
    case 0: return Poly({{ax, ay}, {bx, by}, {bx + sx, by + sy}, {ax + sx, ay + sy}});
    case 1: return Poly({{ax, ay}, {bx, by}, {bx + sx, by + sy}});
    case 2: return Poly({{ax, ay}, {bx, by}});
    default: return Poly({{std::round(ax) + 0.5, ay}});
  }
}

// A regular n-gon (more than eight corners: held in XY).
TCellPolygon Round(double cx, double cy, double radius, int n) {
  std::vector<double> x(n), y(n);
  for (int i = 0; i < n; ++i) {
    x[i] = cx + radius * std::cos(2 * M_PI * i / n);
    y[i] = cy + radius * std::sin(2 * M_PI * i / n);
  }
  TCellPolygon p;
  p.Assign(x.data(), y.data(), n);
  return p;
}

// The shadows of the short edges of an arc of radius `radius` swept by (sx, sy),
// edge after edge as a curve's shadows come.
std::vector<TCellPolygon> ArcShadows(double cx, double cy, double radius, double a0, double a1, int n, double sx,
                                     double sy) {
  std::vector<TCellPolygon> out;
  for (int i = 0; i < n; ++i) {
    const double u = a0 + (a1 - a0) * i / n, v = a0 + (a1 - a0) * (i + 1) / n;
    const double ax = cx + radius * std::cos(u), ay = cy + radius * std::sin(u);
    const double bx = cx + radius * std::cos(v), by = cy + radius * std::sin(v);
    out.push_back(Poly({{ax, ay}, {bx, by}, {bx + sx, by + sy}, {ax + sx, ay + sy}}));
  }
  return out;
}

TEST(ShadowRaster, FillCoversExactlyTheCellsAPolygonMeets) {
  const int p = 72;
  std::vector<TCellPolygon> shapes = {
      Poly({{10, 10}, {20, 10}, {20, 20}, {10, 20}}),               // corners on cell centres
      Poly({{10.5, 10.5}, {19.5, 10.5}, {19.5, 19.5}, {10.5, 19.5}}),  // sides on cell sides: both neighbours count
      Poly({{-30, 5}, {100, 7}, {100, 9}, {-30, 7}}),               // reaching past both sides of the mesh
      Poly({{30, 30}, {30, 60}}),                                   // a vertical segment
      Poly({{40.2, 3.3}}),                                          // a point
      Poly({{5, 70}, {66, 50}, {70, 90}}),                          // partly below the last row
      Round(30.3, 40.1, 17.7, 36),                                  // a circle's 36 corners
      Round(60, 10, 0.3, 40),                                       // a tiny one inside a cell
  };
  std::mt19937 rng(11);
  for (int i = 0; i < 300; ++i) shapes.push_back(RandomShape(rng, p));

  TShadowRaster raster;
  TFillScratch scratch;
  for (std::size_t s = 0; s < shapes.size(); ++s) {
    SCOPED_TRACE(s);
    raster.Reset(p);
    TPaintedBox box;
    FillConvex(raster, shapes[s], 0, p, scratch, box);
    int wrong = 0;
    for (int r = 0; r < p; ++r)
      for (int c = 0; c < p; ++c) {
        const bool expect = CellMeets(shapes[s], c, r);
        if (raster.Shaded(c, r) != expect && ++wrong < 4) ADD_FAILURE() << "cell " << c << "," << r << " expected " << expect;
        if (raster.Shaded(c, r)) {
          EXPECT_TRUE(r >= box.rowMin && r <= box.rowMax && c >= box.colMin && c <= box.colMax);
        }
      }
  }
}

TEST(ShadowRaster, AFillLimitedToRowsPaintsOnlyThoseRows) {
  TShadowRaster raster;
  raster.Reset(64);
  TFillScratch scratch;
  TPaintedBox box;
  FillConvex(raster, Poly({{0, 0}, {63, 0}, {63, 63}, {0, 63}}), 20, 30, scratch, box);
  EXPECT_EQ(box.rowMin, 20);
  EXPECT_EQ(box.rowMax, 29);
  EXPECT_FALSE(raster.Shaded(5, 19));
  EXPECT_TRUE(raster.Shaded(63, 29));
  EXPECT_FALSE(raster.Shaded(5, 30));
}

// Counting: every cell counts the samples whose union of polygons meets it,
// whatever the number of threads; mesh sizes with a partial last word and
// with the full 2000 columns (a run up to the last column must not spill
// into the next row).
TEST(AccumulateShadows, CountsTheSamplesCoveringEachCellOnAnyNumberOfThreads) {
  for (int p : {200, 128, kMeshMax}) {
    SCOPED_TRACE(p);
    std::mt19937 rng(p), curves(p + 1);
    const int samples = p == kMeshMax ? 6 : 16;
    std::vector<std::vector<TCellPolygon>> polys(samples + 1);
    for (int k = 1; k <= samples; ++k) {
      for (int i = 0; i < 5; ++i) polys[k].push_back(RandomShape(rng, p));
      polys[k].push_back(Poly({{p - 3.0, 1}, {p + 5.0, 1}, {p + 5.0, p - 2.0}, {p - 3.0, p - 2.0}}));  // along the east side
      // a curve's edges one after the other (their runs joined row by row), and a round outline
      // (clear of the last column, which only the polygon above reaches)
      std::uniform_real_distribution<double> at(0.3 * p, 0.7 * p), turn(0, 2 * M_PI), sweep(-p / 6.0, p / 6.0);
      const double a0 = turn(curves);
      for (const TCellPolygon& q : ArcShadows(at(curves), at(curves), p / 10.0, a0, a0 + 4, 24, sweep(curves), sweep(curves)))
        polys[k].push_back(q);
      polys[k].push_back(Round(at(curves), at(curves), p / 9.0, 36));
    }
    auto produce = [&](int k, std::vector<TCellPolygon>& out) { out = polys[k]; };

    std::vector<std::uint16_t> expect(static_cast<std::size_t>(p) * p, 0);
    const int step = p == kMeshMax ? 7 : 1;  // the full mesh is checked on a lattice of cells
    for (int r = 0; r < p; r += step)
      for (int c = 0; c < p; c += step)
        for (int k = 1; k <= samples; ++k)
          if (std::any_of(polys[k].begin(), polys[k].end(), [&](const TCellPolygon& q) { return CellMeets(q, c, r); }))
            ++expect[static_cast<std::size_t>(r) * p + c];

    std::vector<std::uint16_t> first;
    for (unsigned threads : {1u, 2u, 3u, 0u}) {  // 0: one thread, the runs of each polygon kept apart
      SCOPED_TRACE(threads);
      TMeshWorkspace ws;
      TSampleRun run;
      run.p = p;
      run.first = 1;
      run.last = samples;
      run.threads = std::max(threads, 1u);
      run.mergeRuns = threads != 0;
      ASSERT_TRUE(AccumulateShadows(ws, run, produce, nullptr));
      int wrong = 0;
      for (int r = 0; r < p; r += step)
        for (int c = 0; c < p; c += step)
          if (ws.Count(c, r) != expect[static_cast<std::size_t>(r) * p + c] && ++wrong < 4)
            ADD_FAILURE() << "cell " << c << "," << r << ": " << ws.Count(c, r) << " != "
                          << expect[static_cast<std::size_t>(r) * p + c];
      for (int r = 0; r < kMeshMax; r += 97) EXPECT_EQ(ws.Count(kMeshMax - 1, r) != 0, p == kMeshMax && r >= 1 && r <= p - 2);
      std::vector<std::uint16_t> counts(ws.AryMesh.begin(), ws.AryMesh.end());
      if (first.empty())
        first = counts;
      else
        EXPECT_TRUE(counts == first);
    }
  }
}

// Short runs end before the helpers have settled down to wait: every run
// must still let its helpers go (a helper once waited for ever on the word
// that tells it to leave) and count right.
TEST(AccumulateShadows, ManyShortRunsOnManyThreadsAllEnd) {
  const TCellPolygon square = Poly({{2, 2}, {20, 2}, {20, 20}, {2, 20}});
  TMeshWorkspace ws;
  for (int i = 0; i < 2000; ++i) {
    TSampleRun run;
    run.p = 32;
    run.first = 1;
    run.last = 1 + i % 3;
    run.threads = 2 + i % 7;
    ASSERT_TRUE(AccumulateShadows(ws, run, [&](int, std::vector<TCellPolygon>& out) { out.push_back(square); }, nullptr));
    ASSERT_EQ(ws.Count(10, 10), run.last) << "run " << i;
    ASSERT_EQ(ws.Count(25, 25), 0) << "run " << i;
  }
}

TEST(AccumulateShadows, AStopEndsTheSampling) {
  struct StopAfter : TProgress {
    int pumps = 0;
    void ProcessMessages() override { ++pumps; }
    bool IsCancelled() const override { return pumps >= 2; }
  } progress;
  TMeshWorkspace ws;
  TSampleRun run;
  run.p = 64;
  run.first = 1;
  run.last = 100;
  std::vector<int> asked;
  const bool done = AccumulateShadows(
      ws, run,
      [&](int k, std::vector<TCellPolygon>& out) {
        asked.push_back(k);
        out.push_back(Poly({{0, 0}, {63, 0}, {63, 63}, {0, 63}}));
      },
      &progress);
  EXPECT_FALSE(done);
  ASSERT_FALSE(asked.empty());
  EXPECT_LT(asked.back(), 100);
  EXPECT_EQ(ws.Count(10, 10), asked.size());  // the samples painted before the stop
}

// ------------------------------------------------------------------ levels

struct Grid {
  explicit Grid(int p) { g.p = p, g.m = 100, g.x0 = 0, g.y0 = 0, ws.ClearMesh(); }
  void Fill(int c0, int r0, int c1, int r1, int v) {
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) ws.Count(c, r) = static_cast<std::uint16_t>(v);
  }
  TLevelEnd Trace(int threshold, std::vector<std::vector<TAcadPoint>>& out, TProgress* progress = nullptr) {
    return TraceLevel(ws, g, threshold, [&](std::vector<TAcadPoint>& pts) { out.push_back(pts); }, progress);
  }
  // The cell a traced point stands for.
  std::pair<int, int> Cell(const TAcadPoint& q) const {
    return {static_cast<int>(std::lround(static_cast<double>(q.x) / g.m - 0.5)),
            g.p - static_cast<int>(std::lround(static_cast<double>(q.y) / g.m))};
  }
  TMeshGeometry g;
  TMeshWorkspace ws;
};

TEST(TraceLevel, SeparateRegionsGiveOneOutlineEachAlongTheirBoundaryCells) {
  Grid grid(40);
  grid.Fill(5, 5, 14, 12, 9);     // a block
  grid.Fill(25, 20, 32, 34, 7);   // a second block, with a hole
  grid.Fill(28, 25, 29, 27, 0);
  grid.Fill(8, 25, 12, 30, 3);    // below the level
  std::vector<std::vector<TAcadPoint>> outlines;
  EXPECT_EQ(grid.Trace(5, outlines), TLevelEnd::NoStart);
  ASSERT_EQ(outlines.size(), 2u);

  struct Box {
    int c0, r0, c1, r1;
  };
  const Box boxes[2] = {{5, 5, 14, 12}, {25, 20, 32, 34}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const Box& b = boxes[i];
    const std::size_t perimeter = 2 * (b.c1 - b.c0 + b.r1 - b.r0);
    EXPECT_EQ(outlines[i].size(), perimeter - 1);  // every boundary cell but the one walked last
    for (const TAcadPoint& q : outlines[i]) {
      auto [c, r] = grid.Cell(q);
      EXPECT_TRUE(c == b.c0 || c == b.c1 || r == b.r0 || r == b.r1) << c << "," << r;  // outer boundary only
      EXPECT_TRUE(c >= b.c0 && c <= b.c1 && r >= b.r0 && r <= b.r1);
    }
    // the first point is the start, the north-west corner; the point stands half a cell east of the cell centre
    EXPECT_DOUBLE_EQ(static_cast<double>(outlines[i][0].x), (b.c0 + 0.5) * 100);
    EXPECT_DOUBLE_EQ(static_cast<double>(outlines[i][0].y), (40 - b.r0) * 100.0);
  }
  for (int r = 0; r < 40; ++r)
    for (int c = 0; c < 40; ++c) EXPECT_LT(grid.ws.Count(c, r), 5);  // all traced regions erased
}

TEST(TraceLevel, EndsOfALevel) {
  {  // a region in the border band
    Grid grid(40);
    grid.Fill(10, 30, 20, 38, 9);
    std::vector<std::vector<TAcadPoint>> outlines;
    EXPECT_EQ(grid.Trace(5, outlines), TLevelEnd::Border);
    EXPECT_TRUE(outlines.empty());
  }
  {  // a lone cell before a large region: it falls and the region is still traced
    Grid grid(40);
    grid.Fill(3, 3, 3, 3, 9);
    grid.Fill(10, 10, 20, 20, 9);
    std::vector<std::vector<TAcadPoint>> outlines;
    EXPECT_EQ(grid.Trace(5, outlines), TLevelEnd::NoStart);
    EXPECT_EQ(outlines.size(), 1u);
  }
  {  // a lone cell with fewer than ten cells left at the level
    Grid grid(40);
    grid.Fill(3, 3, 3, 3, 9);
    grid.Fill(10, 10, 11, 12, 9);
    std::vector<std::vector<TAcadPoint>> outlines;
    EXPECT_EQ(grid.Trace(5, outlines), TLevelEnd::FewCells);
  }
  {  // a one-cell spur is cut off and the region traced round it
    Grid grid(40);
    grid.Fill(10, 10, 20, 20, 9);
    grid.Fill(15, 5, 15, 9, 9);
    std::vector<std::vector<TAcadPoint>> outlines;
    EXPECT_EQ(grid.Trace(5, outlines), TLevelEnd::NoStart);
    EXPECT_GE(outlines.size(), 1u);
    for (int r = 0; r < 40; ++r)
      for (int c = 0; c < 40; ++c) EXPECT_LT(grid.ws.Count(c, r), 5);
  }
  {  // more than 50 regions: 50 are traced
    Grid grid(200);
    for (int i = 0; i < 60; ++i) grid.Fill(5 + (i % 10) * 15, 5 + (i / 10) * 15, 10 + (i % 10) * 15, 10 + (i / 10) * 15, 9);
    std::vector<std::vector<TAcadPoint>> outlines;
    EXPECT_EQ(grid.Trace(5, outlines), TLevelEnd::MaxContours);
    EXPECT_EQ(outlines.size(), 50u);
  }
  {  // a stop during the trace drops the outline being traced
    Grid grid(40);
    grid.Fill(5, 5, 30, 30, 9);
    struct Stop : TProgress {
      bool IsCancelled() const override { return true; }
    } stop;
    std::vector<std::vector<TAcadPoint>> outlines;
    EXPECT_EQ(grid.Trace(5, outlines, &stop), TLevelEnd::Cancelled);
    EXPECT_TRUE(outlines.empty());
  }
}

std::vector<TAcadPoint> Points(std::initializer_list<std::pair<double, double>> pts) {
  std::vector<TAcadPoint> out;
  for (auto [x, y] : pts) out.push_back(SetAcadPoint(x, y, 0));
  return out;
}

TEST(SmoothContour, AStraightRunKeepsOnlyItsEnds) {
  std::vector<TAcadPoint> run;
  for (int i = 0; i < 30; ++i) run.push_back(SetAcadPoint(i * 100.0, 500, 0));
  SmoothContour(run, 4);
  ASSERT_EQ(run.size(), 2u);
  EXPECT_DOUBLE_EQ(static_cast<double>(run[0].x), 0);
  EXPECT_GE(static_cast<double>(run[1].x), 2500);

  // too few points for the factor: unchanged
  std::vector<TAcadPoint> few = Points({{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 0}, {5, 0}});
  const auto before = few.size();
  SmoothContour(few, 4);
  EXPECT_EQ(few.size(), before);
}

TEST(SmoothContour, ATracedBlockBecomesItsCorners) {
  Grid grid(60);
  grid.Fill(10, 10, 40, 30, 9);
  std::vector<std::vector<TAcadPoint>> outlines;
  grid.Trace(5, outlines);
  ASSERT_EQ(outlines.size(), 1u);
  std::vector<TAcadPoint> pts = outlines[0];
  SmoothContour(pts, 4);
  EXPECT_LE(pts.size(), 6u);
  EXPECT_GE(pts.size(), 4u);
  // every kept point is one of the traced ones, and the block's far corners are among them
  auto has = [&](int c, int r) {
    const TAcadPoint q = grid.g.CellPoint(c, r);
    return std::any_of(pts.begin(), pts.end(), [&](const TAcadPoint& x) { return SamePoint2D(x, q, 1e-6); });
  };
  EXPECT_TRUE(has(40, 10));
  EXPECT_TRUE(has(40, 30));
  EXPECT_TRUE(has(10, 30));
}

TEST(NorthmostPoint, FollowsTrueNorthAndTakesTheLaterOnATie) {
  const auto pts = Points({{0, 0}, {10, 5}, {3, 9}, {-4, 9}, {8, -6}, {-7, 2}});
  struct Case {
    double north;
    int index;
  };
  for (const Case& c : {Case{90, 3}, Case{0, 1}, Case{-90, 4}, Case{180, 5}, Case{45, 1}, Case{135, 3}}) {
    SCOPED_TRACE(c.north);
    EXPECT_EQ(NorthmostPoint(pts, c.north), c.index);
  }
  EXPECT_EQ(NorthmostPoint({}, 90), -1);
}

// The driver of the level drawings, with a drawing that paints the same
// square at every sample: each step calls its hook in order, a skipped level
// is not traced, a stop ends the levels, and a range the drawing refuses is
// never sampled.
TEST(LevelDriver, RunsRangeMeshSamplesLevelsThroughTheHooks) {
  TSunSettings sun;
  sun.GB_kaisi = 8;
  sun.GB_owari = 16;
  for (const bool refuse : {false, true}) {
    SCOPED_TRACE(refuse);
    TMeshWorkspace ws;
    std::vector<std::string> calls;
    std::vector<double> times;
    TLevelDiagram d;
    d.range = [&] {
      calls.push_back("range");
      return TMeshRange{0, 0, 6400, 6400};
    };
    d.meshCells = 64;
    d.stepMinutes = 60;
    d.threads = 1;
    d.ready = [&](const TMeshGeometry& g, int steps) {
      calls.push_back("ready " + std::to_string(g.p) + " " + std::to_string(steps));
      return !refuse;
    };
    d.paint = [&](double t, const TMeshGeometry&, std::vector<TCellPolygon>& out) {
      times.push_back(t);
      TCellPolygon square;
      square.n = 4;
      const double x[4] = {20, 40, 40, 20}, y[4] = {20, 20, 40, 40};
      std::copy(x, x + 4, square.X);
      std::copy(y, y + 4, square.Y);
      out.push_back(square);
    };
    d.sampled = [&](bool complete) { calls.push_back(complete ? "sampled" : "stopped"); };
    d.levels = 3;
    d.beginLevel = [&](int i) {
      calls.push_back("level " + std::to_string(i));
      return i == 0 ? 7 : i == 1 ? kSkipLevel : kStopLevels;
    };
    int outlines = 0;
    d.line = [&](int i, std::vector<TAcadPoint>& points) {
      EXPECT_EQ(i, 0);
      EXPECT_GT(points.size(), 3u);
      ++outlines;
    };
    d.endLevel = [&](int i, TLevelEnd) { calls.push_back("end " + std::to_string(i)); };

    std::vector<std::string> statuses;
    TDiagramReport report;
    report.status = [&](const std::string& s) { statuses.push_back(s); };
    const TLevelRun run = RunLevels(d, sun, ws, nullptr, report);
    EXPECT_EQ(run.mesh.p, 64);
    EXPECT_EQ(run.mesh.m, 100);
    if (refuse) {
      EXPECT_TRUE(run.emptyRange);
      EXPECT_EQ(calls, (std::vector<std::string>{"range", "ready 64 8"}));
      EXPECT_TRUE(times.empty());
      continue;
    }
    EXPECT_FALSE(run.emptyRange);
    EXPECT_TRUE(run.cancelled);
    EXPECT_EQ(run.samples, 7);
    EXPECT_EQ(times, (std::vector<double>{9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(statuses.front(), "時刻：09:00");
    EXPECT_EQ(calls, (std::vector<std::string>{"range", "ready 64 8", "sampled", "level 0", "end 0", "level 1",
                                               "level 2"}));
    EXPECT_EQ(outlines, 1);
  }
}

}  // namespace
