#include "sky/SkyFactor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/Angles.h"

namespace shado::sky {

namespace {

constexpr double kTol = kPointTol;
constexpr double kTwoPiD = base::kTwoPi;
// Largest angle between two sample points of the triangle method.
constexpr double kMaxSampleAngle = 10 * base::kPi / 180;
// A building seen over more than half the horizon by more than this.
constexpr double kHalfHorizonTol = 1e-6;

const TAcadPoint kO{};

// Folded angle: a for a <= pi, else 2 pi - a.
double Folded(double a) { return a <= M_PI ? a : kTwoPiD - a; }

// Counter-clockwise angle at O from direction `from` to direction `to`, in
// [0, 2 pi): TurnAngle at the map centre.
double Sweep(long double from, long double to) {
  double a = static_cast<double>(to - from);
  while (a < 0) a += kTwoPiD;
  while (a >= kTwoPiD) a -= kTwoPiD;
  return a;
}

double Sweep(const TAcadPoint& a, const TAcadPoint& b) { return Sweep(Angle2D(kO, a), Angle2D(kO, b)); }

TLineEnt Segment(const TAcadPoint& st, const TAcadPoint& ed) {
  TLineEnt e;
  e.st = st;
  e.ed = ed;
  return e;
}

// Appends st -> ed unless it has no length (the outline's merge would drop it).
void AddSegment(TLineList& out, const TAcadPoint& st, const TAcadPoint& ed) {
  if (Distance2D(st, ed) <= 1e-5L) return;
  if (out.size() == out.capacity()) out.reserve(out.size() + 1000);
  out.push_back(Segment(st, ed));
}

// Progress over a list of n items: maximum n for short lists, else 100 with
// one step per n/100 items; events are handled at every step.
class TStepper {
 public:
  TStepper(TProgress* progress, std::size_t n) : progress_(progress) {
    if (!progress_) return;
    every_ = n <= 100 ? 1 : n / 100;
    progress_->SetMaximum(static_cast<int>(n <= 100 ? n : 100));
    progress_->SetPosition(0);
  }
  void Step() {
    if (!progress_ || ++count_ < every_) return;
    count_ = 0;
    progress_->Advance();
    progress_->ProcessMessages();
  }
  void Reset() {
    if (progress_) progress_->SetPosition(0);
  }

 private:
  TProgress* progress_;
  std::size_t every_ = 1;
  std::size_t count_ = 0;
};

// The first outline segment, in chain order, that the segment O -> far crosses.
// Segments with both ends clearly on one side of the ray's line (far beyond
// any rounding) cannot meet it and are passed over without the exact test.
const TLineEnt* FirstCrossed(const TLineList& outline, const TAcadPoint& far, TAcadPoint& hit) {
  const double fx = static_cast<double>(far.x), fy = static_cast<double>(far.y);
  const double fl = std::fabs(fx) + std::fabs(fy);
  for (const TLineEnt& s : outline) {
    const double ax = static_cast<double>(s.st.x), ay = static_cast<double>(s.st.y);
    const double bx = static_cast<double>(s.ed.x), by = static_cast<double>(s.ed.y);
    const double ca = fx * ay - fy * ax, cb = fx * by - fy * bx;
    const double eps = 1e-9 * fl * (std::fabs(ax) + std::fabs(ay) + std::fabs(bx) + std::fabs(by) + 1);
    if ((ca > eps && cb > eps) || (ca < -eps && cb < -eps)) continue;
    if (Intersect2D(kO, far, s.st, s.ed, true, hit)) return &s;
  }
  return nullptr;
}

// The widest part of the horizon that no footprint edge covers. Each pair of
// rim points (the two ends of one trace on the plane) covers the short way
// between their directions. Returns its angle (0 when the footprints go all
// the way round) with the rim points where it begins (`before`, the end of a
// covered run) and ends (`after`, the start of the next run).
double WidestUncovered(const std::vector<TAcadPoint>& rim, TAcadPoint& before, TAcadPoint& after) {
  struct Piece {
    double s, e;
    const TAcadPoint *ps, *pe;
  };
  std::vector<Piece> pieces;
  for (std::size_t k = 0; k + 1 < rim.size(); k += 2) {
    const TAcadPoint* p = &rim[k];
    const TAcadPoint* q = &rim[k + 1];
    double a = static_cast<double>(Angle2D(kO, *p)), len = Sweep(Angle2D(kO, *p), Angle2D(kO, *q));
    if (len > M_PI) {
      std::swap(p, q);
      a = static_cast<double>(Angle2D(kO, *p));
      len = kTwoPiD - len;
    }
    if (a + len <= kTwoPiD) {
      pieces.push_back({a, a + len, p, q});
    } else {
      pieces.push_back({a, kTwoPiD, p, nullptr});
      pieces.push_back({0, a + len - kTwoPiD, nullptr, q});
    }
  }
  if (pieces.empty()) return kTwoPiD;
  std::sort(pieces.begin(), pieces.end(), [](const Piece& x, const Piece& y) { return x.s < y.s; });
  std::vector<Piece> runs{pieces.front()};
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    Piece& r = runs.back();
    if (pieces[i].s <= r.e) {
      if (pieces[i].e > r.e) {
        r.e = pieces[i].e;
        r.pe = pieces[i].pe;
      }
    } else {
      runs.push_back(pieces[i]);
    }
  }
  double best = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const bool wrap = i + 1 == runs.size();
    const Piece& next = wrap ? runs.front() : runs[i + 1];
    const double gap = wrap ? next.s + kTwoPiD - runs[i].e : next.s - runs[i].e;
    if (gap > best && runs[i].pe && next.ps) {
      best = gap;
      before = *runs[i].pe;
      after = *next.ps;
    }
  }
  return best;
}

}  // namespace

int SkyType(double hankeiA, double hankeiB) { return hankeiA <= hankeiB ? kTypeB : kTypeA; }

namespace {

double RoundTo(double v, int digits) {
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, digits);
  if (ec != std::errc()) return v;
  double out = v;
  std::from_chars(buf, end, out);
  return out;
}

}  // namespace

double Round3(double v) { return RoundTo(v, 3); }
double Round5(double v) { return RoundTo(v, 5); }

std::string Format3(double v) {
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
  if (ec != std::errc()) return {};
  return std::string(buf, end);
}

double MentakaValue(const std::string& MENTAKA) {
  double v = 0;
  return TextToNumber(MENTAKA, v) ? v : 0;
}

std::vector<TAcadPoint> SampleSkyEdge(const TAcadPoint& st, const TAcadPoint& ed) {
  const long double L2 = Distance2D(st, ed);
  const long double A = Angle2D(st, ed);
  const long double dz = st.z - ed.z;
  const long double L3 = std::sqrt(L2 * L2 + dz * dz);
  const long double B = L2 > 1e-5L ? std::atan(dz / L2) : (ed.z >= st.z ? kHalfPi : kThreeHalfPi);
  long double s = kSampleStep;
  if (L2 < 1e-5L) s = L3 / 3;
  long long n = static_cast<long long>(std::trunc(L3 / s)) + 1;
  if (n == 1) {
    n = 2;
    s = L3 / 3;
  }
  const long double cosB = std::cos(B), sinB = std::sin(B);
  // PolarPoint(st, A, ·) with the direction's cosine and sine taken once
  // (its own arithmetic, the axis directions included).
  const bool axis = A == 0.0L || A == kHalfPi || A == kPi || A == kThreeHalfPi;
  const long double cosA = std::cos(A), sinA = std::sin(A);
  std::vector<TAcadPoint> out;
  out.reserve(static_cast<std::size_t>(n) + 1);
  for (long long F = 0; F < n; ++F) {
    const long double along = static_cast<long double>(F) * s;
    TAcadPoint Q = st;
    if (axis) {
      Q = PolarPoint(st, A, along * cosB);
    } else {
      Q.x = st.x + along * cosB * cosA;
      Q.y = st.y + along * cosB * sinA;
    }
    const long double drop = std::fabs(along * sinB);
    Q.z = dz >= 0 ? st.z - drop : st.z + drop;
    out.push_back(Q);
  }
  out.push_back(ed);
  return out;
}

TAcadPoint SkyMapPoint(TAcadPoint Q, const TAcadPoint& P0, long double h, long double R) {
  if (std::fabs(Q.x) < 1e-5L) Q.x = 0;
  if (std::fabs(Q.y) < 1e-5L) Q.y = 0;
  if (Q.z < 1e-5L) Q.z = 0;
  long double z;
  if (h >= 0) {
    z = Q.z - h;
    if (z < 0) z = 0;
  } else {
    z = Q.z > 0 ? Q.z - h : 0;
  }
  const long double d = Distance2D(Q, P0);
  if (z > 0 && d <= 1e-5L) return TAcadPoint{};  // straight above: the zenith
  const long double az = Angle2D(P0, Q);
  const TAcadPoint M = z > 0 ? PolarPoint(P0, az, R * std::cos(std::atan(z / d))) : PolarPoint(P0, az, R);
  return TAcadPoint{M.x - P0.x, M.y - P0.y, 0};
}

long double NorthRotation(double kita) { return (90.0L - static_cast<long double>(kita)) * kPi / 180; }

namespace {

// What the projection tells the culling of hidden segments: the sampled
// curve of every building edge above the plane (its segments in
// AryShadoLine) and the rim arc.
struct TProjectedCurve {
  std::size_t first = 0, last = 0;  // its segments: AryShadoLine[first, last)
  std::size_t samples = 0;          // segments it would have without dropped zero-length ones
  bool walled = false;              // both ends more than a unit above the plane: walls down to the rim close it
};

struct TProjection {
  std::vector<TProjectedCurve> curves;
  bool rimArc = false;
  double a1 = 0, arc = 0;  // the rim arc runs from direction a1 counter-clockwise over arc
  double R = 0;
};

void Project(TSkyWorkspace& sw, const TLineList& AryLineEnt, long double R, const TAcadPoint& IDPOINT1,
             double mentaka, TProgress* progress, ISkyMapSink* sink, TProjection* info) {
  TLineList& out = sw.ws.AryShadoLine;
  out.clear();
  out.reserve(1000);
  sw.rim.clear();
  sw.candidates.clear();
  sw.enclosed = false;
  if (AryLineEnt.empty()) return;

  const TAcadPoint P0{IDPOINT1.x, IDPOINT1.y, 0};
  const long double h = static_cast<long double>(mentaka) * 1000;

  // Candidates: the edges above the plane, their traces on the plane, and the
  // vertical edges from their ends down to the plane.
  TLineList& cand = sw.candidates;
  auto above = [&](const TLineEnt& e) {
    return e.st.z > h && e.ed.z > h && e.st.z > 1e-5L && e.ed.z > 1e-5L;
  };
  std::size_t taking = 0;
  for (const TLineEnt& e : AryLineEnt)
    if (above(e)) ++taking;
  cand.reserve(4 * taking);
  for (const TLineEnt& e : AryLineEnt)
    if (above(e)) cand.push_back(Segment(e.st, e.ed));
  for (const TLineEnt& e : AryLineEnt)
    if (above(e)) cand.push_back(Segment({e.st.x, e.st.y, h}, {e.ed.x, e.ed.y, h}));
  for (const TLineEnt& e : AryLineEnt)
    if (above(e)) {
      cand.push_back(Segment(e.st, {e.st.x, e.st.y, h}));
      cand.push_back(Segment(e.ed, {e.ed.x, e.ed.y, h}));
    }

  // Duplicates: of two equal candidates (either way round) the later stays.
  // The candidates that can match are found by the x of their ends, in
  // order of it; the test itself is the same box test.
  const std::size_t n = cand.size();
  {
    auto& byStart = sw.byStart;
    auto& byEnd = sw.byEnd;
    byStart.resize(n);
    byEnd.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      byStart[i] = {cand[i].st.x, static_cast<std::uint32_t>(i)};
      byEnd[i] = {cand[i].ed.x, static_cast<std::uint32_t>(i)};
    }
    auto less = [](const std::pair<long double, std::uint32_t>& a, const std::pair<long double, std::uint32_t>& b) {
      return a.first < b.first;
    };
    std::sort(byStart.begin(), byStart.end(), less);
    std::sort(byEnd.begin(), byEnd.end(), less);
    // Every j whose key lies within the tolerance of x (a little wider: the
    // test decides).
    auto near = [&](const std::vector<std::pair<long double, std::uint32_t>>& keys, long double x, auto&& f) {
      auto it = std::lower_bound(keys.begin(), keys.end(), std::make_pair(x - 2 * kTol, std::uint32_t{0}), less);
      for (; it != keys.end() && it->first <= x + 2 * kTol; ++it)
        if (f(it->second)) return true;
      return false;
    };
    for (std::size_t i = 0; i < n; ++i) {
      TLineEnt& a = cand[i];
      const bool dup =
          near(byStart, a.st.x,
               [&](std::uint32_t j) {
                 return j > i && SamePoint3D(a.st, cand[j].st, kTol) && SamePoint3D(a.ed, cand[j].ed, kTol);
               }) ||
          near(byEnd, a.st.x, [&](std::uint32_t j) {
            return j > i && SamePoint3D(a.st, cand[j].ed, kTol) && SamePoint3D(a.ed, cand[j].st, kTol);
          });
      a.id = dup ? -1 : 0;
    }
  }

  TStepper stepper(progress, n);
  TAcadPoint prev;
  std::vector<TAcadPoint> mapped;
  if (info) {
    info->curves.clear();
    info->rimArc = false;
    info->R = static_cast<double>(R);
  }
  for (std::size_t ci = 0; ci < n; ++ci) {
    const TLineEnt& c = cand[ci];
    stepper.Step();
    if (c.id == -1) continue;
    const TAcadPoint& st = c.st;
    const TAcadPoint& ed = c.ed;
    const long double L2 = Distance2D(st, ed);
    const long double dz = st.z - ed.z;
    if (std::sqrt(L2 * L2 + dz * dz) <= 1e-5L) continue;
    if (st.z - h <= 0 && ed.z - h <= 0) {
      sw.rim.push_back(PolarPoint(kO, Angle2D(P0, st), R));
      sw.rim.push_back(PolarPoint(kO, Angle2D(P0, ed), R));
      continue;
    }

    const std::vector<TAcadPoint> Q = SampleSkyEdge(st, ed);
    mapped.clear();
    const std::size_t first = out.size();
    for (std::size_t F = 0; F < Q.size(); ++F) {
      const TAcadPoint M = SkyMapPoint(Q[F], P0, h, R);
      if (F > 0) AddSegment(out, prev, M);
      prev = M;
      if (sink) mapped.push_back(M);
    }
    if (sink) sink->Edge(Q, mapped);
    // The edges themselves come first in the candidate list; their walls
    // (the vertical candidates from their ends) follow.
    if (info && ci < taking) {
      TProjectedCurve cv;
      cv.first = first;
      cv.last = out.size();
      cv.samples = Q.size() - 1;
      cv.walled = h >= 0 && st.z - h > 1 && ed.z - h > 1;
      info->curves.push_back(cv);
    }
  }
  stepper.Reset();

  // The rim arc between the widest pair of rim points, the short way round.
  std::vector<TAcadPoint>& rim = sw.rim;
  if (rim.size() > 1) {
    // Equal points change neither the widest angle nor which pair is met first.
    std::vector<TAcadPoint> pts;
    std::vector<long double> dir;
    pts.reserve(rim.size());
    for (const TAcadPoint& p : rim) {
      bool seen = false;
      for (const TAcadPoint& q : pts)
        if (q.x == p.x && q.y == p.y) {
          seen = true;
          break;
        }
      if (!seen) pts.push_back(p);
    }
    dir.reserve(pts.size());
    for (const TAcadPoint& p : pts) dir.push_back(Angle2D(kO, p));
    double best = 0;
    std::size_t bi = 0, bj = 0;
    for (std::size_t i = 0; i < pts.size(); ++i)
      for (std::size_t j = 0; j < pts.size(); ++j) {
        if (i == j) continue;
        const double a = Folded(Sweep(dir[i], dir[j]));
        if (a > best) {
          best = a;
          bi = i;
          bj = j;
        }
      }
    TAcadPoint P1 = pts[bi], P2 = pts[bj];
    long double a1 = dir[bi], a2 = dir[bj];
    if (Sweep(a1, a2) > Sweep(a2, a1)) {
      std::swap(P1, P2);
      std::swap(a1, a2);
    }
    double arc = Sweep(a1, a2);
    // Footprints seen over more than half the horizon: the short way between
    // the widest pair would leave some of them off the arc and the outline
    // open there. The arc then runs round everything the footprints cover,
    // the widest uncovered part left out (the whole rim when none is).
    TAcadPoint before, after;
    const double gap = WidestUncovered(rim, before, after);
    if (gap < M_PI - kHalfHorizonTol) {
      sw.enclosed = gap <= 0;
      if (sw.enclosed) before = after = rim.front();
      P1 = after;
      P2 = before;
      a1 = Angle2D(kO, P1);
      a2 = Angle2D(kO, P2);
      arc = sw.enclosed ? kTwoPiD : Sweep(a1, a2);
    }
    if (info) {
      info->rimArc = true;
      info->a1 = static_cast<double>(a1);
      info->arc = arc;
    }
    const long long K = static_cast<long long>(std::trunc(arc / static_cast<double>(kRimStep)));
    TAcadPoint prev = P1;
    mapped.assign(1, P1);
    for (long long k = 1; k <= K; ++k) {
      const TAcadPoint p = PolarPoint(kO, a1 + static_cast<long double>(k) * kRimStep, R);
      AddSegment(out, prev, p);
      prev = p;
      if (sink) mapped.push_back(p);
    }
    AddSegment(out, prev, P2);
    if (sink) {
      mapped.push_back(P2);
      sink->RimArc(mapped);
    }
  }

}

// North up.
void Turn(TLineList& out, long double rot) {
  if (rot == 0) return;
  auto turn = [&](TAcadPoint& p) { p = PolarPoint(kO, Angle2D(kO, p) + rot, Distance2D(kO, p)); };
  for (TLineEnt& e : out) {
    turn(e.st);
    turn(e.ed);
  }
}

// --- Hidden segments ----------------------------------------------------------
//
// Most sampled segments lie deep inside the covered region and cannot be on
// its outline; they only cost the trace time. Every edge above the plane is
// projected together with its walls (the radial segments from its two ends
// out to the rim) and the rim arc lies across those walls, so each such edge
// closes a "curtain": the part of the map between its curve and the rim, over
// the directions the curve spans. No point of a curtain can see the outside of
// the soup. A segment whose every point is more than kHiddenMargin inside the
// curtains is therefore never on the outline, never touches it and never cuts
// a piece of it, and the trace gives the same outline without it.
//
// The curtains are summed up by direction bins: for a bin that a curtain spans
// fully, the curve stays within the largest end radius of the segments of the
// curve over that bin, and everything beyond that radius up to the rim chords
// is covered. A segment is hidden when, over its directions widened by the
// margin, it keeps more than the margin beyond those radii and inside the rim
// chords.
//
// The merge step joins touching segments that run on within 0.01 of one
// line. A hidden run is therefore cut only where the merge step would not
// join it to the kept part of its curve (CurveJoins follows the merge step
// along the curve), and the first and last segments of a curve (which meet
// other curves and the walls at the building's corners) always stay.

constexpr double kHiddenMargin = 1.0;                 // drawing units
constexpr int kDirectionBins = 2880;                  // 0.125° each
constexpr double kBinWidth = kTwoPiD / kDirectionBins;
constexpr double kAngleSlack = 1e-9;

double Azimuth(double x, double y) {
  const double a = std::atan2(y, x);
  return a < 0 ? a + kTwoPiD : a;
}

// Counter-clockwise angle from a to b in [0, 2 pi).
double Ccw(double a, double b) {
  double d = std::fmod(b - a, kTwoPiD);
  if (d < 0) d += kTwoPiD;
  return d;
}

struct TFlatPoint {
  double x, y;
};

TFlatPoint FlatPoint(const TAcadPoint& p) { return {static_cast<double>(p.x), static_cast<double>(p.y)}; }

double DistanceToOrigin(const TFlatPoint& a, const TFlatPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? -(a.x * dx + a.y * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double px = a.x + t * dx, py = a.y + t * dy;
  return std::sqrt(px * px + py * py);
}

// Distance of p from the line through a and b.
double LineOffset(const TFlatPoint& a, const TFlatPoint& b, const TFlatPoint& p) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len = std::sqrt(dx * dx + dy * dy);
  if (len <= 0) return 0;
  return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / len;
}

// For the segments [first, last) of one curve: whether the merge step joins
// the run ending at k onto segment k + 1 (joins[k - first]). The merge step
// walks the list in order and joins a segment (with what it has taken in) to
// the next one that touches it within 0.01 of its line; along a curve that
// is the next segment of the curve.
void CurveJoins(const TLineList& out, std::size_t first, std::size_t last, std::vector<char>& joins) {
  joins.assign(last - first, 0);
  TLineEnt cur = out[first];
  for (std::size_t k = first; k + 1 < last; ++k) {
    TLineEnt nxt = out[k + 1];
    const long double l = Distance2D(cur.st, cur.ed);
    auto onCur = [&](const TAcadPoint& x) {
      return std::fabs(Distance2D(cur.st, x) + Distance2D(cur.ed, x) - l) < 1e-5L;
    };
    // Collinear2D asks both ends within 0.01 of the line; its directions
    // snap to the axes within 1e-5, which moves them by far less than the
    // 0.02 ruled out here.
    const TFlatPoint cs = FlatPoint(cur.st), ce = FlatPoint(cur.ed);
    if (l >= 1 && Distance2D(cur.st, nxt.st) <= 4 * l && Distance2D(cur.st, nxt.ed) <= 4 * l &&
        (LineOffset(cs, ce, FlatPoint(nxt.st)) > 0.02 || LineOffset(cs, ce, FlatPoint(nxt.ed)) > 0.02)) {
      cur = nxt;
      continue;
    }
    if (l > 1e-5L && (onCur(nxt.st) || onCur(nxt.ed)) && Collinear2D(cur.st, cur.ed, nxt.st, nxt.ed)) {
      joins[k - first] = 1;
      FarthestPair(cur.st, cur.ed, nxt.st, nxt.ed, nxt.st, nxt.ed);
    }
    cur = nxt;
  }
}

void CullHidden(TLineList& out, const TProjection& info, long double rot) {
  if (!info.rimArc || info.curves.empty()) return;
  const double a1 = Ccw(0, info.a1 + static_cast<double>(rot));
  const double m = kHiddenMargin;
  // Inside every rim chord (0.25° apart, the last one shorter).
  const double rimInside = info.R * std::cos(0.5 * static_cast<double>(kRimStep)) * (1 - 1e-12) - m;
  const bool wholeRim = info.arc >= kTwoPiD - kAngleSlack;
  constexpr double kOpen = std::numeric_limits<double>::infinity();
  std::vector<double> U(kDirectionBins, kOpen);
  std::vector<double> curveMax;
  bool anyCurtain = false;
  // Direction and radius of every end, once.
  const std::size_t total = out.size();
  std::vector<double> azS(total), azE(total), rS(total), rE(total);
  for (std::size_t k = 0; k < total; ++k) {
    const TFlatPoint a = FlatPoint(out[k].st), b = FlatPoint(out[k].ed);
    azS[k] = Azimuth(a.x, a.y);
    azE[k] = Azimuth(b.x, b.y);
    rS[k] = std::sqrt(a.x * a.x + a.y * a.y);
    rE[k] = std::sqrt(b.x * b.x + b.y * b.y);
  }
  auto spanOf = [&](double aa, double ab, double& lo, double& len) {
    const double d = Ccw(aa, ab);
    if (d <= M_PI) {
      lo = aa;
      len = d;
    } else {
      lo = ab;
      len = kTwoPiD - d;
    }
  };

  for (const TProjectedCurve& cv : info.curves) {
    const std::size_t count = cv.last - cv.first;
    if (!cv.walled || count == 0 || count != cv.samples) continue;
    // A curve clear of the centre whose ends lie within the directions
    // spanned by its first and last point (less than half the horizon).
    double lo = 0, len = 0;
    spanOf(azS[cv.first], azE[cv.last - 1], lo, len);
    if (len <= kAngleSlack || len >= M_PI - 1e-6) continue;
    bool ok = true;
    for (std::size_t k = cv.first; k < cv.last && ok; ++k) {
      const TFlatPoint a = FlatPoint(out[k].st), b = FlatPoint(out[k].ed);
      if (k > cv.first && (out[k].st.x != out[k - 1].ed.x || out[k].st.y != out[k - 1].ed.y)) ok = false;
      if (DistanceToOrigin(a, b) <= m) ok = false;
      const double ta = Ccw(lo, azS[k]), tb = Ccw(lo, azE[k]);
      // Every end within the span.
      const double fa = ta > kTwoPiD - 1e-9 ? ta - kTwoPiD : ta, fb = tb > kTwoPiD - 1e-9 ? tb - kTwoPiD : tb;
      if (fa < -1e-9 || fb < -1e-9 || fa > len + 1e-9 || fb > len + 1e-9) ok = false;
    }
    if (!ok) continue;
    // The rim arc must lie across both walls, clear of its ends.
    if (!wholeRim && (Ccw(a1, lo) < 1e-6 || Ccw(a1, lo) + len > info.arc - 1e-6)) continue;
    // Largest end radius of the curve per bin, over the bins the curve touches.
    const long long base = static_cast<long long>(std::floor(lo / kBinWidth)) - 1;
    const long long top = static_cast<long long>(std::floor((lo + len) / kBinWidth)) + 1;
    curveMax.assign(static_cast<std::size_t>(top - base + 1), 0.0);
    for (std::size_t k = cv.first; k < cv.last; ++k) {
      double slo = 0, slen = 0;
      spanOf(azS[k], azE[k], slo, slen);
      double rel = Ccw(lo, slo);
      if (rel > kTwoPiD - 1e-6) rel -= kTwoPiD;
      const double r = std::max(rS[k], rE[k]);
      const long long j0 = static_cast<long long>(std::floor((lo + rel - kAngleSlack) / kBinWidth));
      const long long j1 = static_cast<long long>(std::floor((lo + rel + slen + kAngleSlack) / kBinWidth));
      for (long long j = std::max(j0, base); j <= std::min(j1, top); ++j) {
        double& v = curveMax[static_cast<std::size_t>(j - base)];
        v = std::max(v, r);
      }
    }
    // Bins the curtain spans fully.
    const long long f0 = static_cast<long long>(std::ceil((lo + kAngleSlack) / kBinWidth));
    const long long f1 = static_cast<long long>(std::floor((lo + len - kAngleSlack) / kBinWidth)) - 1;
    for (long long j = f0; j <= f1; ++j) {
      const double v = curveMax[static_cast<std::size_t>(j - base)];
      if (v <= 0) continue;  // not reached: cannot happen for a curve spanning the bin
      double& u = U[static_cast<std::size_t>(((j % kDirectionBins) + kDirectionBins) % kDirectionBins)];
      u = std::min(u, v);
      anyCurtain = true;
    }
  }
  if (!anyCurtain) return;

  auto hidden = [&](std::size_t k) {
    const double rmax = std::max(rS[k], rE[k]);
    if (rmax >= rimInside) return false;
    const double rmin = DistanceToOrigin(FlatPoint(out[k].st), FlatPoint(out[k].ed));
    if (rmin <= 2 * m) return false;
    const double widen = std::asin(m / rmin) * 1.01 + 1e-9;
    double lo = 0, len = 0;
    spanOf(azS[k], azE[k], lo, len);
    const long long j0 = static_cast<long long>(std::floor((lo - widen) / kBinWidth));
    const long long j1 = static_cast<long long>(std::floor((lo + len + widen) / kBinWidth));
    for (long long j = j0; j <= j1; ++j)
      if (!(U[static_cast<std::size_t>(((j % kDirectionBins) + kDirectionBins) % kDirectionBins)] < rmin - m))
        return false;
    return true;
  };

  std::vector<char> drop(out.size(), 0), joins;
  bool any = false;
  for (const TProjectedCurve& cv : info.curves) {
    if (cv.last - cv.first < 3) continue;
    // Never the first and the last segment of a curve.
    bool some = false;
    for (std::size_t k = cv.first + 1; k + 1 < cv.last; ++k) some |= (drop[k] = hidden(k)) != 0;
    if (!some) continue;
    // Runs end only where the merge step would not join across.
    CurveJoins(out, cv.first, cv.last, joins);
    auto clear = [&](std::size_t k) { return !joins[k - cv.first]; };  // k and k + 1 stay apart
    std::size_t k = cv.first + 1;
    while (k + 1 < cv.last) {
      if (!drop[k]) {
        ++k;
        continue;
      }
      std::size_t i = k, j = k;
      while (j + 1 < cv.last - 1 && drop[j + 1]) ++j;
      const std::size_t next = j + 1;
      while (i <= j && !clear(i - 1)) drop[i++] = 0;
      while (i <= j && !clear(j)) drop[j--] = 0;
      if (i <= j) any = true;
      k = next;
    }
  }
  if (!any) return;
  std::size_t w = 0;
  for (std::size_t k = 0; k < out.size(); ++k)
    if (!drop[k]) out[w++] = out[k];
  out.resize(w);
}
}  // namespace

void ProjectSkyMap(TSkyWorkspace& sw, const TLineList& AryLineEnt, long double R, long double rot,
                   const TAcadPoint& IDPOINT1, double mentaka, TProgress* progress, ISkyMapSink* sink) {
  Project(sw, AryLineEnt, R, IDPOINT1, mentaka, progress, sink, nullptr);
  Turn(sw.ws.AryShadoLine, rot);
}

bool GetTenkuLine(TSkyWorkspace& sw, const TLineList& AryLineEnt, const TSkySettings& settings, int typ,
                  const TAcadPoint& IDPOINT1, double mentaka, TProgress* progress) {
  const long double R = settings.R(typ);
  const long double rot = NorthRotation(settings.kita);
  TProjection info;
  Project(sw, AryLineEnt, R, IDPOINT1, mentaka, progress, nullptr, sw.cullHidden ? &info : nullptr);
  Turn(sw.ws.AryShadoLine, rot);
  if (sw.cullHidden) CullHidden(sw.ws.AryShadoLine, info, rot);
  TOutlineWorkspace& ws = sw.ws;
  if (ws.AryShadoLine.size() <= 2) return false;
  MergeOverlapLines(ws, progress);
  ws.AryRinkaku.clear();
  SplitAtIntersections(ws, progress);
  RemoveDupLines(ws, progress);
  GetMinCorner(ws);
  ws.PrevPoint = ws.MinCorner;
  ws.PrevPoint.y -= 1000;
  ws.StartPoint = GetStartVertex(ws);
  return TraceOutline(ws, progress);
}

bool WidestPair(const std::vector<TAcadPoint>& points, TAcadPoint& N, TAcadPoint& E) {
  if (points.size() < 2) return false;
  std::vector<long double> dir;
  dir.reserve(points.size());
  for (const TAcadPoint& p : points) dir.push_back(Angle2D(kO, p));
  double best = 0;
  std::size_t bi = 0, bj = 1;
  for (std::size_t i = 0; i < points.size(); ++i)
    for (std::size_t j = 0; j < points.size(); ++j) {
      if (i == j) continue;
      const double a = Folded(Sweep(dir[i], dir[j]));
      if (a > best) {
        best = a;
        bi = i;
        bj = j;
      }
    }
  N = points[bi];
  E = points[bj];
  if (Sweep(dir[bi], dir[bj]) > Sweep(dir[bj], dir[bi])) std::swap(N, E);
  return true;
}

namespace {

// Signed angle at O from the direction of a to that of b, in (-pi, pi].
long double Turn(const TAcadPoint& a, const TAcadPoint& b) {
  return std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
}

// Closest distance from O to the segment st-ed.
long double SegmentDistance(const TAcadPoint& st, const TAcadPoint& ed) {
  const long double dx = ed.x - st.x, dy = ed.y - st.y;
  const long double len2 = dx * dx + dy * dy;
  long double t = len2 > 0 ? -(st.x * dx + st.y * dy) / len2 : 0;
  t = std::clamp(t, 0.0L, 1.0L);
  return std::hypot(st.x + t * dx, st.y + t * dy);
}

// The nearest point where the ray O -> far meets the path between the
// positions lo and hi (segment index + fraction); false when it misses.
bool RayOnPath(const std::vector<TAcadPoint>& path, double lo, double hi, const TAcadPoint& far,
               TAcadPoint& hit, double& at) {
  bool found = false;
  long double best = 0;
  const long long k0 = std::max(0LL, static_cast<long long>(std::floor(lo)));
  const long long k1 = std::min(static_cast<long long>(path.size()) - 2, static_cast<long long>(std::ceil(hi)) - 1);
  for (long long k = k0; k <= k1; ++k) {
    const TAcadPoint& a = path[static_cast<std::size_t>(k)];
    const TAcadPoint& b = path[static_cast<std::size_t>(k) + 1];
    // O + t far = a + f (b - a), the ends of the piece included.
    const long double dx = b.x - a.x, dy = b.y - a.y;
    const long double det = far.x * dy - far.y * dx;
    if (std::fabs(det) <= 1e-12L * (std::fabs(far.x) + std::fabs(far.y)) * (std::fabs(dx) + std::fabs(dy)))
      continue;
    const long double f = (a.x * far.y - a.y * far.x) / det;
    const long double t = (a.x * dy - a.y * dx) / det;
    if (f < -1e-12L || f > 1 + 1e-12L || t <= 0 || t > 1) continue;
    const long double fc = std::clamp(f, 0.0L, 1.0L);
    const TAcadPoint x{a.x + fc * dx, a.y + fc * dy, 0};
    const long double d = Distance2D(kO, x);
    if (found && d >= best) continue;
    found = true;
    best = d;
    hit = x;
    at = static_cast<double>(k) + static_cast<double>(fc);
  }
  return found;
}

// The part of the horizon one sector of the triangle method measures.
void SetSector(TSkySector& s, double circle) {
  const TAcadPoint& first = s.samples.front();
  const TAcadPoint& last = s.samples.back();
  // Counter-clockwise from N to E.
  const bool ccw = s.turn >= 0;
  s.N = ccw ? first : last;
  s.E = ccw ? last : first;
  s.theta = std::fabs(s.turn) < 1e-12 ? 0 : Sweep(s.N, s.E);
  s.thetaDeg = Round3(s.theta * kRadToDeg);
  s.sector = circle * s.thetaDeg / 360;
}

// The sample points of one run of the outline inside the rim (`path`, in the
// order the triangles take it; `key` the corners on it by index): every
// corner, and between two corners rays at equal angles below 10°. The run is
// cut into sectors below half the horizon.
void RunSectors(std::vector<TAcadPoint> path, const std::vector<std::size_t>& key, long double R, double circle,
                std::vector<TSkySector>& out) {
  const long double eps = R * 0.000005L;
  TSkySector s;
  s.path = std::move(path);
  const std::vector<TAcadPoint>& p = s.path;
  std::vector<long double> phi(p.size(), 0);  // turn from path[0], summed along the path
  for (std::size_t k = 1; k < p.size(); ++k) phi[k] = phi[k - 1] + Turn(p[k - 1], p[k]);
  for (std::size_t i = 0; i + 1 < key.size(); ++i) {
    const std::size_t a = key[i], b = key[i + 1];
    const long double d = phi[b] - phi[a];
    s.samples.push_back(p[a]);
    s.at.push_back(static_cast<double>(a));
    if (std::fabs(d) < 1e-9L) continue;
    double V = d > 0 ? Sweep(p[a], p[b]) : Sweep(p[b], p[a]);
    if (std::fabs(V - static_cast<double>(std::fabs(d))) > 1e-6) V = static_cast<double>(std::fabs(d));
    const long long steps = static_cast<long long>(std::trunc(V / kMaxSampleAngle + 1));
    const long double J = Angle2D(kO, p[a]);
    const long double sign = d > 0 ? 1 : -1;
    for (long long e = 1; e < steps; ++e) {
      const TAcadPoint far = PolarPoint(kO, J + sign * static_cast<long double>(e) * V / steps, R - eps);
      TAcadPoint hit;
      double at = 0;
      if (RayOnPath(p, static_cast<double>(a), static_cast<double>(b), far, hit, at)) {
        s.samples.push_back(hit);
        s.at.push_back(at);
      }
    }
  }
  s.samples.push_back(p[key.back()]);
  s.at.push_back(static_cast<double>(key.back()));

  // The turn from each sample to the next; sectors of at most 170° each.
  const std::size_t m = s.samples.size();
  std::vector<long double> psi(m, 0);
  for (std::size_t j = 1; j < m; ++j) psi[j] = psi[j - 1] + Turn(s.samples[j - 1], s.samples[j]);
  const long double total = std::fabs(psi[m - 1]);
  const long double limit = 170 * kPi / 180;
  const std::size_t pieces = total < kPi - 1e-9L ? 1 : static_cast<std::size_t>(std::ceil(total / limit));
  std::size_t from = 0;
  for (std::size_t q = 1; q <= pieces; ++q) {
    std::size_t to = m - 1;
    if (q < pieces) {
      const long double target = total * static_cast<long double>(q) / static_cast<long double>(pieces);
      to = from + 1;
      while (to + 1 < m - 1 && std::fabs(psi[to + 1]) <= target) ++to;
    }
    TSkySector piece;
    piece.path = s.path;
    piece.samples.assign(s.samples.begin() + static_cast<std::ptrdiff_t>(from),
                         s.samples.begin() + static_cast<std::ptrdiff_t>(to) + 1);
    piece.at.assign(s.at.begin() + static_cast<std::ptrdiff_t>(from), s.at.begin() + static_cast<std::ptrdiff_t>(to) + 1);
    piece.turn = static_cast<double>(psi[to] - psi[from]);
    SetSector(piece, circle);
    out.push_back(std::move(piece));
    from = to;
    if (from >= m - 1) break;
  }
}

// The Part's single sector for an outline that nowhere runs along the rim:
// between the widest corner pair, the corners from the one listed just
// before E backwards, wrapping, to E, with rays below 10° between them.
void WidestPairSector(const TLineList& outline, const std::vector<TAcadPoint>& corners, long double R,
                      double circle, TSkySector& s) {
  const long double eps = R * 0.000005L;
  TAcadPoint N, E;
  WidestPair(corners, N, E);
  std::vector<TAcadPoint> order;
  const std::size_t k = static_cast<std::size_t>(
      std::find_if(corners.begin(), corners.end(), [&](const TAcadPoint& c) { return SamePoint2D(c, E, kTol); }) -
      corners.begin());
  const std::size_t m = corners.size();
  if (k < m) {
    order.reserve(m);
    for (std::size_t i = 0; i < m; ++i) order.push_back(corners[(k + m - 1 - i) % m]);
  } else {
    order = corners;
  }
  for (std::size_t i = 0; i + 1 < order.size(); ++i) {
    const TAcadPoint& c = order[i];
    const double V = Folded(Sweep(c, order[i + 1]));
    const long long steps = static_cast<long long>(std::trunc(V / kMaxSampleAngle + 1));
    const long double J = Angle2D(kO, c);
    s.samples.push_back(c);
    for (long long e = 1; e < steps; ++e) {
      const TAcadPoint far = PolarPoint(kO, J + static_cast<long double>(e) * V / steps, R - eps);
      TAcadPoint hit;
      if (FirstCrossed(outline, far, hit)) s.samples.push_back(hit);
    }
  }
  s.samples.push_back(order.back());
  s.N = N;
  s.E = E;
  s.theta = Folded(Sweep(N, E));
  s.turn = s.theta;
  s.thetaDeg = Round3(s.theta * kRadToDeg);
  s.sector = circle * s.thetaDeg / 360;
}

}  // namespace

bool GetSansyaPoints(const TLineList& outline, long double R, double scale, TSansyaPoints& out,
                     TTempPointList* AryTempPoint, bool skipTurnBack) {
  out = TSansyaPoints{};
  const long double eps = R * 0.000005L;
  const double Rp = static_cast<double>(R / scale);
  out.circle = Rp * Rp * M_PI;
  out.C3 = Round3(out.circle);
  if (AryTempPoint) {
    AryTempPoint->clear();
    AryTempPoint->reserve(100);
  }
  const std::size_t n = outline.size();
  // corner[i]: the vertex outline[i].ed is a corner.
  std::vector<char> corner(n, 0);
  auto examine = [&](std::size_t i, const TAcadPoint& V, const TAcadPoint& a, const TAcadPoint& b) {
    const double angle = Folded(TurnAngle(a, V, b));
    if (angle < kCornerAngle && (!skipTurnBack || angle > 0) && Distance2D(kO, V) + eps < R) {
      corner[i] = 1;
      out.corners.push_back(V);
      if (AryTempPoint)
        AryTempPoint->push_back(TTempPoint{static_cast<std::int32_t>(AryTempPoint->size()), V, {}});
    }
  };
  for (std::size_t i = 0; i + 1 < n; ++i) examine(i, outline[i].ed, outline[i].st, outline[i + 1].ed);
  if (n > 0) examine(n - 1, outline[n - 1].ed, outline[n - 1].st, outline[0].ed);

  // The extent of the outline seen from O: 2 pi less the widest gap between
  // the sorted directions of its vertices.
  {
    std::vector<double> dirs;
    dirs.reserve(n);
    for (const TLineEnt& s : outline)
      if (Distance2D(kO, s.st) > eps) dirs.push_back(static_cast<double>(Angle2D(kO, s.st)));
    std::sort(dirs.begin(), dirs.end());
    double gap = dirs.empty() ? kTwoPiD : kTwoPiD - (dirs.back() - dirs.front());
    for (std::size_t i = 1; i < dirs.size(); ++i) gap = std::max(gap, dirs[i] - dirs[i - 1]);
    out.span = kTwoPiD - gap;
  }

  if (out.corners.size() < 2) return false;

  // The outline runs along the rim where the sky reaches the horizon (gaps
  // between parts of the building, the open side of the view). Between two
  // such stretches it runs inside the rim: each of these runs is measured on
  // its own, so no triangle spans open sky.
  // A chain that breaks off (the drawn region loses the stretches it runs
  // along twice, such as the rim across a gap) ends a run there too.
  std::vector<char> rim(n, 0), brk(n, 0);
  std::size_t first = n;
  for (std::size_t i = 0; i < n; ++i) {
    rim[i] = SegmentDistance(outline[i].st, outline[i].ed) >= R - eps;
    brk[i] = Distance2D(outline[i].ed, outline[(i + 1) % n].st) > eps;
    if ((rim[i] || brk[i]) && first == n) first = i;
  }
  if (first == n) {
    TSkySector s;
    WidestPairSector(outline, out.corners, R, out.circle, s);
    out.sectors.push_back(std::move(s));
  } else {
    std::vector<std::size_t> run;  // segment indexes in chain order
    auto close = [&]() {
      if (run.empty()) return;
      // Reversed: the triangles take the outline counter-clockwise.
      std::vector<TAcadPoint> path;
      std::vector<std::size_t> key;
      path.reserve(run.size() + 1);
      for (std::size_t j = run.size(); j-- > 0;) {
        const std::size_t i = run[j];
        path.push_back(outline[i].ed);
        if (corner[i]) key.push_back(path.size() - 1);
      }
      path.push_back(outline[run.front()].st);
      run.clear();
      // The ends on the rim count where the run leaves the rim off the radius
      // of its first or last corner.
      const std::size_t last = path.size() - 1;
      auto off = [&](std::size_t end, std::size_t k) {
        return std::fabs(Distance2D(kO, path[end]) * std::sin(Turn(path[k], path[end]))) > 0.1L;
      };
      if (key.empty()) {
        key = {0, last};
      } else {
        if (key.front() != 0 && off(0, key.front())) key.insert(key.begin(), 0);
        if (key.back() != last && off(last, key.back())) key.push_back(last);
      }
      if (key.size() < 2) return;
      RunSectors(std::move(path), key, R, out.circle, out.sectors);
    };
    for (std::size_t step = 1; step <= n; ++step) {
      const std::size_t i = (first + step) % n;
      if (rim[i]) close();
      else run.push_back(i);
      if (brk[i]) close();
    }
    close();
  }
  if (out.sectors.empty()) return false;

  out.N = out.sectors.front().N;
  out.E = out.sectors.front().E;
  for (const TSkySector& s : out.sectors) {
    out.theta += s.theta;
    out.thetaDeg += s.thetaDeg;
    out.sector += s.sector;
    out.samples.insert(out.samples.end(), s.samples.begin(), s.samples.end());
  }
  if (out.sectors.size() > 1) out.thetaDeg = Round3(out.thetaDeg);
  return true;
}

namespace {

// The triangle of O, N and E with N the farther corner: base O-N, height of E
// over it. False when the lines do not meet or the height is 0.1 or less.
bool Triangle(TAcadPoint N, TAcadPoint E, TSansya& row) {
  if (Distance2D(kO, E) > Distance2D(kO, N)) std::swap(N, E);
  TAcadPoint F;
  if (!Intersect2D(N, kO, E, PolarPoint(E, Angle2D(kO, N) + kHalfPi, 100), false, F)) return false;
  row.teihen = static_cast<double>(Distance2D(kO, N));
  row.takasa = static_cast<double>(Distance2D(E, F));
  row.N = N;
  row.E = E;
  row.F = F;
  return row.takasa > 0.1;
}

// Builds the triangles of one sector so that they bound the sky the outline
// leaves: inscribed ones lie inside it, circumscribed ones hold it.
class TTriangles {
 public:
  TTriangles(const TSkySector& s, const TLineList& outline, long double R, double scale, TSansyaMode mode,
             TSansyaRows& out)
      : s_(s), outline_(outline), R_(R), eps_(R * 0.000005L), tol_(R * 1e-7L), scale_(scale), mode_(mode),
        out_(out) {}

  void Run() {
    const bool path = !s_.path.empty() && s_.at.size() == s_.samples.size();
    for (std::size_t i = 0; i + 1 < s_.samples.size(); ++i) {
      if (path)
        Pair({s_.samples[i], s_.at[i]}, {s_.samples[i + 1], s_.at[i + 1]}, 0);
      else
        Emit(Part(s_.samples[i], s_.samples[i + 1]));
    }
  }

 private:
  struct TSample {
    TAcadPoint p;
    double at;
  };

  // Outward offset of p from the chord N-E (positive away from O), with n the
  // unit normal; false when the chord runs through O.
  bool Normal(const TAcadPoint& N, const TAcadPoint& E, long double& nx, long double& ny, long double& c) const {
    const long double dx = E.x - N.x, dy = E.y - N.y;
    const long double len = std::hypot(dx, dy);
    if (len <= 1e-9L) return false;
    nx = dy / len;
    ny = -dx / len;
    c = nx * N.x + ny * N.y;
    if (c < 0) {
      nx = -nx;
      ny = -ny;
      c = -c;
    }
    return c > tol_;
  }

  // The path vertices strictly between two samples.
  std::pair<std::size_t, std::size_t> Between(const TSample& a, const TSample& b) const {
    const double lo = std::min(a.at, b.at), hi = std::max(a.at, b.at);
    std::size_t k0 = static_cast<std::size_t>(std::floor(lo)) + 1;
    std::size_t k1 = static_cast<std::size_t>(std::max(0.0, std::ceil(hi)));  // exclusive
    if (std::ceil(hi) == hi) k1 = static_cast<std::size_t>(hi);
    return {k0, std::max(k0, k1)};
  }

  void Pair(const TSample& a, const TSample& b, int depth) {
    TAcadPoint N = a.p, E = b.p;
    if (Distance2D(kO, E) > Distance2D(kO, N)) std::swap(N, E);
    long double nx = 0, ny = 0, c = 0;
    const auto [k0, k1] = Between(a, b);
    if (k0 >= k1 || !Normal(N, E, nx, ny, c)) {
      Emit(Part(a.p, b.p));
      return;
    }
    // The vertices farthest inward and outward of the chord.
    long double lo = 0, hi = 0;
    std::size_t kLo = k0;
    for (std::size_t k = k0; k < k1; ++k) {
      const long double off = nx * s_.path[k].x + ny * s_.path[k].y - c;
      if (off < lo) lo = off, kLo = k;
      if (off > hi) hi = off;
    }
    if (mode_ == TSansyaMode::Inscribed) {
      // The outline bulges toward the centre: split at its deepest vertex.
      if (lo < -tol_ && depth < 40) {
        const TSample m{s_.path[kLo], static_cast<double>(kLo)};
        Pair(a, m, depth + 1);
        Pair(m, b, depth + 1);
        return;
      }
      Emit(Part(a.p, b.p));
      return;
    }
    // Circumscribed: the chord moved out through the outline over its middle,
    // as long as the outline stays inside; else onto the tangent parallel to
    // the chord; where that leaves the map, the pair is split.
    TAcadPoint n2 = N, e2 = E;
    Moved(N, E, n2, e2);
    if (!Holds(n2, e2, k0, k1)) {
      const long double t = 1 + hi / c;
      n2 = TAcadPoint{N.x * t, N.y * t, 0};
      e2 = TAcadPoint{E.x * t, E.y * t, 0};
      if ((Distance2D(kO, n2) >= R_ || Distance2D(kO, e2) >= R_) && depth < 40) {
        TSample m;
        if (Middle(a, b, m)) {
          Pair(a, m, depth + 1);
          Pair(m, b, depth + 1);
          return;
        }
      }
    }
    Emit(Measured(n2, e2));
  }

  // The ray halfway between two samples, on the path.
  bool Middle(const TSample& a, const TSample& b, TSample& m) const {
    const long double turn = Turn(a.p, b.p);
    if (std::fabs(turn) < 1e-7L) return false;
    const TAcadPoint far = PolarPoint(kO, Angle2D(kO, a.p) + turn / 2, R_ - eps_);
    if (!RayOnPath(s_.path, std::min(a.at, b.at), std::max(a.at, b.at), far, m.p, m.at)) return false;
    return m.at > std::min(a.at, b.at) && m.at < std::max(a.at, b.at);
  }

  // Every path vertex between the two samples lies on O's side of n2-e2.
  bool Holds(const TAcadPoint& n2, const TAcadPoint& e2, std::size_t k0, std::size_t k1) const {
    long double nx = 0, ny = 0, c = 0;
    if (!Normal(n2, e2, nx, ny, c)) return false;
    for (std::size_t k = k0; k < k1; ++k)
      if (nx * s_.path[k].x + ny * s_.path[k].y - c > tol_) return false;
    return true;
  }

  // The chord through the outline over its middle (N the farther).
  void Moved(TAcadPoint& N, TAcadPoint& E, TAcadPoint& n2, TAcadPoint& e2) const {
    n2 = N;
    e2 = E;
    const TAcadPoint M{(N.x + E.x) * 0.5L, (N.y + E.y) * 0.5L, 0};
    TAcadPoint hit;
    const TLineEnt* seg = FirstCrossed(outline_, PolarPoint(kO, Angle2D(kO, M), R_ - eps_), hit);
    TAcadPoint G;
    const long double chord = Angle2D(N, E);
    if (seg && Intersect2D(seg->st, seg->ed, M, PolarPoint(M, chord + kHalfPi, 100), false, G)) {
      const long double gm = Distance2D(G, M);
      if (gm > 1e-5L && gm < R_ - eps_) {
        const TAcadPoint G2 = PolarPoint(G, chord, 100);
        TAcadPoint X;
        if (Intersect2D(G, G2, kO, N, false, X) && Distance2D(kO, X) < R_) n2 = X;
        if (Intersect2D(G, G2, kO, E, false, X) && Distance2D(kO, X) < R_) e2 = X;
      }
    }
  }

  // The Part's triangle of two samples in this mode.
  std::optional<TSansya> Part(TAcadPoint N, TAcadPoint E) const {
    if (Distance2D(kO, E) > Distance2D(kO, N)) std::swap(N, E);
    if (mode_ == TSansyaMode::Circumscribed) {
      TAcadPoint n2, e2;
      Moved(N, E, n2, e2);
      return Measured(n2, e2);
    }
    return Measured(N, E);
  }

  std::optional<TSansya> Measured(const TAcadPoint& N, const TAcadPoint& E) const {
    TSansya row;
    if (!Triangle(N, E, row)) return std::nullopt;
    return row;
  }

  void Emit(std::optional<TSansya> row) {
    if (!row) return;
    row->no = static_cast<std::int32_t>(out_.rows.size() + 1);
    row->menseki = Round3(Round5(row->teihen / scale_) * Round5(row->takasa / scale_ * 0.5));
    out_.sum += row->menseki;
    out_.rows.push_back(*row);
  }

  const TSkySector& s_;
  const TLineList& outline_;
  long double R_, eps_, tol_;
  double scale_;
  TSansyaMode mode_;
  TSansyaRows& out_;
};

}  // namespace

TSansyaRows GetSansya(const TSansyaPoints& pts, const TLineList& outline, long double R, double scale,
                      TSansyaMode mode) {
  TSansyaRows out;
  for (const TSkySector& s : pts.sectors) TTriangles(s, outline, R, scale, mode, out).Run();
  return out;
}

double SansyaValue(const TSansyaPoints& pts, double S) {
  const double P = Round3(pts.sector - S);
  return (pts.C3 - P) / pts.C3 * 100;
}

TTenkuRitu GetTenkuRitu(TSkyWorkspace& sw, const TSkySettings& settings, int typ, ISkyAreaHost* area) {
  TTenkuRitu r;
  TLineList& outline = sw.ws.AryShadoLine;
  const long double R = settings.R(typ);
  const double scale = settings.syakudo;
  r.outline = outline.size() > 2;
  std::optional<double> measured;
  if (r.outline && area) {
    std::vector<TAcadPoint> vertices;
    vertices.reserve(outline.size());
    for (const TLineEnt& s : outline)
      vertices.push_back(TAcadPoint{s.st.x + settings.IDPOINT2.x, s.st.y + settings.IDPOINT2.y, 0});
    measured = area->PolygonArea(vertices, settings.layer);
  }
  const bool corners = GetSansyaPoints(outline, R, scale, r.points, &sw.ws.AryTempPoint);
  if (measured && !sw.enclosed) {
    r.areaP = Round3(*measured / scale / scale);
    r.areacmd = Round3((r.points.C3 - r.areaP) / r.points.C3 * 100);
  }
  if (corners) {
    r.inscribed = GetSansya(r.points, outline, R, scale, TSansyaMode::Inscribed);
    r.circumscribed = GetSansya(r.points, outline, R, scale, TSansyaMode::Circumscribed);
    if (!r.inscribed.rows.empty()) r.naisetu = SansyaValue(r.points, r.inscribed.sum);
    if (!r.circumscribed.rows.empty()) r.gaisetu = SansyaValue(r.points, r.circumscribed.sum);
    r.triangles = !r.inscribed.rows.empty() && !r.circumscribed.rows.empty();
    r.notApplicable = r.triangles && sw.enclosed;
  }
  outline.clear();
  return r;
}

}  // namespace shado::sky
