/*
 * Runs an equal-time drawing in a fixed order. It first gets the drawing's range, then lays a mesh
 * of p cells per side over it. It counts the shadows of samples 1 .. n - 1 in the workspace grid,
 * then traces each level's outlines from that same grid. CoarseRange is a pass a drawing can use
 * to find its range: it counts on the coarse grid and returns the widened box of the cells that
 * reach a threshold.
 */
#include "diagrams/mesh/LevelDriver.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/TimeText.h"
#include "diagrams/mesh/Sampling.h"

namespace shado::diagrams {

// A negative span, as in kEmptyMeshRange, or a p of 0, which makes the division infinite, yields
// 0.
double TMeshRange::MeshSize(int p) const {
  const double m = std::max(tymax - tymin, txmax - txmin) / p;
  return std::isfinite(m) && m > 0 ? m : 0;
}

TMeshRange CoarseRange(TMeshWorkspace& ws, const TMeshGeometry& g, int n, int threshold,
                       const TSamplePolygons& polygonsOf, TProgress* progress, bool showProgress,
                       unsigned threads, bool mergeRuns) {
  if (progress && showProgress) {
    progress->SetMaximum(n);
    progress->SetPosition(0);
  }
  TSampleRun run;
  run.p = g.p;
  run.first = 1;
  run.last = n - 1;
  run.threads = threads;
  run.mergeRuns = mergeRuns;
  // Not stopped half way: only the bar and the events go through.
  struct PumpOnly : TProgress {
    TProgress* outer;
    bool bar;
    PumpOnly(TProgress* o, bool b) : outer(o), bar(b) {}
    void SetPosition(int position) override {
      if (outer && bar) outer->SetPosition(position);
    }
    void ProcessMessages() override {
      if (outer) outer->ProcessMessages();
    }
  } pumpOnly(progress, showProgress);
  AccumulateShadows(ws, run, polygonsOf, &pumpOnly);

  // The start values lie outside the grid, so maxCol stays -1 when no cell reaches the threshold.
  int minCol = g.p, maxCol = -1, minRow = g.p, maxRow = -1;
  for (int r = 0; r < g.p; ++r) {
    for (int c = 0; c < g.p; ++c) {
      if (ws.Count(c, r) < threshold) continue;
      minCol = std::min(minCol, c), maxCol = std::max(maxCol, c);
      minRow = std::min(minRow, r), maxRow = std::max(maxRow, r);
    }
  }
  if (progress && showProgress) progress->SetPosition(0);
  if (maxCol < 0) return kEmptyMeshRange;
  TMeshRange out;
  out.txmin = g.x0 + (minCol - 10) * g.m;
  out.txmax = g.x0 + (maxCol + 10) * g.m;
  // Rows grow south, so the last row gives the lowest y: with maxRow 100, tymin is y0 + 369 m.
  out.tymin = g.y0 + (kCoarseCells - maxRow - 11) * g.m;
  out.tymax = g.y0 + (kCoarseCells - minRow + 9) * g.m;
  return out;
}

TLevelRun RunLevels(const TLevelDiagram& d, const TSunSettings& sun, TMeshWorkspace& ws, TProgress* progress,
                    const TDiagramReport& report) {
  TLevelRun run;
  // Range and mesh.
  run.range = d.range();
  TMeshGeometry& g = run.mesh;
  // The cell count is rounded down to a multiple of 8, then clamped: 1605 gives 1600, and 5 gives
  // 8.
  g.p = std::clamp(d.meshCells / 8 * 8, 8, kMeshMax);
  g.m = run.range.MeshSize(g.p);
  g.x0 = run.range.txmin;
  g.y0 = run.range.tymin;
  const int n = d.stepMinutes > 0 ? StepCount(sun, d.stepMinutes) : 0;
  if (!d.ready(g, n)) {
    run.emptyRange = true;
    return run;
  }

  // Sampling.
  auto timeOf = [&](int k) { return sun.GB_kaisi + k * d.stepMinutes / 60; };
  if (progress) {
    progress->SetMaximum(n);
    progress->SetPosition(0);
  }
  TSampleRun samples;
  samples.p = g.p;
  samples.first = 1;
  samples.last = n - 1;
  samples.threads = d.threads;
  samples.mergeRuns = d.mergeRuns;
  // Sample k lies k steps after GB_kaisi, in hours: with a step of 0.5 and k 30, a quarter hour
  // later.
  samples.onSample = [&](int k) { report.Status("時刻：" + TimeToHM(timeOf(k))); };
  const bool complete = AccumulateShadows(
      ws, samples, [&](int k, std::vector<TCellPolygon>& out) { d.paint(timeOf(k), g, out); }, progress);
  // This counts the samples 1 .. n - 1 that were asked for, and it is set even when the sampling
  // was cancelled.
  run.samples = std::max(0, n - 1);
  if (progress) progress->SetPosition(0);
  if (d.sampled) d.sampled(complete);
  if (!complete) {
    run.cancelled = true;
    return run;
  }

  // Levels.
  for (int i = 0; i < d.levels; ++i) {
    const int threshold = d.beginLevel(i);
    // A stop ends the run before this level is traced, so endLevel is not called for it.
    if (threshold == kStopLevels) {
      run.cancelled = true;
      break;
    }
    if (threshold == kSkipLevel) continue;
    const TLevelEnd end = TraceLevel(
        ws, g, threshold, [&](std::vector<TAcadPoint>& points) { d.line(i, points); }, progress);
    if (d.endLevel) d.endLevel(i, end);
    if (end == TLevelEnd::Cancelled) {
      run.cancelled = true;
      break;
    }
  }
  if (progress) progress->SetPosition(0);
  return run;
}

}  // namespace shado::diagrams
