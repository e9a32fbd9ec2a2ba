/*
 * Computes how long each part of a wall stays in shadow over the day's sun window. Each building
 * edge is projected along the sun ray onto the wall plane as a quadrilateral in wall coordinates,
 * and that shape is rasterised into mesh cells for each time sample. GetKabeToujiHani sizes a
 * coarse mesh from the hourly images. ComputeKabeTouji then hands RunLevels a set of callbacks. It
 * turns each hour level's contour into labelled polylines clipped to the wall, using `level` as
 * state shared from beginLevel through line to endLevel.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "base/Angles.h"
#include "base/TimeText.h"
#include "diagrams/mesh/Sampling.h"
#include "diagrams/wall/Wall.h"

namespace shado::diagrams {

namespace {

// Indexed by level number w, so WallLevelColor needs 0 <= w < kWallLevelCount.
constexpr int kColors[kWallLevelCount] = {5, 3, 6, 4, 2, 5, 3, 6};

std::string Format1(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// The wall and its direction, for the images of the edges.
struct TWallFrame {
  TAcadPoint st, W1, W2;
  long double ux = 0, uy = 0;
  bool ok = false;
  explicit TWallFrame(const TLineEnt& k) : st(k.st) {
    const long double L = Distance2D(k.st, k.ed);
    // A zero-length wall has no direction; ok stays false and callers give up.
    if (!(L > 0)) return;
    ux = (k.ed.x - k.st.x) / L;
    uy = (k.ed.y - k.st.y) / L;
    W1 = SetAcadPoint(k.st.x - ux * 100 * L, k.st.y - uy * 100 * L, 0);
    W2 = SetAcadPoint(k.ed.x + ux * 100 * L, k.ed.y + uy * 100 * L, 0);
    ok = true;
  }
  // Signed distance of x along the wall from st, the horizontal wall coordinate.
  long double U(const TAcadPoint& x) const { return (x.x - st.x) * ux + (x.y - st.y) * uy; }
};

// The wall image (A, B, B0, A0 in wall coordinates) of an edge whose sun ray
// from one of its ends reaches the wall line before the ground.
bool EdgeImage(const TLineEnt& e, const TWallFrame& w, long double SA, double ratio, double u[4], double v[4]) {
  // An edge lying wholly at or below ground level casts no image.
  if (!(e.st.z > 0) && !(e.ed.z > 0)) return false;
  TAcadPoint G1 = PolarPoint(e.st, SA, e.st.z * ratio), G2 = PolarPoint(e.ed, SA, e.ed.z * ratio);
  G1.z = G2.z = 0;
  TAcadPoint X1, X2;
  if (!Intersect2D(G1, e.st, w.W1, w.W2, false, X1) || !Intersect2D(G2, e.ed, w.W1, w.W2, false, X2)) return false;
  // If neither end's ray from ground shadow to end crosses the wall line, the ray reaches the
  // ground first and the edge leaves no image.
  if (!OnSegment2D(X1, G1, e.st) && !OnSegment2D(X2, G2, e.ed)) return false;
  // Height where the ray meets the wall: the end's height less the horizontal run over ratio, e.g.
  // z 10, run 6, ratio 2 gives 7.
  const long double av = e.st.z - Distance2D(e.st, X1) / ratio;
  const long double bv = e.ed.z - Distance2D(e.ed, X2) / ratio;
  u[0] = static_cast<double>(w.U(X1)), v[0] = static_cast<double>(av);
  u[1] = static_cast<double>(w.U(X2)), v[1] = static_cast<double>(bv);
  // The two lower corners drop by the edge height below the upper ones.
  u[2] = u[1], v[2] = static_cast<double>(bv - e.ed.z);
  u[3] = u[0], v[3] = static_cast<double>(av - e.st.z);
  return true;
}

}  // namespace

// w 0 is the longest level, kWallLevelCount hours; each later w is one hour less.
std::string WallLevelText(int w) { return Format1("%.1fHr", kWallLevelCount - w); }
int WallLevelColor(int w) { return kColors[w]; }

bool TWallToujiResult::Drawn() const {
  for (const TWallLevel& l : levels)
    if (!l.lines.empty()) return true;
  return false;
}

void GetKabeHani(const TLineList& AryLineEnt, const TLineEnt& KabeEnt, const TSunSettings& sun, double& xmin,
                 double& ymin, double& xmax, double& ymax) {
  if (AryLineEnt.empty()) return;
  TLineList segments;
  // Samples whole hours from the start through the end of the window, inclusive; the caller's
  // starting values stay part of the box.
  for (double t = sun.GB_kaisi; t <= sun.GB_owari; t += 1) {
    KabeSegments(AryLineEnt, KabeEnt, sun, t, true, segments);
    for (const TLineEnt& s : segments) {
      for (const TAcadPoint* p : {&s.st, &s.ed}) {
        xmin = std::min(xmin, static_cast<double>(p->x));
        ymin = std::min(ymin, static_cast<double>(p->y));
        xmax = std::max(xmax, static_cast<double>(p->x));
        ymax = std::max(ymax, static_cast<double>(p->y));
      }
    }
  }
}

bool DrawKabeBitmap(const TLineList& AryLineEnt, const TLineEnt& KabeEnt, const TSunSettings& sun, double t,
                    const TMeshGeometry& g, std::vector<TCellPolygon>& out) {
  if (AryLineEnt.empty() || !(g.m > 0)) return false;
  const TWallFrame w(KabeEnt);
  if (!w.ok) return false;
  double azimuth = 0, ratio = 1;
  GetTaiyouIti(sun, t, azimuth, ratio);
  // A non-positive ratio means no usable sun position at t, so nothing is drawn.
  if (!(ratio > 0)) return false;
  const long double SA = ShadowAngle(sun, azimuth);
  bool any = false;
  double u[4], v[4];
  for (const TLineEnt& e : AryLineEnt) {
    if (!EdgeImage(e, w, SA, ratio, u, v)) continue;
    TCellPolygon poly;
    poly.n = 4;
    for (int i = 0; i < 4; ++i) {
      poly.X[i] = g.Column(u[i]);
      poly.Y[i] = g.Row(v[i]);
    }
    out.push_back(poly);
    any = true;
  }
  return any;
}

TMeshRange GetKabeToujiHani(const TLineList& AryLineEnt, const TLineEnt& KabeEnt, const TSunSettings& sun,
                            TMeshWorkspace& ws, TProgress* progress, unsigned threads) {
  ws.ClearMesh();
  if (AryLineEnt.empty()) return kEmptyMeshRange;
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  GetKabeHani(AryLineEnt, KabeEnt, sun, xmin, ymin, xmax, ymax);
  const double dx = xmax - xmin, dy = ymax - ymin;
  // Pads 2.5% on each side, e.g. x from 0 to 100 becomes -2.5 to 102.5.
  xmin -= 0.025 * dx, xmax += 0.025 * dx;
  ymin -= 0.025 * dy, ymax += 0.025 * dy;
  TMeshGeometry g;
  g.p = kCoarseCells;
  // Square cells sized from the larger padded side, so kCoarseCells columns span the wider extent.
  g.m = std::max(xmax - xmin, ymax - ymin) / kCoarseCells;
  g.x0 = xmin;
  g.y0 = ymin;
  if (!(g.m > 0) || !std::isfinite(g.m)) return kEmptyMeshRange;
  const int n = StepCount(sun, kCoarseStepMinutes);
  if (n - 1 > kMaxSamples || n < 2) return kEmptyMeshRange;
  // Number of coarse steps that make up one hour.
  const int threshold = static_cast<int>(60 / kCoarseStepMinutes);  // one hour
  return CoarseRange(
      ws, g, n, threshold,
      [&](int k, std::vector<TCellPolygon>& out) {
        // Converts sample k to hours after GB_kaisi.
        DrawKabeBitmap(AryLineEnt, KabeEnt, sun, sun.GB_kaisi + k * kCoarseStepMinutes / 60, g, out);
      },
      progress, false, threads);
}

TWallToujiResult ComputeKabeTouji(const TWallInputs& in, const TLineList& AryLineEnt, const TLineEnt& KabeEnt,
                                  const TSunSettings& sun, TMeshWorkspace& ws, TProgress* progress,
                                  const TDiagramReport& report) {
  TWallToujiResult result;
  auto cancelled = [&] { return progress && progress->IsCancelled(); };
  const double started = report.Now();
  const double L = WallLength(KabeEnt), B = WallHeight(KabeEnt);
  const double window = sun.GB_owari - sun.GB_kaisi;
  const double stepMinutes = in.stepSeconds / 60.0;
  TWallLevel level;  // the level being traced

  TLevelDiagram d;
  d.range = [&] { return GetKabeToujiHani(AryLineEnt, KabeEnt, sun, ws, progress, in.threads); };
  d.meshCells = in.meshCells;
  d.stepMinutes = stepMinutes;
  d.threads = in.threads;
  d.ready = [&](const TMeshGeometry& g, int n) {
    report.MeshSize(Format1("ﾒｯｼｭｻｲｽﾞ :%.1f", g.m));
    report.Status("");
    if (!(g.m > 0) || n - 1 > kMaxSamples) {
      report.Message(kKabeToujiFailedMessage, kKabeToujiCaption);
      return false;
    }
    return true;
  };
  d.paint = [&](double t, const TMeshGeometry& g, std::vector<TCellPolygon>& out) {
    DrawKabeBitmap(AryLineEnt, KabeEnt, sun, t, g, out);
  };
  bool sampledAll = false;
  d.sampled = [&](bool complete) { sampledAll = complete; };
  // Levels, longest first.
  d.levels = kWallLevelCount;
  // Resets the shared level, reports it and returns its sample threshold, or kStopLevels once
  // cancelled.
  d.beginLevel = [&](int w) {
    level = TWallLevel{};
    level.hours = kWallLevelCount - w;
    level.text = WallLevelText(w);
    level.color = WallLevelColor(w);
    report.Status("時間：" + std::to_string(kWallLevelCount - w) + ".0Hr");
    if (progress) progress->ProcessMessages();
    if (cancelled()) return kStopLevels;
    level.threshold = SampleThreshold(level.hours, stepMinutes, window, in.lowerFullWindow);
    return level.threshold;
  };
  d.line = [&](int, std::vector<TAcadPoint>& points) {
    if (cancelled()) return;
    SmoothContour(points, in.smoothFactor);
    if (points.size() < 2) return;
    TLineList ring;
    // The modulo joins the last point back to the first, closing the ring.
    for (std::size_t i = 0; i < points.size(); ++i)
      ring.push_back(TLineEnt{0, points[i], points[(i + 1) % points.size()]});
    TWallLevelLine line;
    line.polylines = ClipToWall(ring, L, B);
    if (line.polylines.empty()) return;
    for (std::size_t k = 0; k < line.polylines.size(); ++k) {
      const TWallPolyline& pl = line.polylines[k];
      // The first piece is labelled at its last vertex; every other piece is labelled at its first
      // vertex, along the direction toward its neighbour.
      const TAcadPoint& anchor = k == 0 ? pl[pl.size() - 1] : pl[0];
      const TAcadPoint& other = k == 0 ? pl[pl.size() - 2] : pl[1];
      const long double angle = Angle2D(anchor, other);
      line.labels.push_back(
          {level.text, PolarPoint(anchor, angle + base::kPiL / 4, 0.2L * in.textHeight), static_cast<double>(angle)});
    }
    level.lines.push_back(std::move(line));
  };
  d.endLevel = [&](int, TLevelEnd end) {
    level.end = end;
    // Moves the finished level into the result, so beginLevel must reset it before reuse.
    result.levels.push_back(std::move(level));
  };

  const TLevelRun run = RunLevels(d, sun, ws, progress, report);
  result.range = run.range;
  result.mesh = run.mesh;
  result.samples = run.samples;
  result.emptyRange = run.emptyRange;
  result.cancelled = run.cancelled;
  // Elapsed time and final mesh size are reported only when sampling finished.
  if (!sampledAll) return result;  // an empty range, or stopped while sampling
  report.Status("所要時間 : " + ElapsedText(report.Now() - started));
  report.MeshSize(Format1("ﾒｯｼｭｻｲｽﾞ : %.1f", result.mesh.m));
  return result;
}

}  // namespace shado::diagrams
