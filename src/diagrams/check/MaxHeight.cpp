#include "diagrams/check/MaxHeight.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

#include "diagrams/points/Points.h"

namespace shado::diagrams {

namespace {

std::string Format(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

bool Cancelled(const TProgress* progress) { return progress && progress->IsCancelled(); }

THeightVerdict Stopped() {
  THeightVerdict v;
  v.computed = false;
  v.error = "cancelled";
  return v;
}

}  // namespace

// --- The building at a height -------------------------------------------------

bool ParseStudyMode(const std::string& text, TStudyMode& mode) {
  if (text == "scale") {
    mode = TStudyMode::Scale;
    return true;
  }
  if (text == "extrude") {
    mode = TStudyMode::Extrude;
    return true;
  }
  return false;
}

const char* StudyModeName(TStudyMode mode) { return mode == TStudyMode::Scale ? "scale" : "extrude"; }

TLineList TStudyShape::At(double height) const {
  TLineList out;
  if (mode == TStudyMode::Scale) {
    const long double f = drawnHeight > 0 ? static_cast<long double>(height) / drawnHeight : 0;
    out = drawn;
    for (TLineEnt& e : out) {
      e.st.z = ground + (e.st.z - ground) * f;
      e.ed.z = ground + (e.ed.z - ground) * f;
    }
    return out;
  }
  const long double top = ground + height;
  for (const std::vector<TAcadPoint>& outline : plan) {
    const std::size_t n = outline.size();
    for (std::size_t i = 0; i < n; ++i) {
      const TAcadPoint& a = outline[i];
      const TAcadPoint& b = outline[(i + 1) % n];
      TLineEnt e;
      e.st = SetAcadPoint(a.x, a.y, top);
      e.ed = SetAcadPoint(b.x, b.y, top);
      out.push_back(e);
      e.st = SetAcadPoint(a.x, a.y, ground);
      e.ed = SetAcadPoint(a.x, a.y, top);
      out.push_back(e);
    }
  }
  return out;
}

std::string MakeStudyShape(TStudyMode mode, const TLineList& AryLineEnt, TOutlineWorkspace& ows, TStudyShape& shape) {
  shape = TStudyShape{};
  shape.mode = mode;
  shape.drawn = AryLineEnt;
  if (AryLineEnt.empty()) return "no building";
  long double lo = AryLineEnt.front().st.z, hi = lo;
  for (const TLineEnt& e : AryLineEnt) {
    lo = std::min({lo, e.st.z, e.ed.z});
    hi = std::max({hi, e.st.z, e.ed.z});
  }
  shape.ground = lo;
  shape.drawnHeight = static_cast<double>(hi - lo);
  if (!(shape.drawnHeight > 0)) return "the building has no height";
  if (mode == TStudyMode::Scale) return "";

  // The plan: every edge that is not vertical, on the ground, traced into outlines.
  ows.AryShadoLine.clear();
  for (const TLineEnt& e : AryLineEnt) {
    if (SamePoint2D(e.st, e.ed, kPointTol)) continue;
    TLineEnt f;
    f.st = SetAcadPoint(e.st.x, e.st.y, lo);
    f.ed = SetAcadPoint(e.ed.x, e.ed.y, lo);
    ows.AryShadoLine.push_back(f);
  }
  TraceOutlines(ows, [&](const TOutlineWorkspace& w) {
    if (w.AryShadoLine.size() < 3) return;
    std::vector<TAcadPoint> outline;
    for (const TLineEnt& s : w.AryShadoLine) outline.push_back(SetAcadPoint(s.st.x, s.st.y, lo));
    shape.plan.push_back(std::move(outline));
  });
  ows.AryShadoLine.clear();
  ows.AryRinkaku.clear();
  if (shape.plan.empty()) return "the plan of the building has no closed outline";
  return "";
}

// --- The search ---------------------------------------------------------------

TMaxHeightResult SearchMaxHeight(const TMaxHeightOptions& options, const THeightTest& test, TProgress* progress) {
  TMaxHeightResult r;
  const double tol = options.tolerance > 0 ? options.tolerance : 10;
  if (progress) {
    progress->SetMaximum(20);
    progress->SetPosition(0);
  }
  bool stopped = false;
  auto run = [&](double h) {
    if (Cancelled(progress)) {
      stopped = true;
      return Stopped();
    }
    THeightVerdict v = test(h);
    ++r.steps;
    if (progress) {
      progress->SetPosition(std::min(r.steps, 20));
      progress->ProcessMessages();
    }
    if (!v.computed) stopped = true;
    return v;
  };
  auto fail = [&](const THeightVerdict& v) {
    r.computed = false;
    r.error = v.error.empty() ? "cancelled" : v.error;
    return r;
  };

  // Bracket: lo passes, hi fails (0: not known yet).
  double lo = 0, hi = 0;
  THeightVerdict atHi, v;
  // One step of the bracket: the height tried becomes its passing or its failing end. False when stopped.
  auto bracket = [&](double h) {
    v = run(h);
    if (stopped) return false;
    if (v.pass) {
      lo = h;
    } else {
      hi = h;
      atHi = v;
    }
    return true;
  };
  const double drawn = options.drawn > 0 ? options.drawn : options.lowest;
  if (!bracket(drawn)) return fail(v);
  auto guess = [&] { return options.estimate ? options.estimate() : 0.0; };
  if (lo > 0) {
    // Upward: a little above the guess (which tends to fall short), so that it
    // fails near the limit; without one, by half again.
    while (hi == 0) {
      const double g = guess();
      const double next = g > 0 ? std::clamp(g * 1.04, lo * 1.003, lo * 1.15) : lo * 1.5;
      if (next > options.highest) {
        r.computed = true;
        r.found = true;
        r.unbounded = true;
        r.height = lo;
        return r;
      }
      if (!bracket(next)) return fail(v);
    }
  } else {
    // Downward: a little below the guess; without one, by two thirds; not below the lowest.
    while (lo == 0) {
      const double g = guess();
      // Far below: halfway first, which likely still fails and narrows what a
      // failing height leaves to look at.
      double next = g > 0 ? std::clamp(g * 0.99, hi / 1.5, hi * 0.997) : hi / 1.5;
      if (next < hi * 0.95) next = (next + hi) / 2;
      next = std::max(next, options.lowest);
      if (!bracket(next)) return fail(v);
      if (lo == 0 && next <= options.lowest) {
        r.computed = true;
        r.found = false;
        r.above = hi;
        r.limit = atHi;
        return r;
      }
    }
  }

  // Onto the grid of the tolerance: a lower height passes, a higher one fails.
  long long a = static_cast<long long>(std::floor(lo / tol + 1e-9));
  long long b = static_cast<long long>(std::ceil(hi / tol - 1e-9));
  if (b * tol != hi) {
    // hi itself is off the grid: the grid point above it fails as well (the shadow only grows).
    hi = b * tol;
  }
  while (b - a > 1) {
    const long long mid = a + (b - a) / 2;
    v = run(mid * tol);
    if (stopped) return fail(v);
    if (v.pass) {
      a = mid;
    } else {
      b = mid;
      atHi = v;
    }
  }
  r.computed = true;
  r.found = true;
  r.height = a * tol;
  r.above = b * tol;
  r.limit = atHi;
  if (progress) progress->SetPosition(0);
  return r;
}

// --- The shadow-regulation check as a test of heights ------------------------------

std::string KiseiLineName(double dist) { return dist > kKiseiFar ? "10m" : "5m"; }

THeightVerdict TKiseiHeightTest::operator()(double height) {
  const TLineList building = shape_.At(height);
  const bool below = haveRef_ && height <= refHeight_ && cells_.size() <= kMaxCells;
  if (below && !exact_) return Cells(height, building);
  TStopOnly stop(progress_);
  const TMeshGeometry mesh = KiseiMesh(rule_, building, ws_, &stop);
  if (Cancelled(progress_)) return Stopped();
  if (!(mesh.m > 0)) return THeightVerdict{};  // no ground shaded as long as the far limit: nothing can fail
  if (below && mesh.m == refMesh_.m) return Cells(height, building);
  if (haveRef_ && height <= refHeight_) {
    // Another lattice: a full check a little above on the same lattice, when
    // it fails, gives the cells for this height; when it passes, so does this one.
    const double probe = height + kProbeAbove;
    const TLineList above = shape_.At(probe);
    const TMeshGeometry probeMesh = KiseiMesh(rule_, above, ws_, &stop);
    if (Cancelled(progress_)) return Stopped();
    if (probeMesh.m == mesh.m) {
      THeightVerdict v = Full(probe, above, probeMesh, true);
      if (!v.computed || v.pass) return v.computed ? THeightVerdict{} : v;
      return Cells(height, building);
    }
  }
  return Full(height, building, mesh, exact_);
}

THeightVerdict TKiseiHeightTest::Full(double height, const TLineList& building, const TMeshGeometry& mesh,
                                      bool replace) {
  TStopOnly stop(progress_);
  std::vector<TKiseiCell> cells;
  const TKiseiResult r = CheckKiseiOn(rule_, building, mesh, ws_, &stop, false, &cells);
  ++fullChecks_;
  THeightVerdict v;
  if (!r.computed) {
    v.computed = false;
    v.error = r.error;
    return v;
  }
  Reach(height, r.mesh);
  v.pass = r.pass;
  if (!r.pass) {
    const double dist = rule_.Distance(static_cast<double>(r.overshootPoint.x), static_cast<double>(r.overshootPoint.y));
    v.limitedBy = KiseiLineName(dist);
    v.point = r.overshootPoint;
    v.overshoot = r.overshootHours;
    if (!haveRef_ || height <= refHeight_ || replace) {
      haveRef_ = true;
      refHeight_ = height;
      refMesh_ = r.mesh;
      cells_ = std::move(cells);
    }
  }
  return v;
}

// The exact shadow time of the cells that can fail, sample by sample, on
// up to two threads (each its half of the samples). A failing height keeps
// only the cells that fail at it (at lower heights no other can).
THeightVerdict TKiseiHeightTest::Cells(double height, const TLineList& building) {
  ++cellChecks_;
  const std::size_t n = cells_.size();
  std::vector<std::pair<double, double>> pts;
  pts.reserve(n);
  for (const TKiseiCell& c : cells_) pts.emplace_back(c.x, c.y);
  std::vector<int> counts;
  if (!CountShadedSamples(
          pts, building, rule_.sun, rule_.in.planeHeight, 1, rule_.steps - 1,
          [&](int k) { return rule_.SampleTime(k); }, rule_.in.threads, progress_, false, counts))
    return Stopped();

  THeightVerdict v;
  std::vector<TKiseiCell> failing;
  double worst = -1;
  for (std::size_t i = 0; i < n; ++i) {
    const TKiseiCell& c = cells_[i];
    const int count = counts[i];
    if (count < c.need) continue;
    failing.push_back(c);
    const double hours = c.dist > kKiseiFar ? rule_.in.farHours : rule_.in.nearHours;
    const double over = count * rule_.stepMinutes / 60 - hours;
    if (over > worst) {
      worst = over;
      v.pass = false;
      v.limitedBy = KiseiLineName(c.dist);
      v.point = SetAcadPoint(c.x, c.y, 0);
      v.overshoot = over;
    }
  }
  if (!v.pass) {
    refHeight_ = height;
    cells_ = std::move(failing);
  }
  return v;
}

void TKiseiHeightTest::Reach(double height, const TMeshGeometry& g) {
  TReach out{height, 0, 0};
  const int tNear = rule_.nearThreshold, tFar = rule_.farThreshold;
  for (int row = 0; row < g.p; ++row) {
    const std::uint16_t* counts = ws_.MeshRow(row);
    for (int c = 0; c < g.p; ++c) {
      if (counts[c] < tFar) continue;
      const double d = rule_.Distance(g.x0 + c * g.m, g.y0 + (g.p - row) * g.m);
      out.farReach = std::max(out.farReach, d);
      if (counts[c] >= tNear) out.nearReach = std::max(out.nearReach, d);
    }
  }
  reach_.push_back(out);
}

double TKiseiHeightTest::Estimate() const {
  if (reach_.empty()) return 0;
  const double plane = rule_.in.planeHeight - static_cast<double>(shape_.ground);
  const TReach& last = reach_.back();
  if (!(last.height > plane)) return 0;
  double best = 0;
  for (const auto& [reach, line] : {std::pair{last.nearReach, kKiseiNear}, std::pair{last.farReach, kKiseiFar}}) {
    if (!(reach > 0)) continue;
    const double h = plane + (last.height - plane) * line / reach;
    if (best == 0 || h < best) best = h;
  }
  return best;
}

TKiseiMaxHeight KiseiMaxHeight(const TKiseiInputs& in, TStudyMode mode, const TLineList& AryLineEnt,
                               const TLineList& site, const TSunSettings& sun, TMeshWorkspace& ws,
                               TOutlineWorkspace& ows, TProgress* progress) {
  TKiseiMaxHeight out;
  TKiseiRule rule;
  if (const std::string problem = PrepareKiseiRule(in, site, sun, ows, rule); !problem.empty()) {
    out.check.error = problem;
    out.search.error = problem;
    return out;
  }
  TStudyShape shape;
  if (const std::string problem = MakeStudyShape(mode, AryLineEnt, ows, shape); !problem.empty()) {
    out.check.error = problem;
    out.search.error = problem;
    return out;
  }
  out.drawnHeight = shape.drawnHeight;
  TKiseiHeightTest test(rule, shape, ws, progress);
  TMaxHeightOptions options;
  options.drawn = shape.drawnHeight;
  options.estimate = [&] { return test.Estimate(); };
  // A quick pass on the mesh of the lowest failing height, then the two
  // heights it ends with confirmed on their own meshes (moved a centimetre
  // at a time while the check says otherwise).
  test.SetExact(false);
  out.search = SearchMaxHeight(options, std::ref(test), progress);
  if (out.search.computed && out.search.found && !out.search.unbounded) {
    test.SetExact(true);
    TMaxHeightResult& s = out.search;
    const double tol = options.tolerance;
    auto run = [&](double h) {
      ++s.steps;
      THeightVerdict v = Cancelled(progress) ? Stopped() : test(h);
      if (!v.computed) {
        s.computed = false;
        s.error = v.error;
      }
      return v;
    };
    THeightVerdict v = run(s.above);
    bool moved = false;
    while (s.computed && v.pass) {
      moved = true;
      s.height = s.above;
      s.above += tol;
      v = run(s.above);
    }
    if (s.computed) s.limit = v;
    while (s.computed && !moved) {
      const THeightVerdict w = run(s.height);
      if (!s.computed || w.pass) break;
      s.above = s.height;
      s.limit = w;
      s.height -= tol;
      if (s.height < options.lowest) {
        s.found = false;
        break;
      }
    }
  }
  out.fullChecks = test.FullChecks();
  out.cellChecks = test.CellChecks();
  if (!out.search.computed) return out;
  if (out.search.found) {
    out.factor = shape.Factor(out.search.height);
    out.building = shape.At(out.search.height);
  }
  // The check's figures for the height found (or the lowest tried when none passes).
  out.check.computed = true;
  out.check.outline = rule.outline;
  out.check.deemed = rule.deemed;
  out.check.southWest = rule.southWest;
  return out;
}

std::string StudyHeightText(TStudyMode mode, const TMaxHeightResult& search, double factor, const std::string& limit) {
  if (!search.computed) return "最大高さ: " + (search.error.empty() ? std::string("求められません") : search.error);
  if (!search.found) return "最大高さ: 1.00m でも不適合";
  std::string text = "最大高さ " + Format("%.2f", search.height / 1000) + "m";
  if (mode == TStudyMode::Scale) text += " (倍率 " + Format("%.3f", factor) + ")";
  if (search.unbounded)
    text += " 以上";
  else if (!limit.empty())
    text += ", 制限 " + limit;
  return text;
}

std::string MaxHeightText(TStudyMode mode, const TKiseiMaxHeight& r) {
  const std::string& line = r.search.limit.limitedBy;
  return StudyHeightText(mode, r.search, r.factor, line.empty() ? std::string() : line + "ライン");
}

}  // namespace shado::diagrams
