#include "engine/Outline.h"

#include <cmath>
#include <cstdio>

namespace shado {

namespace {

constexpr double kTol = kPointTol;

// Drives the progress bar over a list of n items when the progress object
// asks for it: maximum n for short lists, else 100 with one step per n/100
// items. `scale` multiplies the maximum; with `wrap` the position restarts at
// 0 when the bar is full.
class TProgressStepper {
 public:
  TProgressStepper(TProgress* progress, std::size_t n, int scale = 1, bool wrap = false)
      : progress_(progress && progress->ProgressFlag ? progress : nullptr), wrap_(wrap) {
    if (!progress_) return;
    const std::size_t base = n <= 100 ? n : 100;
    every_ = n <= 100 ? 1 : n / 100;
    maximum_ = static_cast<int>(base) * scale;
    progress_->SetMaximum(maximum_);
    progress_->SetPosition(0);
  }

  void Step() {
    if (!progress_) return;
    if (++count_ < every_) return;
    count_ = 0;
    if (wrap_ && position_ >= maximum_) {
      position_ = 0;
      progress_->SetPosition(0);
    }
    ++position_;
    progress_->Advance();
    progress_->ProcessMessages();
  }

 private:
  TProgress* progress_;
  bool wrap_;
  std::size_t every_ = 1;
  std::size_t count_ = 0;
  int maximum_ = 0;
  int position_ = 0;
};

TLineEnt Segment(const TAcadPoint& st, const TAcadPoint& ed) {
  TLineEnt e;
  e.st = st;
  e.ed = ed;
  return e;
}

TAcadPoint Footprint(const TAcadPoint& p) { return TAcadPoint{p.x, p.y, 0}; }

// Keeps the elements of `list` whose id is not -1, in order, rebuilding
// through the scratch array `pack` (left empty afterwards).
void KeepMarked(TLineList& list, TLineList& pack) {
  pack.clear();
  pack.reserve(list.size());
  for (const TLineEnt& e : list)
    if (e.id != -1) pack.push_back(e);
  list.swap(pack);
  pack.clear();
}

}  // namespace

bool BuildShadowSegments(TOutlineWorkspace& ws, const TLineList& AryLineEnt,
                         long double shadowAngle, double ratio, double h, TProgress* progress) {
  TLineList& out = ws.AryShadoLine;
  const std::size_t n = AryLineEnt.size();
  out.clear();
  out.reserve(4 * n);
  for (const TLineEnt& e : AryLineEnt) out.push_back(Segment(Footprint(e.st), Footprint(e.ed)));
  for (const TLineEnt& e : AryLineEnt) {
    if (progress) {
      if (progress->IsCancelled()) {
        out.clear();
        return false;
      }
      progress->ProcessMessages();
    }
    const TAcadPoint sst = ShadowOfPoint(e.st, shadowAngle, ratio, h);
    const TAcadPoint sed = ShadowOfPoint(e.ed, shadowAngle, ratio, h);
    out.push_back(Segment(sst, sed));
    out.push_back(Segment(sst, Footprint(e.st)));
    out.push_back(Segment(sed, Footprint(e.ed)));
  }
  return true;
}

void MergeOverlapLines(TOutlineWorkspace& ws, TProgress* progress) {
  TLineList& list = ws.AryShadoLine;
  const std::size_t n = list.size();
  for (TLineEnt& e : list) e.id = 0;
  TProgressStepper stepper(progress, n);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    stepper.Step();
    TLineEnt& c = list[i];
    const long double l = Distance2D(c.st, c.ed);
    if (l <= 1e-5L) {
      c.id = -1;
      continue;
    }
    auto onC = [&](const TAcadPoint& x) {
      return std::fabs(Distance2D(c.st, x) + Distance2D(c.ed, x) - l) < 1e-5L;
    };
    for (std::size_t j = i + 1; j < n; ++j) {
      TLineEnt& o = list[j];
      // Both tests are pure; the cheap one goes first.
      if ((onC(o.st) || onC(o.ed)) && Collinear2D(c.st, c.ed, o.st, o.ed)) {
        FarthestPair(c.st, c.ed, o.st, o.ed, o.st, o.ed);
        c.id = -1;
        break;
      }
    }
  }
  KeepMarked(list, ws.AryMergeLine);
}

double GetMaxKyori(TOutlineWorkspace& ws) {
  const TLineList& list = ws.AryShadoLine;
  double best = 0;
  const std::size_t n = list.size();
  for (std::size_t i = 0; i < n; ++i) {
    const TLineEnt& a = list[i];
    for (std::size_t j = i + 1; j < n; ++j) {
      const TLineEnt& b = list[j];
      const long double d[4] = {Distance2D(a.st, b.ed), Distance2D(a.st, b.st),
                                Distance2D(a.ed, b.ed), Distance2D(a.ed, b.st)};
      for (long double v : d)
        if (v > best) best = static_cast<double>(v);
    }
  }
  ws.MaxKyori = best;
  return best;
}

void SplitAtIntersections(TOutlineWorkspace& ws, TProgress* progress) {
  const TLineList& src = ws.AryShadoLine;
  const std::size_t n = src.size();
  std::vector<TLineEnt> ext(n);
  for (std::size_t i = 0; i < n; ++i) {
    const long double a = Angle2D(src[i].st, src[i].ed);
    ext[i].st = PolarPoint(src[i].st, a, -1e-5L);
    ext[i].ed = PolarPoint(src[i].ed, a, 1e-5L);
  }
  TLineList& out = ws.AryRinkaku;
  out.clear();
  out.reserve(1000);
  TTempPointList& pts = ws.AryTempPoint;
  TProgressStepper stepper(progress, n);
  for (std::size_t i = 0; i < n; ++i) {
    stepper.Step();
    pts.clear();
    pts.push_back(TTempPoint{0, src[i].st, {}});
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i) continue;
      TAcadPoint x;
      if (Intersect2D(ext[i].st, ext[i].ed, ext[j].st, ext[j].ed, true, x))
        pts.push_back(TTempPoint{static_cast<std::int32_t>(pts.size()), x, {}});
    }
    pts.push_back(TTempPoint{static_cast<std::int32_t>(pts.size()), src[i].ed, {}});
    SortTempPoints(ws, src[i].st);
    for (std::size_t k = 0; k + 1 < pts.size(); ++k)
      if (!SamePoint2D(pts[k].pt, pts[k + 1].pt, kTol)) out.push_back(Segment(pts[k].pt, pts[k + 1].pt));
  }
}

void SortTempPoints(TOutlineWorkspace& ws, const TAcadPoint& p) {
  TTempPointList& pts = ws.AryTempPoint;
  const std::size_t n = pts.size();
  for (std::size_t b = 0; b + 1 < n; ++b) {
    double d = static_cast<double>(Distance2D(pts[b].pt, p));
    for (std::size_t g = b + 1; g < n; ++g) {
      const double dg = static_cast<double>(Distance2D(pts[g].pt, p));
      if (dg < d) {
        std::swap(pts[b], pts[g]);
        d = dg;
      }
    }
  }
}

void RemoveDupLines(TOutlineWorkspace& ws, TProgress* progress) {
  TLineList& list = ws.AryRinkaku;
  const std::size_t n = list.size();
  for (TLineEnt& e : list) e.id = 0;
  TProgressStepper stepper(progress, n);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    stepper.Step();
    const TLineEnt& e = list[i];
    for (std::size_t j = i + 1; j < n; ++j) {
      const TLineEnt& m = list[j];
      if ((SamePoint2D(e.st, m.st, kTol) && SamePoint2D(e.ed, m.ed, kTol)) ||
          (SamePoint2D(e.st, m.ed, kTol) && SamePoint2D(e.ed, m.st, kTol))) {
        list[i].id = -1;
        break;
      }
    }
  }
  KeepMarked(list, ws.AryPackLine);
}

TAcadPoint GetMinCorner(TOutlineWorkspace& ws) {
  const TLineList& list = ws.AryRinkaku;
  TAcadPoint m;
  if (!list.empty()) {
    m = list.front().st;
    for (const TLineEnt& e : list) {
      m.x = std::fmin(m.x, std::fmin(e.st.x, e.ed.x));
      m.y = std::fmin(m.y, std::fmin(e.st.y, e.ed.y));
    }
  }
  ws.MinCorner = m;
  return m;
}

TAcadPoint GetStartVertex(const TOutlineWorkspace& ws) {
  const TAcadPoint& mc = ws.MinCorner;
  TAcadPoint best = mc;
  bool found = false;
  long double bestDist = 0;
  auto consider = [&](const TAcadPoint& v) {
    if (std::fabs(v.x - mc.x) >= 1e-5L) return;
    const long double d = Distance2D(v, mc);
    if (!found || d < bestDist) {
      found = true;
      bestDist = d;
      best = v;
    }
  };
  for (const TLineEnt& e : ws.AryRinkaku) {
    consider(e.st);
    consider(e.ed);
  }
  return best;
}

double TurnAngle(const TAcadPoint& q, const TAcadPoint& p, const TAcadPoint& x) {
  constexpr double twoPi = 2 * M_PI;
  double a = static_cast<double>(Angle2D(p, x) - Angle2D(p, q));
  while (a < 0) a += twoPi;
  while (a >= twoPi) a -= twoPi;
  return a;
}

bool TraceOutline(TOutlineWorkspace& ws, TProgress* progress) {
  const TLineList& rk = ws.AryRinkaku;
  TLineList& out = ws.AryShadoLine;
  TAcadPoint P = ws.StartPoint;
  TAcadPoint Q = ws.PrevPoint;
  out.clear();
  out.reserve(1000);
  const std::size_t n = rk.size();
  TProgressStepper stepper(progress, n, 30, true);
  bool closed = false;
  for (std::size_t step = 0; step < n + 1; ++step) {
    stepper.Step();
    double best = 2 * M_PI;
    TAcadPoint next = Q;
    TAcadPoint back = P;
    for (const TLineEnt& e : rk) {
      if (SamePoint2D(e.st, P, kTol) && !SamePoint2D(e.ed, Q, kTol)) {
        const double a = TurnAngle(Q, P, e.ed);
        if (a < best) {
          best = a;
          next = e.ed;
          back = e.st;
        }
      } else if (SamePoint2D(e.ed, P, kTol) && !SamePoint2D(e.st, Q, kTol)) {
        const double a = TurnAngle(Q, P, e.st);
        if (a < best) {
          best = a;
          next = e.st;
          back = e.ed;
        }
      }
    }
    if (SamePoint2D(next, P, kTol)) break;
    if (SamePoint2D(back, P, kTol) && SamePoint2D(next, Q, kTol)) {
      // Dead end: the walk turns round and takes its last side back.
      if (!out.empty()) out.pop_back();
    } else {
      out.push_back(Segment(P, next));
    }
    P = next;
    Q = back;
    if (SamePoint2D(P, ws.StartPoint, kTol)) {
      closed = true;
      break;
    }
  }
  if (!closed) return false;
  if (out.size() > 1 && SamePoint2D(out.front().st, out.back().ed, kTol) &&
      SamePoint2D(out.front().ed, out.back().st, kTol)) {
    out.pop_back();
    out.erase(out.begin());
  }
  return out.size() > 2;
}

bool InsidePolygon2D(const TAcadPoint& p, const TLineList& segments, double factor) {
  // Directions of every end point seen from p; a ray must pass clear of them all.
  std::vector<long double> endAngles;
  endAngles.reserve(2 * segments.size());
  for (const TLineEnt& s : segments) {
    endAngles.push_back(Angle2D(p, s.st));
    endAngles.push_back(Angle2D(p, s.ed));
  }
  constexpr double kStep = 0.008726646259971648;  // half a degree
  constexpr double twoPi = 2 * M_PI;
  double dir = 0;
  for (double a = 0; a < twoPi; a += kStep) {
    dir = a;
    bool clear = true;
    for (long double ea : endAngles)
      if (std::fabs(ea - a) < 1e-5L) {
        clear = false;
        break;
      }
    if (clear) break;
  }
  const TAcadPoint R = PolarPoint(p, dir, static_cast<long double>(factor) * 1000);
  std::vector<TAcadPoint> hits;
  for (const TLineEnt& s : segments) {
    if (SamePoint2D(p, s.st, kTol) || SamePoint2D(p, s.ed, kTol)) return true;
    const TAcadPoint foot = PolarPoint(p, Angle2D(s.st, s.ed) + kHalfPi, 100);
    TAcadPoint x;
    if (Intersect2D(p, foot, s.st, s.ed, false, x) && SamePoint2D(x, p, kTol) &&
        OnSegment2D(p, s.st, s.ed))
      return true;
    if (Intersect2D(p, R, s.st, s.ed, true, x)) {
      if (SamePoint2D(x, p, kTol)) return true;
      bool seen = false;
      for (const TAcadPoint& h : hits)
        if (SamePoint2D(h, x, kTol)) {
          seen = true;
          break;
        }
      if (!seen) hits.push_back(x);
    }
  }
  return hits.size() % 2 == 1;
}

void RemoveEnclosedLines(TOutlineWorkspace& ws) {
  for (TLineEnt& e : ws.AryRinkaku) {
    e.id = (InsidePolygon2D(e.st, ws.AryShadoLine, ws.MaxKyori) ||
            InsidePolygon2D(e.ed, ws.AryShadoLine, ws.MaxKyori))
               ? -1
               : 0;
  }
  KeepMarked(ws.AryRinkaku, ws.AryPackLine);
}

void PruneOpenLines(TOutlineWorkspace& ws) {
  TLineList& list = ws.AryRinkaku;
  const std::size_t n = list.size();
  auto touches = [&](std::size_t self, const TAcadPoint& v) {
    for (std::size_t j = 0; j < n; ++j) {
      if (j == self) continue;
      if (SamePoint2D(v, list[j].st, kTol) || SamePoint2D(v, list[j].ed, kTol)) return true;
    }
    return false;
  };
  std::vector<bool> keep(n);
  for (std::size_t i = 0; i < n; ++i) keep[i] = touches(i, list[i].st) && touches(i, list[i].ed);
  for (std::size_t i = 0; i < n; ++i) list[i].id = keep[i] ? 0 : -1;
  KeepMarked(list, ws.AryPackLine);
}

void RemoveOppositePairs(TOutlineWorkspace& ws) {
  TLineList& list = ws.AryShadoLine;
  const std::size_t n = list.size();
  if (n < 2) return;
  std::vector<bool> drop(n, false);
  bool any = false;
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t l = k + 1; l < n; ++l) {
      if (SamePoint2D(list[k].st, list[l].ed, kTol) && SamePoint2D(list[k].ed, list[l].st, kTol)) {
        drop[k] = drop[l] = true;
        any = true;
        break;
      }
    }
  }
  if (!any) return;
  for (std::size_t i = 0; i < n; ++i) list[i].id = drop[i] ? -1 : 0;
  KeepMarked(list, ws.AryPackLine);
}

TAcadPoint NorthmostVertex(const TLineList& polygon, long double northAngle) {
  if (polygon.empty()) return TAcadPoint{};
  const long double c = northAngle - kHalfPi;
  const TAcadPoint origin{};
  auto score = [&](const TAcadPoint& v) {
    return PolarPoint(origin, Angle2D(origin, v) - c, Distance2D(origin, v)).y;
  };
  TAcadPoint best = polygon.front().st;
  long double bestScore = score(best);
  for (const TLineEnt& s : polygon) {
    const long double a = score(s.st);
    if (a >= bestScore) {
      best = s.st;
      bestScore = a;
      continue;
    }
    const long double b = score(s.ed);
    if (b >= bestScore) {
      best = s.ed;
      bestScore = b;
    }
  }
  return best;
}

bool GetShadoHani(const TLineList& AryLineEnt, TSunSettings& sun, const TSunTexts& texts,
                  double& xmin, double& ymin, double& xmax, double& ymax) {
  if (AryLineEnt.empty()) return false;
  SetSunConstants(sun, texts);
  const double h = sun.GB_takasa;
  double x0 = static_cast<double>(AryLineEnt.front().st.x);
  double y0 = static_cast<double>(AryLineEnt.front().st.y);
  double x1 = x0, y1 = y0;
  auto widen = [&](const TAcadPoint& p) {
    if (p.x < x0) x0 = static_cast<double>(p.x);
    if (p.y < y0) y0 = static_cast<double>(p.y);
    if (p.x > x1) x1 = static_cast<double>(p.x);
    if (p.y > y1) y1 = static_cast<double>(p.y);
  };
  for (double t = sun.GB_kaisi; t <= sun.GB_owari; t += 1) {
    double azimuth = 0, ratio = 1;
    GetTaiyouIti(sun, t, azimuth, ratio);
    const long double angle = ShadowAngle(sun, azimuth);
    for (const TLineEnt& e : AryLineEnt) {
      widen(e.st);
      widen(e.ed);
      if (e.st.z > h) widen(ShadowOfPoint(e.st, angle, ratio, h));
      if (e.ed.z > h) widen(ShadowOfPoint(e.ed, angle, ratio, h));
    }
  }
  xmin = x0;
  ymin = y0;
  xmax = x1;
  ymax = y1;
  return true;
}

std::string TimeToHMS(double t) {
  int hours = static_cast<int>(std::trunc(t));
  const double frac = t - hours;
  int minutes = static_cast<int>(std::trunc(frac * 60));
  int seconds = static_cast<int>(std::trunc((frac - minutes / 60.0) * 60 * 60));
  if (seconds % 5 != 0) seconds += 5 - seconds % 5;
  if (seconds >= 60) {
    seconds -= 60;
    ++minutes;
  }
  if (minutes >= 60) {
    minutes -= 60;
    ++hours;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2d:%.2d'%.2d\"", hours, minutes, seconds);
  return buf;
}

std::string TimeToHM(double t) {
  const int hours = static_cast<int>(std::trunc(t));
  const int minutes = static_cast<int>(std::trunc((t - hours) * 60));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%2.2d:%2.2d", hours, minutes);
  return buf;
}

std::int32_t RoundAway(long double x) {
  return static_cast<std::int32_t>(x >= 0 ? std::trunc(x + 0.5L) : std::trunc(x - 0.5L));
}

TOutlineResult TraceOutlines(TOutlineWorkspace& ws, const TPolygonSink& sink, TProgress* progress) {
  TOutlineResult result;
  MergeOverlapLines(ws, progress);
  GetMaxKyori(ws);
  ws.MaxKyori *= 1000;
  ws.AryRinkaku.clear();
  SplitAtIntersections(ws, progress);
  RemoveDupLines(ws, progress);
  for (;;) {
    GetMinCorner(ws);
    ws.PrevPoint = ws.MinCorner;
    ws.StartPoint = GetStartVertex(ws);
    ws.AryShadoLine.clear();
    const bool ok = TraceOutline(ws, progress);
    if (progress && progress->IsCancelled()) {
      result.cancelled = true;
      break;
    }
    if (!ok) {
      result.traceFailed = true;
      break;
    }
    ++result.polygons;
    if (sink) sink(ws);
    RemoveEnclosedLines(ws);
    PruneOpenLines(ws);
    while (ws.AryRinkaku.size() > 3) {
      const std::size_t before = ws.AryRinkaku.size();
      PruneOpenLines(ws);
      if (ws.AryRinkaku.size() == before) break;
    }
    if (ws.AryRinkaku.size() < 3) break;
  }
  result.rinkakuLeft = ws.AryRinkaku.size();
  return result;
}

TOutlineResult ShadowOutlines(TOutlineWorkspace& ws, const TLineList& AryLineEnt,
                              long double shadowAngle, double ratio, double h,
                              const TPolygonSink& sink, TProgress* progress) {
  if (!BuildShadowSegments(ws, AryLineEnt, shadowAngle, ratio, h, progress)) {
    TOutlineResult r;
    r.cancelled = true;
    return r;
  }
  return TraceOutlines(ws, sink, progress);
}

}  // namespace shado
