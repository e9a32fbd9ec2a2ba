#include "diagrams/equaltime/EqualTime.h"

#include "base/TimeText.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

namespace shado::diagrams {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

int Threshold(double hours, double stepMinutes, const TSunSettings& sun) {
  return SampleThreshold(hours, stepMinutes, sun.GB_owari - sun.GB_kaisi);
}

// The building's edges that cast a shadow on the measurement plane, without
// the vertical edges whose shadow lies on the side of a neighbour's shadow
// (a vertical edge standing under the end of another edge that reaches above
// the plane): their shadow is a segment from under that end along the shadow
// direction, which the neighbour's shadow already holds.
std::vector<TLineEnt> EdgesAbove(const TLineList& building, double h) {
  std::vector<TLineEnt> above;
  for (const TLineEnt& e : building)
    if (e.st.z > h || e.ed.z > h) above.push_back(e);
  auto vertical = [](const TLineEnt& e) { return SamePoint2D(e.st, e.ed, kPointTol); };
  std::vector<TLineEnt> out;
  for (const TLineEnt& e : above) {
    if (vertical(e)) {
      const TAcadPoint& top = e.st.z > e.ed.z ? e.st : e.ed;
      const bool covered = std::any_of(above.begin(), above.end(), [&](const TLineEnt& o) {
        return !vertical(o) && (SamePoint3D(o.st, top, kPointTol) || SamePoint3D(o.ed, top, kPointTol));
      });
      if (covered) continue;
    }
    out.push_back(e);
  }
  return out;
}

// The edges that cast a shadow, with the level roof outlines among them
// gathered: a closed loop of horizontal edges at one height, bounding a
// strictly convex outline (a box, a convex block, the chords of a circle) of
// at most kLoopMax corners, each corner shared by exactly two edges of the
// loop (bit for bit).
constexpr int kLoopMax = 1024;

struct TRoofLoop {
  std::vector<TLineEnt> edges;  // as in the model
  std::vector<TAcadPoint> corners;
};

struct TCasters {
  std::vector<TLineEnt> edges;  // painted edge by edge
  std::vector<TRoofLoop> loops;
};

bool SameBits(const TAcadPoint& a, const TAcadPoint& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Strictly convex: every corner strictly inside every other side's half-plane.
bool StrictlyConvex(const TAcadPoint* c, int n) {
  long double area = 0;
  for (int i = 0; i < n; ++i) {
    const TAcadPoint& a = c[i];
    const TAcadPoint& b = c[(i + 1) % n];
    area += a.x * b.y - b.x * a.y;
  }
  if (area == 0) return false;
  const long double sign = area > 0 ? 1 : -1;
  for (int i = 0; i < n; ++i) {
    const TAcadPoint& a = c[i];
    const TAcadPoint& b = c[(i + 1) % n];
    for (int j = 0; j < n; ++j) {
      if (j == i || j == (i + 1) % n) continue;
      const long double cross = (b.x - a.x) * (c[j].y - a.y) - (b.y - a.y) * (c[j].x - a.x);
      if (!(cross * sign > 0)) return false;
    }
  }
  return true;
}

TCasters GatherCasters(const std::vector<TLineEnt>& edges, double h, bool wholeOutlines) {
  TCasters out;
  std::vector<int> level;  // horizontal edges above the plane with distinct ends
  for (int i = 0; i < static_cast<int>(edges.size()); ++i) {
    const TLineEnt& e = edges[i];
    const bool flat = e.st.z == e.ed.z && static_cast<double>(e.st.z) - h > 0 && !(e.st.x == e.ed.x && e.st.y == e.ed.y);
    if (wholeOutlines && flat)
      level.push_back(i);
    else
      out.edges.push_back(e);
  }
  // The level edges meeting at an end (bit for bit).
  std::map<std::array<long double, 3>, std::vector<int>> ends;
  auto key = [](const TAcadPoint& p) { return std::array<long double, 3>{p.x, p.y, p.z}; };
  for (int i : level) {
    ends[key(edges[i].st)].push_back(i);
    ends[key(edges[i].ed)].push_back(i);
  }
  auto at = [&](const TAcadPoint& p) -> const std::vector<int>& { return ends[key(p)]; };
  std::vector<char> used(edges.size(), 0);
  for (int first : level) {
    if (used[first]) continue;
    TRoofLoop loop;
    std::vector<int> members{first};
    TAcadPoint corner = edges[first].st;
    TAcadPoint next = edges[first].ed;
    int current = first;
    bool closed = false;
    loop.corners.push_back(corner);
    while (true) {
      const std::vector<int>& hits = at(next);
      if (hits.size() != 2) break;
      const int other = hits[0] == current ? hits[1] : hits[0];
      if (other == first) {
        closed = SameBits(next, corner);
        break;
      }
      if (static_cast<int>(loop.corners.size()) == kLoopMax) break;
      loop.corners.push_back(next);
      members.push_back(other);
      current = other;
      next = SameBits(edges[other].st, next) ? edges[other].ed : edges[other].st;
    }
    for (int i : members) used[i] = 1;
    const int n = static_cast<int>(loop.corners.size());
    if (closed && n >= 3 && StrictlyConvex(loop.corners.data(), n)) {
      for (int i : members) loop.edges.push_back(edges[i]);
      out.loops.push_back(std::move(loop));
    } else {
      for (int i : members) out.edges.push_back(edges[i]);
    }
  }
  return out;
}

void AddEdgeShadow(const TLineEnt& e, double h, double dx, double dy, const TMeshGeometry& g,
                   std::vector<TCellPolygon>& out) {
  TEdgeShadow s;
  if (!EdgeShadow(e, h, dx, dy, s)) return;
  TCellPolygon poly;
  poly.n = s.n;
  for (int i = 0; i < s.n; ++i) {
    poly.X[i] = g.Column(s.x[i]);
    poly.Y[i] = g.Row(s.y[i]);
  }
  out.push_back(poly);
}

double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// The longest chord of the convex polygon (x, y) along the unit direction
// (ux, uy): the longest is one through a corner.
double LongestChord(const double* x, const double* y, int n, double ux, double uy) {
  double area = 0;
  for (int i = 0; i < n; ++i) area += Cross(x[i], y[i], x[(i + 1) % n], y[(i + 1) % n]);
  const double sign = area > 0 ? 1 : -1;
  double longest = 0;
  for (int i = 0; i < n; ++i) {
    double lo = -kInfinity, hi = kInfinity;
    for (int j = 0; j < n; ++j) {
      const int k = (j + 1) % n;
      const double ex = x[k] - x[j], ey = y[k] - y[j];
      const double a = sign * Cross(ex, ey, x[i] - x[j], y[i] - y[j]);
      const double b = sign * Cross(ex, ey, ux, uy);
      if (b > 0)
        lo = std::max(lo, -a / b);
      else if (b < 0)
        hi = std::min(hi, -a / b);
    }
    if (hi > lo) longest = std::max(longest, hi - lo);
  }
  return longest;
}

// The width of the convex polygon (x, y) along the unit direction (ux, uy):
// no chord along it is longer.
double Width(const double* x, const double* y, int n, double ux, double uy) {
  double lo = kInfinity, hi = -kInfinity;
  for (int i = 0; i < n; ++i) {
    const double t = x[i] * ux + y[i] * uy;
    lo = std::min(lo, t);
    hi = std::max(hi, t);
  }
  return hi - lo;
}

// Scratch of AddRoofShadow, kept between samples.
struct TRoofScratch {
  struct Pt {
    double x, y;
  };
  std::vector<double> px, py;
  std::vector<Pt> pts, hull;
  std::vector<double> hx, hy;
};

// The shadow of a level roof outline: its edges' shadows (the walls under
// them swept along the shadow direction) cover the outline swept along the
// shadow, a convex polygon, as soon as no cell fits in the part of the
// outline they leave (a short shadow of a deep building); that polygon has
// the same cells and is painted once instead of edge by edge (for a round
// tower one polygon instead of 36). False when the edges are to be painted
// one by one.
bool AddRoofShadow(const TRoofLoop& loop, double h, double dx, double dy, const TMeshGeometry& g,
                   TRoofScratch& sc, std::vector<TCellPolygon>& out) {
  using Pt = TRoofScratch::Pt;
  const int n = static_cast<int>(loop.corners.size());
  sc.px.resize(n);
  sc.py.resize(n);
  sc.pts.resize(2 * static_cast<std::size_t>(n));
  // The corners and their shadows, computed as the edge shadows compute them.
  const double dz = static_cast<double>(loop.corners[0].z) - h;
  for (int i = 0; i < n; ++i) {
    const double x = static_cast<double>(loop.corners[i].x), y = static_cast<double>(loop.corners[i].y);
    sc.px[i] = g.Column(x);
    sc.py[i] = g.Row(y);
    sc.pts[i] = {sc.px[i], sc.py[i]};
    sc.pts[n + i] = {g.Column(x + dz * dx), g.Row(y + dz * dy)};
  }
  const double sx = sc.pts[n].x - sc.px[0], sy = sc.pts[n].y - sc.py[0];
  const double length = std::hypot(sx, sy);
  if (!(length > 0) || !std::isfinite(length)) return false;
  // The longest chord along the shadow is at most the outline's width along
  // it; the exact chord is looked for only on small outlines.
  const double ux = sx / length, uy = sy / length;
  if (!(Width(sc.px.data(), sc.py.data(), n, ux, uy) - length < 0.5) &&
      !(n <= 16 && LongestChord(sc.px.data(), sc.py.data(), n, ux, uy) - length < 0.5))
    return false;

  // Convex hull of the corners and their shadows (monotone chain, collinear
  // points dropped).
  const int m = 2 * n;
  std::sort(sc.pts.begin(), sc.pts.end(), [](const Pt& a, const Pt& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  sc.hull.resize(static_cast<std::size_t>(m) + 1);
  Pt* hull = sc.hull.data();
  const Pt* pts = sc.pts.data();
  int k = 0;
  auto turn = [](const Pt& a, const Pt& b, const Pt& c) { return Cross(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y); };
  for (int i = 0; i < m; ++i) {
    while (k >= 2 && turn(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  for (int i = m - 2, lower = k + 1; i >= 0; --i) {
    while (k >= lower && turn(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  --k;  // the first point closes the chain
  if (k < 3) return false;
  sc.hx.resize(k);
  sc.hy.resize(k);
  for (int i = 0; i < k; ++i) {
    sc.hx[i] = hull[i].x;
    sc.hy[i] = hull[i].y;
  }
  out.emplace_back().Assign(sc.hx.data(), sc.hy.data(), k);
  return true;
}

// The shadow polygons of time t in the cell coordinates of g.
void SamplePolygons(const TCasters& casters, const TSunSettings& sun, double h, double t, const TMeshGeometry& g,
                    TRoofScratch& scratch, std::vector<TCellPolygon>& out) {
  double azimuth = 0, ratio = 1;
  GetTaiyouIti(sun, t, azimuth, ratio);
  const long double angle = ShadowAngle(sun, azimuth);
  const double dx = static_cast<double>(std::cos(angle)) * ratio;
  const double dy = static_cast<double>(std::sin(angle)) * ratio;
  for (const TLineEnt& e : casters.edges) AddEdgeShadow(e, h, dx, dy, g, out);
  for (const TRoofLoop& loop : casters.loops)
    if (!AddRoofShadow(loop, h, dx, dy, g, scratch, out))
      for (const TLineEnt& e : loop.edges) AddEdgeShadow(e, h, dx, dy, g, out);
}

// Extents of the building and its shadows from the first to the last time,
// one hour apart.
bool DayExtents(const TLineList& building, const TSunSettings& sun, double& xmin, double& ymin, double& xmax,
                double& ymax) {
  if (building.empty()) return false;
  const double h = sun.GB_takasa;
  xmin = xmax = static_cast<double>(building.front().st.x);
  ymin = ymax = static_cast<double>(building.front().st.y);
  auto widen = [&](const TAcadPoint& p) {
    xmin = std::min(xmin, static_cast<double>(p.x));
    ymin = std::min(ymin, static_cast<double>(p.y));
    xmax = std::max(xmax, static_cast<double>(p.x));
    ymax = std::max(ymax, static_cast<double>(p.y));
  };
  for (double t = sun.GB_kaisi; t <= sun.GB_owari; t += 1) {
    double azimuth = 0, ratio = 1;
    GetTaiyouIti(sun, t, azimuth, ratio);
    const long double angle = ShadowAngle(sun, azimuth);
    for (const TLineEnt& e : building) {
      widen(e.st);
      widen(e.ed);
      if (e.st.z > h) widen(ShadowOfPoint(e.st, angle, ratio, h));
      if (e.ed.z > h) widen(ShadowOfPoint(e.ed, angle, ratio, h));
    }
  }
  return true;
}

std::string Format1(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// The first checked duration, -2 when none is.
int FirstChecked(const TEqualTimeInputs& in) {
  for (int i = 0; i < kLevelCount; ++i)
    if (in.levels[i]) return i;
  return -2;
}

}  // namespace

std::string LevelText(int index) { return Format1("%.1fHr", LevelHours(index)); }
double LevelHours(int index) { return 1.5 + 0.5 * index; }
int LevelColor(int index) { return index % 5 + 2; }

std::string BorderMessage(const std::string& levelText, bool longerThanWindow) {
  return "等時間：" + levelText +
         (longerThanWindow ? " 継続不能のため、処理を中止します．(1) " : " 時刻範囲を超えているため、作成しません．(1) ");
}

std::string MeshSizeLabel(double m) {
  if (!(m > 0)) return "ﾒｯｼｭｻｲｽﾞ : 範囲なし";
  return Format1("ﾒｯｼｭｻｲｽﾞ : %.1f", m);
}

int TEqualTimeResult::LineCount() const {
  int n = 0;
  for (const TEqualTimeLevel& l : levels) n += static_cast<int>(l.lines.size());
  return n;
}

bool EdgeShadow(const TLineEnt& e, double h, double dirX, double dirY, TEdgeShadow& out) {
  const double za = static_cast<double>(e.st.z) - h;
  const double zb = static_cast<double>(e.ed.z) - h;
  if (!(za > 0) && !(zb > 0)) return false;
  double ax = static_cast<double>(e.st.x), ay = static_cast<double>(e.st.y);
  double bx = static_cast<double>(e.ed.x), by = static_cast<double>(e.ed.y);
  if (za > 0 && zb > 0) {
    out.n = 4;
    out.x[0] = ax, out.y[0] = ay;
    out.x[1] = bx, out.y[1] = by;
    out.x[2] = bx + zb * dirX, out.y[2] = by + zb * dirY;
    out.x[3] = ax + za * dirX, out.y[3] = ay + za * dirY;
    return true;
  }
  // One end at or below the plane: only the part above it casts a shadow,
  // from the point where the edge passes through the plane.
  double hx = ax, hy = ay, hz = za;  // the end above
  double lx = bx, ly = by, lz = zb;  // the end at or below
  if (!(za > 0)) {
    std::swap(hx, lx), std::swap(hy, ly), std::swap(hz, lz);
  }
  const double f = hz / (hz - lz);
  const double cx = hx + (lx - hx) * f, cy = hy + (ly - hy) * f;
  out.n = 3;
  out.x[0] = cx, out.y[0] = cy;
  out.x[1] = hx, out.y[1] = hy;
  out.x[2] = hx + hz * dirX, out.y[2] = hy + hz * dirY;
  return true;
}

TMeshRange GetToujiHani(const TLineList& AryLineEnt, const TSunSettings& sun, double hours, TMeshWorkspace& ws,
                        TProgress* progress, unsigned threads, bool wholeOutlines) {
  ws.ClearMesh();
  // An empty range unless some coarse cell reaches the duration.
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  if (!DayExtents(AryLineEnt, sun, xmin, ymin, xmax, ymax)) return kEmptyMeshRange;
  const double x0 = xmin - 0.025 * (xmax - xmin);
  const double y0 = ymin - 0.025 * (ymax - ymin);
  xmax += 0.0244 * (xmax - x0);
  ymax += 0.0244 * (ymax - y0);

  TMeshGeometry g;
  g.p = kCoarseCells;
  g.m = std::max(xmax - x0, ymax - y0) / kCoarseCells;
  g.x0 = x0;
  g.y0 = y0;
  if (!(g.m > 0) || !std::isfinite(g.m)) return kEmptyMeshRange;

  const int n = StepCount(sun, kCoarseStepMinutes);
  if (n - 1 > kMaxSamples) return kEmptyMeshRange;
  const double h = sun.GB_takasa;
  const TCasters casters = GatherCasters(EdgesAbove(AryLineEnt, h), h, wholeOutlines);
  TRoofScratch scratch;
  return CoarseRange(
      ws, g, n, Threshold(hours, kCoarseStepMinutes, sun),
      [&](int k, std::vector<TCellPolygon>& out) {
        SamplePolygons(casters, sun, h, sun.GB_kaisi + k * kCoarseStepMinutes / 60, g, scratch, out);
      },
      progress, true, threads, wholeOutlines);
}

std::optional<std::string> CheckListBox1Click(TMeshPreviewState& state, int hyoukaIndex,
                                              const TEqualTimeInputs& in, const TLineList& AryLineEnt,
                                              const TSunSettings& sun, TMeshWorkspace& ws, TProgress* progress) {
  const int first = FirstChecked(in);
  if (first == state.GB_toujiidx && hyoukaIndex == state.GB_hyoukaidx) return std::nullopt;
  state.GB_toujiidx = first;
  state.GB_hyoukaidx = hyoukaIndex;
  const double hours = first >= 0 ? LevelHours(first) : LevelHours(0);
  const TMeshRange range = GetToujiHani(AryLineEnt, sun, hours, ws, progress, in.threads, in.wholeOutlines);
  return MeshSizeLabel(range.MeshSize(in.meshCells));
}

TEqualTimeResult ComputeEqualTime(const TEqualTimeInputs& in, const TLineList& AryLineEnt,
                                  const TSunSettings& sun, TMeshWorkspace& ws, TProgress* progress,
                                  const TDiagramReport& report) {
  TEqualTimeResult result;
  result.h = sun.GB_takasa;
  auto status = [&](const std::string& text) {
    result.status = text;
    report.Status(text);
  };
  auto message = [&](const std::string& text, const std::string& caption) {
    result.messages.push_back({text, caption});
    report.Message(text, caption);
  };
  auto cancelled = [&] { return progress && progress->IsCancelled(); };

  if (AryLineEnt.empty()) {
    result.noBuilding = true;
    message(kToujiNoBuildingMessage, "");
    return result;
  }

  const double h = sun.GB_takasa;
  const double window = sun.GB_owari - sun.GB_kaisi;
  result.stepMinutes = in.stepSeconds / 60.0;
  double started = 0;
  bool traced = false;
  TCasters casters;
  TRoofScratch scratch;
  TEqualTimeLevel level;  // the level being traced

  TLevelDiagram d;
  // Range: where the shortest checked duration can occur.
  d.range = [&] {
    if (in.range) return *in.range;
    const int first = FirstChecked(in);
    const double shortest = in.rangeHours > 0 ? in.rangeHours : first >= 0 ? LevelHours(first) : LevelHours(0);
    return GetToujiHani(AryLineEnt, sun, shortest, ws, progress, in.threads, in.wholeOutlines);
  };
  d.meshCells = in.meshCells;
  d.stepMinutes = result.stepMinutes;
  d.threads = in.threads;
  d.mergeRuns = in.wholeOutlines;
  d.ready = [&](const TMeshGeometry& g, int n) {
    started = report.Now();
    if (!(g.m > 0) || !(result.stepMinutes > 0)) {
      message(kEmptyRangeMessage, "");
      return false;
    }
    if (n - 1 > kMaxSamples) {
      message(kTooManySamplesMessage, "");
      return false;
    }
    casters = GatherCasters(EdgesAbove(AryLineEnt, h), h, in.wholeOutlines);
    return true;
  };
  d.paint = [&](double t, const TMeshGeometry& g, std::vector<TCellPolygon>& out) {
    SamplePolygons(casters, sun, h, t, g, scratch, out);
  };
  d.sampled = [&](bool complete) {
    status("経過時間：" + ElapsedText(report.Now() - started));
    if (complete && progress) {
      progress->SetMaximum(kLevelCount);
      progress->SetPosition(0);
    }
  };
  // Levels, longest first.
  d.levels = kLevelCount;
  d.beginLevel = [&](int i) {
    const int index = kLevelCount - 1 - i;
    if (cancelled()) return kStopLevels;
    if (progress) progress->SetPosition(kLevelCount - index);
    if (!in.levels[index]) return kSkipLevel;
    level = TEqualTimeLevel{};
    level.index = index;
    level.text = LevelText(index);
    level.hours = LevelHours(index);
    level.color = LevelColor(index);
    level.threshold = Threshold(level.hours, result.stepMinutes, sun);
    status("等時間：" + level.text);
    if (progress) progress->ProcessMessages();
    return level.threshold;
  };
  d.line = [&](int, std::vector<TAcadPoint>& points) {
    if (in.smoothing) SmoothContour(points, in.smoothFactor);
    traced = true;
    if (cancelled() || points.size() < 2) return;
    TEqualTimeLine line;
    line.points = points;
    const int north = NorthmostPoint(points, sun.GB_kita);
    line.label = SetAcadPoint(points[north].x, points[north].y, h);
    level.lines.push_back(std::move(line));
  };
  d.endLevel = [&](int, TLevelEnd end) {
    level.end = end;
    if (end == TLevelEnd::Border) message(BorderMessage(level.text, level.hours > window), kBorderCaption);
    result.levels.push_back(std::move(level));
    if (end != TLevelEnd::Cancelled) status("経過時間：" + ElapsedText(report.Now() - started));
  };

  const TLevelRun run = RunLevels(d, sun, ws, progress, report);
  result.range = run.range;
  result.mesh = run.mesh;
  result.samples = run.samples;
  result.emptyRange = run.emptyRange;
  result.cancelled = run.cancelled;

  if (!result.emptyRange && !result.cancelled && traced) {
    status("所要時間 : " + ElapsedText(report.Now() - started));
    result.meshSize = MeshSizeLabel(result.mesh.m);
    report.MeshSize(result.meshSize);
    result.meshText = Format1("%.1f", result.mesh.m) + " mm/mesh";
  }
  return result;
}

}  // namespace shado::diagrams
