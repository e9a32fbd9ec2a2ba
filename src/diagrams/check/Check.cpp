/*
 * Checks a building's shadow against the shadow regulation limits beyond the 5 m and 10 m lines
 * around a site. PrepareKiseiRule validates the inputs, traces the site and moves its sides by the
 * relaxations into a deemed site, and fixes the sun and the sample thresholds. KiseiMesh picks a
 * cell-aligned lattice. CheckKiseiOn counts shaded samples per cell on a raster, recounts the
 * doubtful cells exactly at their centres, judges every candidate cell against both limits and
 * traces the violating cells into regions. KiseiVerdictText turns the result into the command-line
 * line, and KiseiLines gives the boundary lines and the equal-time lines at the limit levels.
 */
#include "diagrams/check/Check.h"

#include "diagrams/legend/Legend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "diagrams/boundary/Boundary.h"
#include "diagrams/equaltime/EqualTime.h"
#include "diagrams/mesh/Contours.h"
#include "diagrams/mesh/Sampling.h"
#include "diagrams/points/Points.h"

namespace shado::diagrams {

namespace {

// Cells of the band around a line or a level edge decided by the exact time.
constexpr int kExactBand = 2;
// Samples below the longest raster count beyond a line that are taken exactly.
constexpr int kTopBand = 3;

struct P2 {
  double x, y;
};

// The deemed site: each side's line moved outward by its relaxation, the
// corners where neighbouring moved lines cross.
std::vector<P2> DeemedSite(const TLineList& outline, const std::vector<double>& moveOf) {
  // Each moved side is offset along (dy, -dx)/len, the right of st→ed, which is outward for a
  // counter-clockwise outline. Corner i is where side j's moved line meets side i's. Example: a
  // square (0,0) (10,0) (10,10) (0,10), with side 0 moved by 2 and side 1 not moved. Then at
  // vertex 1, d1 = (10,0), d2 = (0,10), den = 100, t = 1, and the corner is (10,-2).
  const std::size_t n = outline.size();
  std::vector<P2> a(n), b(n);  // moved sides
  for (std::size_t i = 0; i < n; ++i) {
    const double sx = static_cast<double>(outline[i].st.x), sy = static_cast<double>(outline[i].st.y);
    const double ex = static_cast<double>(outline[i].ed.x), ey = static_cast<double>(outline[i].ed.y);
    const double len = std::hypot(ex - sx, ey - sy);
    const double nx = len > 0 ? (ey - sy) / len : 0, ny = len > 0 ? -(ex - sx) / len : 0;  // outward (right of a CCW side)
    a[i] = {sx + nx * moveOf[i], sy + ny * moveOf[i]};
    b[i] = {ex + nx * moveOf[i], ey + ny * moveOf[i]};
  }
  std::vector<P2> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + n - 1) % n;  // the side ending at vertex i
    const double d1x = b[j].x - a[j].x, d1y = b[j].y - a[j].y;
    const double d2x = b[i].x - a[i].x, d2y = b[i].y - a[i].y;
    const double den = d1x * d2y - d1y * d2x;
    const double scale = std::hypot(d1x, d1y) * std::hypot(d2x, d2y);
    // The parallel test is relative to the lengths of both sides. A zero-length side, or one with
    // a NaN length, has a scale that is not above 0 and also takes this branch.
    if (std::fabs(den) <= 1e-12 * scale || !(scale > 0)) {
      out[i] = a[i];  // parallel neighbours: the side's own moved start
      continue;
    }
    const double t = ((a[i].x - a[j].x) * d2y - (a[i].y - a[j].y) * d2x) / den;
    out[i] = {a[j].x + t * d1x, a[j].y + t * d1y};
  }
  return out;
}

// Distance from a point to the filled polygon (0 inside).
double DistanceToSite(const std::vector<P2>& poly, double x, double y) {
  const std::size_t n = poly.size();
  bool inside = false;
  double best = std::numeric_limits<double>::infinity();  // squared
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const P2& p = poly[i];
    const P2& q = poly[j];
    if ((p.y > y) != (q.y > y) && x < (q.x - p.x) * (y - p.y) / (q.y - p.y) + p.x) inside = !inside;
    const double dx = q.x - p.x, dy = q.y - p.y;
    const double l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((x - p.x) * dx + (y - p.y) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = x - (p.x + t * dx), ey = y - (p.y + t * dy);
    best = std::min(best, ex * ex + ey * ey);
  }
  return inside ? 0 : std::sqrt(best);
}

std::string HoursText(double hours) {
  // Rounding to whole minutes first makes 1.999 h come out as 120 minutes, "2:00", and not "1:60".
  const long minutes = std::lround(hours * 60);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld", minutes / 60, minutes % 60);
  return buf;
}

std::string Format(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

}  // namespace

// An index out of range gives "". %g drops trailing zeros: hours of 5 and 2.5 give "5h/2.5h".
std::string KiseiPairText(int index) {
  if (index < 0 || index >= static_cast<int>(kKiseiPairs.size())) return "";
  const TKiseiPair& p = kKiseiPairs[static_cast<std::size_t>(index)];
  return Format("%gh/", p.nearHours) + Format("%gh", p.farHours) + (p.cold ? " (寒冷地)" : "");
}

double RelaxDistance(double width) {
  // A width that is not above 0, NaN included, moves nothing. Up to kKiseiRelaxWide the side moves
  // half the width; beyond it, the width less kKiseiNear.
  if (!(width > 0)) return 0;
  return width > kKiseiRelaxWide ? width - kKiseiNear : width / 2;
}

std::string KiseiInputProblem(const TKiseiInputs& in) {
  // The checks run in this order and the first one that fails gives the message, while "" means
  // all passed. The !(x > 0) forms reject NaN too. The window must satisfy 8 ≤ first < last ≤ 16,
  // and the near limit must fit in it, so with 8–16 it may be at most 8 h.
  if (!(in.nearHours > 0) || !(in.farHours > 0)) return "the limits must be above 0 hours";
  if (in.farHours > in.nearHours) return "the limit beyond 10 m must not exceed the one beyond 5 m";
  if (!(in.first >= 8 && in.last <= 16 && in.first < in.last)) return "the window must lie within 8 to 16 h";
  if (in.nearHours > in.last - in.first) return "the limits must not exceed the window";
  if (in.stepSeconds <= 0) return "the step must be above 0 seconds";
  if (!(in.planeHeight >= 0)) return "the plane height must not be negative";
  for (const TKiseiRelax& r : in.relax)
    if (!(r.width >= 0)) return "a relaxation width must not be negative";
  return "";
}

// Gives -1 for an empty outline. On equal distances the earlier side is kept, because the
// comparison is strict.
int NearestSide(const TLineList& outline, const TAcadPoint& p) {
  int best = -1;
  double bestD = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const std::vector<P2> seg = {{static_cast<double>(outline[i].st.x), static_cast<double>(outline[i].st.y)},
                                 {static_cast<double>(outline[i].ed.x), static_cast<double>(outline[i].ed.y)}};
    // Distance to the segment (a two-vertex "polygon" has no inside).
    const double x = static_cast<double>(p.x), y = static_cast<double>(p.y);
    const double dx = seg[1].x - seg[0].x, dy = seg[1].y - seg[0].y;
    const double l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((x - seg[0].x) * dx + (y - seg[0].y) * dy) / l2, 0.0, 1.0) : 0;
    const double d = std::hypot(x - (seg[0].x + t * dx), y - (seg[0].y + t * dy));
    if (d < bestD) {
      bestD = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

double TKiseiRule::Distance(double x, double y) const {
  std::vector<P2> poly;
  poly.reserve(deemed.size());
  for (const TAcadPoint& q : deemed) poly.push_back({static_cast<double>(q.x), static_cast<double>(q.y)});
  return DistanceToSite(poly, x, y);
}

// Returns "" on success. The rule is reset only after the inputs pass, so a failed trace or a bad
// side number leaves it partly filled. When two relaxations name the same side, the later one
// wins. southWest takes the smallest x and y of the side starts, which need not be a vertex.
std::string PrepareKiseiRule(const TKiseiInputs& in, const TLineList& site, const TSunSettings& sunIn,
                             TOutlineWorkspace& ows, TKiseiRule& rule) {
  if (const std::string problem = KiseiInputProblem(in); !problem.empty()) return problem;
  rule = TKiseiRule{};
  rule.in = in;
  const TKyoukaiResult traced = MakeKyoukaisen(site, ows);
  if (traced.outline.size() < 3) return "the site outline could not be traced";
  rule.outline = traced.outline;
  const std::size_t sides = rule.outline.size();
  std::vector<double> moveOf(sides, 0);
  for (const TKiseiRelax& relax : in.relax) {
    if (relax.side < 0 || static_cast<std::size_t>(relax.side) >= sides)
      return "side " + std::to_string(relax.side) + " is not a side of the site (0 to " + std::to_string(sides - 1) +
             ")";
    moveOf[static_cast<std::size_t>(relax.side)] = RelaxDistance(relax.width);
  }
  for (const P2& p : DeemedSite(rule.outline, moveOf)) rule.deemed.push_back(SetAcadPoint(p.x, p.y, 0));
  double xmin = std::numeric_limits<double>::infinity(), ymin = xmin;
  for (const TLineEnt& s : rule.outline) {
    xmin = std::min(xmin, static_cast<double>(s.st.x));
    ymin = std::min(ymin, static_cast<double>(s.st.y));
  }
  rule.southWest = SetAcadPoint(xmin, ymin, 0);

  // The sun of the rule: the winter solstice over the window, on the plane.
  TSunSettings& sun = rule.sun;
  sun = sunIn;
  sun.GB_kaisi = in.first;
  sun.GB_owari = in.last;
  sun.GB_takasa = in.planeHeight;
  sun.GB_kisetu = 0;
  sun.GB_hiduke = kDaySeason;      // the rule's day and clock, whatever the window shows
  sun.GB_jikokukei = kClockSolar;
  SetSeason(sun, 0);
  // Sin and cos are taken from Sekii after SetSeason has run, so their order matters.
  sun.SinSekii = std::sin(sun.Sekii);
  sun.CosSekii = std::cos(sun.Sekii);
  rule.stepMinutes = in.stepSeconds / 60.0;
  rule.steps = StepCount(sun, rule.stepMinutes);
  const double window = in.last - in.first;
  rule.nearThreshold = SampleThreshold(in.nearHours, rule.stepMinutes, window);
  rule.farThreshold = SampleThreshold(in.farHours, rule.stepMinutes, window);
  return "";
}

// p is meshCells rounded down to a multiple of 8 and kept within [8, kMeshMax]; 100 gives 96.
TMeshGeometry KiseiLattice(const TMeshRange& range, int meshCells) {
  TMeshGeometry g;
  g.p = std::clamp(meshCells / 8 * 8, 8, kMeshMax);
  const double span = std::max(range.txmax - range.txmin, range.tymax - range.tymin);
  // For a zero, negative or non-finite span the geometry is returned before m and the origin are
  // set.
  if (!(span > 0) || !std::isfinite(span)) return g;
  // One cell more than the span needs, for the corner moved down onto the lattice.
  const double raw = span / (g.p - 1);
  // raw is rounded up to a multiple of 2^(ilogb(raw) - 3): 37 has ilogb 5, so the unit is 4 and m
  // = 40. The origin is then floored to a multiple of m.
  const double unit = std::ldexp(1.0, std::ilogb(raw) - 3);
  g.m = std::ceil(raw / unit) * unit;
  g.x0 = std::floor(range.txmin / g.m) * g.m;
  g.y0 = std::floor(range.tymin / g.m) * g.m;
  return g;
}

TMeshGeometry KiseiMesh(const TKiseiRule& rule, const TLineList& AryLineEnt, TMeshWorkspace& ws, TProgress* progress) {
  const TMeshRange range =
      GetToujiHani(AryLineEnt, rule.sun, rule.in.farHours, ws, progress, rule.in.threads, true);
  return KiseiLattice(range, rule.in.meshCells);
}

// Rule and input problems are reported before a missing building, and only then is the lattice
// computed.
TKiseiResult CheckKisei(const TKiseiInputs& in, const TLineList& AryLineEnt, const TLineList& site,
                        const TSunSettings& sunIn, TMeshWorkspace& ws, TOutlineWorkspace& ows, TProgress* progress) {
  TKiseiResult r;
  TKiseiRule rule;
  if (const std::string problem = PrepareKiseiRule(in, site, sunIn, ows, rule); !problem.empty()) {
    r.error = problem;
    return r;
  }
  if (AryLineEnt.empty()) {
    r.error = "no building";
    return r;
  }
  return CheckKiseiOn(rule, AryLineEnt, KiseiMesh(rule, AryLineEnt, ws, progress), ws, progress);
}

// mayFail is cleared first, so it is empty on every early return.
TKiseiResult CheckKiseiOn(const TKiseiRule& rule, const TLineList& AryLineEnt, const TMeshGeometry& lattice,
                          TMeshWorkspace& ws, TProgress* progress, bool regions, std::vector<TKiseiCell>* mayFail) {
  TKiseiResult r;
  const TKiseiInputs& in = rule.in;
  const TSunSettings& sun = rule.sun;
  if (mayFail) mayFail->clear();
  if (AryLineEnt.empty()) {
    r.error = "no building";
    return r;
  }
  r.outline = rule.outline;
  r.sun = rule.sun;
  r.deemed = rule.deemed;
  r.southWest = rule.southWest;
  std::vector<P2> deemed;
  for (const TAcadPoint& q : rule.deemed) deemed.push_back({static_cast<double>(q.x), static_cast<double>(q.y)});
  r.stepMinutes = rule.stepMinutes;
  r.nearThreshold = rule.nearThreshold;
  r.farThreshold = rule.farThreshold;
  // A lattice without a positive cell size still yields a computed result and a verdict, but no
  // cells are judged.
  if (!(lattice.m > 0)) {
    // No ground is shaded as long as the far limit anywhere: nothing to fail.
    r.computed = true;
    r.mesh = lattice;
    r.mesh.m = 0;
    r.verdict = KiseiVerdictText(in, r);
    return r;
  }

  // The counter grid over the mesh.
  TEqualTimeInputs et;
  et.levels.fill(false);
  et.stepSeconds = in.stepSeconds;
  et.meshCells = lattice.p;
  et.threads = in.threads;
  et.rangeHours = in.farHours;
  // The range is the square of p cells from the lattice origin.
  et.range = TMeshRange{lattice.x0, lattice.y0, lattice.x0 + lattice.p * lattice.m, lattice.y0 + lattice.p * lattice.m};
  const TEqualTimeResult sampled = ComputeEqualTime(et, AryLineEnt, sun, ws, progress);
  r.mesh = sampled.mesh;
  r.samples = sampled.samples;
  if (sampled.cancelled) {
    r.error = "cancelled";
    return r;
  }
  if (sampled.noBuilding) {
    r.error = "no building";
    return r;
  }
  r.computed = true;
  if (sampled.emptyRange) {
    r.mesh.m = 0;
    r.verdict = KiseiVerdictText(in, r);
    return r;
  }

  const TMeshGeometry& g = r.mesh;
  const int p = g.p;
  auto centreX = [&](int c) { return g.x0 + c * g.m; };
  // Rows count from the top: with p = 8, m = 40 and y0 = 0, row 0 lies at y = 320 and row 7 at y =
  // 40.
  auto centreY = [&](int row) { return g.y0 + (p - row) * g.m; };
  const double band = kExactBand * g.m;

  // Candidates: cells reaching the far level beyond (or near) the 5 m line.
  struct Cand {
    int c, row;
    double dist;
    int count;
    bool exact;
  };
  std::vector<Cand> cands;
  const int tFar = r.farThreshold, tNear = r.nearThreshold;
  // The lowest raster count within the band around a cell.
  auto minAround = [&](int c, int row) {
    int lo = std::numeric_limits<int>::max();
    for (int dr = -kExactBand; dr <= kExactBand; ++dr)
      for (int dc = -kExactBand; dc <= kExactBand; ++dc) {
        const int cc = c + dc, rr = row + dr;
        lo = std::min(lo, cc < 0 || rr < 0 || cc >= p || rr >= p ? 0 : static_cast<int>(ws.Count(cc, rr)));
      }
    return lo;
  };
  // The longest raster counts beyond each line of the cells not taken (an
  // upper bound of their time).
  int otherNear = 0, otherFar = 0;
  for (int row = 0; row < p; ++row) {
    for (int c = 0; c < p; ++c) {
      const int count = ws.Count(c, row);
      // Below the far level and no longer than the longest seen beyond the lines: nothing to learn.
      if (count == 0 || (count < tFar && count <= otherNear && count <= otherFar)) continue;
      const double dist = DistanceToSite(deemed, centreX(c), centreY(row));
      // Cells deeper inside than the band before the 5 m line are never judged.
      if (dist <= kKiseiNear - band) continue;
      const bool nearLevel = count >= tNear;
      // The near level counts at any distance past that band; the far level only past the band
      // before the 10 m line.
      const bool farLevel = count >= tFar && dist > kKiseiFar - band;
      if (!nearLevel && !farLevel) {
        // Cells that reach neither level only raise the running upper bounds, and only when they
        // lie beyond the line itself.
        if (dist > kKiseiNear) otherNear = std::max(otherNear, count);
        if (dist > kKiseiFar) otherFar = std::max(otherFar, count);
        continue;
      }
      const int lo = minAround(c, row);
      const bool nearLine = std::fabs(dist - kKiseiNear) <= band || std::fabs(dist - kKiseiFar) <= band;
      // A lower count somewhere in the block means a level edge passes within the band.
      const bool nearEdge = (nearLevel && lo < tNear) || lo < tFar;
      // A cell whose raster count is one sample from a limit decides within a step.
      const bool nearCount = (nearLevel && count - tNear <= 1) || (farLevel && count - tFar <= 1);
      cands.push_back({c, row, dist, count, nearLine || nearEdge || nearCount});
    }
  }

  // These come from the raster counts, before any exact recount. A cell beyond the 10 m line must
  // reach the far threshold, while one between the lines must reach the near threshold.
  if (mayFail)
    for (const Cand& cd : cands) {
      const int need = cd.dist > kKiseiFar ? tFar : tNear;
      if (cd.dist > kKiseiNear && cd.count >= need) mayFail->push_back({centreX(cd.c), centreY(cd.row), cd.dist, need});
    }

  // The cells with the longest raster counts beyond each line are taken
  // exactly too, so that the longest time found is the exact one.
  {
    // These start at -1 and are compared only for candidates beyond the line, so with none there
    // no cell is marked. With a top count of 130, counts 127 to 130 are marked.
    int topNear = -1, topFar = -1;
    for (const Cand& cd : cands) {
      if (cd.dist > kKiseiNear) topNear = std::max(topNear, cd.count);
      if (cd.dist > kKiseiFar) topFar = std::max(topFar, cd.count);
    }
    for (Cand& cd : cands)
      if ((cd.dist > kKiseiNear && cd.count >= topNear - kTopBand) || (cd.dist > kKiseiFar && cd.count >= topFar - kTopBand))
        cd.exact = true;
  }

  // The exact shadow time of the doubtful cells' centres, sample by sample.
  std::vector<std::pair<double, double>> pts;
  std::vector<std::size_t> exactOf;
  for (std::size_t i = 0; i < cands.size(); ++i)
    if (cands[i].exact) {
      pts.emplace_back(centreX(cands[i].c), centreY(cands[i].row));
      exactOf.push_back(i);
    }
  r.exactCells = static_cast<int>(pts.size());
  if (!pts.empty()) {
    std::vector<int> counts;
    const int n = rule.steps;
    if (progress) {
      progress->SetMaximum(n);
      progress->SetPosition(0);
    }
    // Samples 1 through n - 1 are counted at the exact centres. A false return means the run was
    // cancelled, and the result is marked as not computed.
    if (!CountShadedSamples(
            pts, AryLineEnt, sun, in.planeHeight, 1, n - 1, [&](int k) { return rule.SampleTime(k); }, in.threads,
            progress, true, counts)) {
      r.computed = false;
      r.error = "cancelled";
      return r;
    }
    if (progress) progress->SetPosition(0);
    // exactOf maps each position in counts back to its candidate, so the exact counts replace the
    // raster ones.
    for (std::size_t i = 0; i < exactOf.size(); ++i) cands[exactOf[i]].count = counts[i];
  }
  // The longest shadow beyond each line: exact where known, the raster's bound elsewhere.
  int maxNear = otherNear, maxFar = otherFar;
  for (const Cand& cd : cands) {
    if (cd.dist > kKiseiNear) maxNear = std::max(maxNear, cd.count);
    if (cd.dist > kKiseiFar) maxFar = std::max(maxFar, cd.count);
  }
  // Samples times step minutes over 60: 150 samples at 2 minutes are 5 h.
  r.maxNearHours = maxNear * r.stepMinutes / 60;
  r.maxFarHours = maxFar * r.stepMinutes / 60;

  // The verdict cell by cell.
  std::vector<char> bad;  // violating cells, row-major p x p
  double overshoot = 0;
  int maxExcess = -1;  // samples above its threshold of the worst cell
  bool closeToLine = false;  // a cell at a level lies within a cell of its line
  for (const Cand& cd : cands) {
    bool fails = false;
    // A cell at the level marks closeToLine when it lies within one cell of the line on either
    // side, but it fails only when it lies beyond the line. The >= lets a later cell with equal
    // overshoot take the point. A cell failing both limits is counted in nearCells and in
    // farCells, but only once in violatingCells.
    auto judge = [&](int threshold, double hours, double line) {
      if (cd.count < threshold) return;
      if (std::fabs(cd.dist - line) < g.m) closeToLine = true;
      if (!(cd.dist > line)) return;
      fails = true;
      if (cd.count * r.stepMinutes / 60 - hours >= overshoot) {
        overshoot = cd.count * r.stepMinutes / 60 - hours;
        r.overshootPoint = SetAcadPoint(centreX(cd.c), centreY(cd.row), 0);
      }
      maxExcess = std::max(maxExcess, cd.count - threshold);
      if (r.farthestLine == 0 || cd.dist - line > r.farthestBeyond) {
        r.farthestBeyond = cd.dist - line;
        r.farthestLine = static_cast<int>(line);
        r.farthestPoint = SetAcadPoint(centreX(cd.c), centreY(cd.row), 0);
      }
      if (line == kKiseiNear)
        ++r.nearCells;
      else
        ++r.farCells;
    };
    judge(tNear, in.nearHours, kKiseiNear);
    judge(tFar, in.farHours, kKiseiFar);
    if (!fails) continue;
    // The grid is allocated at the first failing cell, so it exists exactly when the check does
    // not pass, which is when regions are traced.
    if (bad.empty()) bad.assign(static_cast<std::size_t>(p) * p, 0);
    bad[static_cast<std::size_t>(cd.row) * p + cd.c] = 1;
    ++r.violatingCells;
  }
  r.pass = r.violatingCells == 0;
  r.overshootHours = overshoot;
  // Below one step of time (a sample) or one cell from deciding the other way.
  if (r.pass)
    r.marginal = tNear - maxNear <= 1 || tFar - maxFar <= 1 || closeToLine;
  else
    r.marginal = maxExcess < 1 || r.farthestBeyond < g.m;

  // The regions: the violating cells grown by one cell, traced as the
  // equal-time lines are, so every outline encloses its cells (a lone cell
  // too).
  if (!r.pass && regions) {
    // This overwrites the raster counts in ws, so after it ws no longer holds the sampled counts.
    // Each violating cell and its eight neighbours are set to 1 and traced at level 1, and traces
    // of fewer than two points are dropped.
    ws.ClearMesh();
    for (int row = 0; row < p; ++row)
      for (int c = 0; c < p; ++c) {
        if (!bad[static_cast<std::size_t>(row) * p + c]) continue;
        for (int dr = -1; dr <= 1; ++dr)
          for (int dc = -1; dc <= 1; ++dc) {
            const int cc = c + dc, rr = row + dr;
            if (cc >= 0 && rr >= 0 && cc < p && rr < p) ws.Count(cc, rr) = 1;
          }
      }
    TraceLevel(
        ws, g, 1,
        [&](std::vector<TAcadPoint>& points) {
          if (points.size() >= 2) r.regions.push_back(points);
        },
        nullptr, 1000);
  }
  r.verdict = KiseiVerdictText(in, r);
  return r;
}

std::string KiseiVerdictText(const TKiseiInputs& in, const TKiseiResult& r) {
  // Plane height and distance are divided by 1000 for display in metres: a 4000 plane shows as
  // "4.0m". %g drops trailing zeros from the hours.
  const std::string rule = "(5m超 " + Format("%g", in.nearHours) + "h / 10m超 " + Format("%g", in.farHours) +
                           "h, 測定面 " + Format("%.1f", in.planeHeight / 1000) + "m, " + Format("%g", in.first) +
                           "-" + Format("%g", in.last) + "時, " + LegendSummary(r.sun) + ", 真北 " +
                           Format("%.2f", r.sun.GB_kita) + "°)";
  std::string text;
  if (r.pass) {
    text = "日影規制 適合 " + rule;
  } else {
    text = "日影規制 不適合: 超過 最大 " + HoursText(r.overshootHours) + ", " +
           (r.farthestLine == static_cast<int>(kKiseiNear) ? "5m" : "10m") + "ラインから最大 " +
           Format("%.2f", r.farthestBeyond / 1000) + "m " + rule;
  }
  if (r.marginal) text += " 余裕が評価時間未満";
  return text;
}

int KiseiLevelIndex(double hours) {
  // Treats the levels as evenly spaced from LevelHours(0). A time gives an index only when it
  // falls within 1e-9 of a level in range; otherwise -1. If the levels were 1 h apart from 1 h,
  // then 3 h would give 2.
  const double index = (hours - LevelHours(0)) / (LevelHours(1) - LevelHours(0));
  const long k = std::lround(index);
  if (k < 0 || k >= kLevelCount || std::fabs(index - static_cast<double>(k)) > 1e-9) return -1;
  return static_cast<int>(k);
}

TKiseiLines KiseiLines(const TKiseiInputs& in, const TKiseiResult& r, const TLineList& AryLineEnt,
                       const TLineList& site, TMeshWorkspace& ws, TOutlineWorkspace& ows,
                       const TEqualTimeInputs& look, TProgress* progress) {
  TKiseiLines out;
  // Nothing is produced for a result that was not computed.
  if (!r.computed) return out;
  // The deemed site as segments; unrelaxed, the site itself, so that the lines are the boundary lines.
  bool relaxed = false;
  for (const TKiseiRelax& x : in.relax) relaxed = relaxed || x.width > 0;
  TLineList deemed;
  // With relaxation, the deemed corners are joined into a closed chain of segments. Fewer than
  // three corners leave the chain empty, and MakeKyoukaisen then gives no lines.
  if (relaxed && r.deemed.size() >= 3) {
    for (std::size_t i = 0; i < r.deemed.size(); ++i) {
      TLineEnt e;
      e.st = r.deemed[i];
      e.ed = r.deemed[(i + 1) % r.deemed.size()];
      deemed.push_back(e);
    }
  }
  out.boundary = MakeKyoukaisen(relaxed ? deemed : site, ows).lines;

  out.nearLevel = KiseiLevelIndex(in.nearHours);
  out.farLevel = KiseiLevelIndex(in.farHours);
  if (out.nearLevel < 0 && out.farLevel < 0) return out;
  // `look` supplies the display settings, but the levels, step, cells and threads come from the
  // rule, and the range is recomputed because rangeHours is 0 and the range is reset.
  TEqualTimeInputs et = look;
  et.levels.fill(false);
  if (out.nearLevel >= 0) et.levels[static_cast<std::size_t>(out.nearLevel)] = true;
  if (out.farLevel >= 0) et.levels[static_cast<std::size_t>(out.farLevel)] = true;
  et.stepSeconds = in.stepSeconds;
  et.meshCells = in.meshCells;
  et.threads = in.threads;
  et.rangeHours = 0;
  et.range.reset();
  out.limits = ComputeEqualTime(et, AryLineEnt, r.sun, ws, progress);
  return out;
}

}  // namespace shado::diagrams
