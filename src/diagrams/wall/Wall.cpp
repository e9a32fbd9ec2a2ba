/*
 * Computes the shadow a building casts on a vertical wall, in wall coordinates. SetupKabeEnt
 * orients the wall and fixes its end heights. ComputeKabeLine builds the elevation grid and then,
 * for each time in the window, calls MakeKabeLine. That call fills the workspace's AryShadoLine
 * with the segments from KabeSegments, traces them into outlines and hands each outline to a
 * callback that clips it with ClipToWall. AryShadoLine is shared state and is cleared after each
 * trace.
 */
#include "diagrams/wall/Wall.h"

#include "base/TimeText.h"

#include <cmath>

#include "base/Angles.h"

namespace shado::diagrams {

namespace {

// The tolerance, in drawing units, for treating two plan points as equal.
constexpr double kSameTol = 0.00001;
constexpr long double kPi = base::kPiL;

// The crossing of side a-b with the line x = c (vertical) or y = c.
TAcadPoint CrossAt(const TAcadPoint& a, const TAcadPoint& b, bool vertical, double c) {
  // The fraction along a-b at which the chosen coordinate equals c. CutSide calls this only when
  // one end is inside and the other is not, so the two ends differ in that coordinate.
  const long double f = vertical ? (c - a.x) / (b.x - a.x) : (c - a.y) / (b.y - a.y);
  TAcadPoint p = SetAcadPoint(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, 0);
  // Setting the coordinate exactly to c stops rounding from leaving the point just outside the
  // bound.
  if (vertical) p.x = c; else p.y = c;
  return p;
}

// Cuts side a-b to the half plane `inside`; false when nothing is left.
template <class Inside>
bool CutSide(TAcadPoint& a, TAcadPoint& b, Inside inside, bool vertical, double c) {
  // If both ends are inside, the side is kept unchanged; if one end is outside, that end moves to
  // the crossing.
  const bool ia = inside(a), ib = inside(b);
  if (!ia && !ib) return false;
  if (!ia) a = CrossAt(a, b, vertical, c);
  else if (!ib) b = CrossAt(a, b, vertical, c);
  return true;
}

}  // namespace

double WallLength(const TLineEnt& k) { return static_cast<double>(Distance2D(k.st, k.ed)); }

double WallHeight(const TLineEnt& k) {
  const double b = static_cast<double>(std::max(k.st.z, k.ed.z));
  return b > 0 ? b : kDefaultWallHeight;
}

bool SetupKabeEnt(const TAcadPoint& st, const TAcadPoint& ed, double atumi, const TLineList& AryLineEnt,
                  TLineEnt& KabeEnt) {
  // Returns false for an empty building or a wall line of zero plan length.
  if (AryLineEnt.empty() || SamePoint2D(st, ed, kSameTol)) return false;
  const long double dx = ed.x - st.x, dy = ed.y - st.y, len = std::hypot(dx, dy);
  // The building side: from the wall line toward the first building point
  // off the line.
  long double side = 0;
  for (const TLineEnt& e : AryLineEnt) {
    for (const TAcadPoint* p : {&e.st, &e.ed}) {
      // c is the signed perpendicular distance from the wall line, positive to the left of st ->
      // ed. For st (0,0), ed (10,0) and p (5,3): c = (10*3 - 0)/10 = 3.
      const long double c = (dx * (p->y - st.y) - dy * (p->x - st.x)) / len;
      if (std::fabs(c) > 1e-3L) {
        side = c;
        break;
      }
    }
    // Only the first point lying more than 1e-3 off the line decides the side.
    if (side != 0) break;
  }
  if (side == 0) return false;
  KabeEnt = TLineEnt{};
  // Seen from the building, st is the left end: the building lies to the
  // right of st -> ed.
  KabeEnt.st = side < 0 ? st : ed;
  KabeEnt.ed = side < 0 ? ed : st;
  KabeEnt.atumi = atumi;
  for (TAcadPoint* p : {&KabeEnt.st, &KabeEnt.ed}) {
    // A z of 0 becomes the default height, and then a thickness larger than z raises it.
    if (p->z == 0) p->z = kDefaultWallHeight;
    if (atumi > p->z) p->z = atumi;
  }
  return true;
}

bool KabeSegments(const TLineList& AryLineEnt, const TLineEnt& KabeEnt, const TSunSettings& sun, double t,
                  bool chk, TLineList& out) {
  out.clear();
  if (AryLineEnt.empty()) return false;
  const TAcadPoint& st = KabeEnt.st;
  const TAcadPoint& ed = KabeEnt.ed;
  const long double L = Distance2D(st, ed);
  // Written as !(L > 0) so that a NaN length is rejected as well.
  if (!(L > 0)) return false;
  const long double a0 = Angle2D(st, ed);
  // W1 and W2 prolong the wall line by 100 wall lengths each way for the crossing test.
  const TAcadPoint W1 = PolarPoint(st, a0 + kPi, 100 * L);
  const TAcadPoint W2 = PolarPoint(ed, a0, 100 * L);
  double azimuth = 0, ratio = 1;
  GetTaiyouIti(sun, t, azimuth, ratio);
  const long double SA = ShadowAngle(sun, azimuth);
  // A non-positive ratio gives no segments; ratio is used as a divisor below.
  if (!(ratio > 0)) return false;

  if (chk) {
    bool crosses = false;
    for (const TLineEnt& e : AryLineEnt) {
      for (const TAcadPoint* p : {&e.st, &e.ed}) {
        // G is the ground end of p's shadow, z * ratio away along the shadow angle. One point
        // whose segment meets the prolonged wall is enough.
        TAcadPoint G = PolarPoint(*p, SA, p->z * ratio);
        G.z = 0;
        TAcadPoint x;
        if (Intersect2D(G, *p, W1, W2, true, x)) {
          crosses = true;
          break;
        }
      }
      if (crosses) break;
    }
    if (!crosses) return false;
  }

  const long double ux = (ed.x - st.x) / L, uy = (ed.y - st.y) / L;
  // Wall image of p: where its sun ray meets the wall line, at the height the
  // ray has there (both ways along the ray).
  auto image = [&](const TAcadPoint& p, TAcadPoint& top, TAcadPoint& foot) {
    // s is a second point on p's shadow direction, which sets the direction of the line
    // intersected with the wall.
    const TAcadPoint s = PolarPoint(p, SA, 100);
    TAcadPoint x;
    if (!Intersect2D(s, p, st, ed, false, x)) return false;
    // u projects the crossing onto the wall's unit direction. v is p's height minus the plan
    // distance divided by ratio: with z 10000, a distance of 4000 and ratio 2, v = 8000 and the
    // foot is at -2000.
    const long double u = (x.x - st.x) * ux + (x.y - st.y) * uy;
    const long double v = p.z - Distance2D(x, p) / ratio;
    top = SetAcadPoint(u, v, 0);
    foot = SetAcadPoint(u, v - p.z, 0);
    return true;
  };
  for (const TLineEnt& e : AryLineEnt) {
    TAcadPoint A, A0, B, B0;
    // The whole edge is dropped if the ray from either end misses the wall line.
    if (!image(e.st, A, A0) || !image(e.ed, B, B0)) continue;
    // Each edge gives four sides: its image, the two verticals down to the foot, and the foot
    // line.
    out.push_back(TLineEnt{0, A, B});
    out.push_back(TLineEnt{0, A, A0});
    out.push_back(TLineEnt{0, B, B0});
    out.push_back(TLineEnt{0, A0, B0});
  }
  return !out.empty();
}

int MakeKabeLine(TOutlineWorkspace& ws, const TLineList& AryLineEnt, const TLineEnt& KabeEnt,
                 const TSunSettings& sun, double t, bool chk, const TPolygonSink& sink, TProgress* progress) {
  // KabeSegments writes straight into the workspace's AryShadoLine, which TraceOutlines then
  // reads.
  if (!KabeSegments(AryLineEnt, KabeEnt, sun, t, chk, ws.AryShadoLine)) return 0;
  // The caller moves the bar; the outline routines only stop when asked.
  TStopOnly stopOnly(progress);
  // The stop wrapper is passed only when there is a progress object.
  const TOutlineResult r = TraceOutlines(ws, sink, progress ? &stopOnly : nullptr);
  // Clearing here lets the next call start from an empty chain.
  ws.AryShadoLine.clear();
  return r.polygons;
}

std::vector<TWallPolyline> ClipToWall(const TLineList& sides, double L, double B) {
  std::vector<TLineEnt> kept;
  for (const TLineEnt& s : sides) {
    TAcadPoint a = SetAcadPoint(s.st.x, s.st.y, 0), b = SetAcadPoint(s.ed.x, s.ed.y, 0);
    if (SamePoint2D(a, b, kSameTol)) continue;
    // The cuts run bottom, top, left, then right; each may shorten the side or drop it.
    if (!CutSide(a, b, [](const TAcadPoint& p) { return p.y >= 0; }, false, 0)) continue;
    if (!CutSide(a, b, [B](const TAcadPoint& p) { return p.y <= B; }, false, B)) continue;
    if (!CutSide(a, b, [](const TAcadPoint& p) { return p.x >= 0; }, true, 0)) continue;
    if (!CutSide(a, b, [L](const TAcadPoint& p) { return p.x <= L; }, true, L)) continue;
    kept.push_back(TLineEnt{0, a, b});
  }
  std::vector<TWallPolyline> out;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    // A new polyline starts whenever a side does not begin where the previous kept side ended, so
    // gaps left by the cuts split the chain.
    if (i == 0 || !SamePoint2D(kept[i].st, kept[i - 1].ed, kSameTol)) out.push_back({kept[i].st});
    out.back().push_back(kept[i].ed);
  }
  return out;
}

int TWallShadowResult::PolylineCount() const {
  int n = 0;
  for (const TWallTime& t : times) n += static_cast<int>(t.polylines.size());
  return n;
}

TWallShadowResult ComputeKabeLine(const TWallInputs& in, const TLineList& AryLineEnt, const TLineEnt& KabeEnt,
                                  const TSunSettings& sun, TOutlineWorkspace& ws, TProgress* progress) {
  TWallShadowResult r;
  r.L = WallLength(KabeEnt);
  r.B = WallHeight(KabeEnt);
  // Height lines every metre (every other one dashed), verticals every 5 m
  // and one at the wall's end.
  for (int i = in.senjou ? 1 : 0; i <= static_cast<int>(std::trunc(r.B / 1000)); ++i)
    r.grid.push_back({SetAcadPoint(0, 1000.0 * i, 0), SetAcadPoint(r.L, 1000.0 * i, 0), i % 2 == 1});
  // With L 12000 the verticals fall at 0, 5000 and 10000, and the end line at 12000 is added
  // because 2000 is left over.
  const int verticals = static_cast<int>(std::trunc(r.L / 5000));
  for (int g = 0; g <= verticals; ++g)
    r.grid.push_back({SetAcadPoint(5000.0 * g, 0, 0), SetAcadPoint(5000.0 * g, r.B, 0), false});
  if (r.L - 5000.0 * verticals > kSameTol)
    r.grid.push_back({SetAcadPoint(r.L, 0, 0), SetAcadPoint(r.L, r.B, 0), false});

  if (!(in.step > 0) || sun.GB_kaisi > sun.GB_owari) return r;
  // The 1e-9 guards against a quotient just below a whole number. For 8 to 16 at step 0.5, n is
  // 16, which gives 17 instants.
  const int n = static_cast<int>(std::trunc((sun.GB_owari - sun.GB_kaisi) / in.step + 1e-9));
  if (progress) {
    progress->SetMaximum(n + 1);
    progress->SetPosition(0);
  }
  for (int i = 0; i <= n; ++i) {
    const double t = sun.GB_kaisi + i * in.step;
    if (progress) {
      progress->Advance();
      progress->ProcessMessages();
      if (progress->IsCancelled()) {
        r.cancelled = true;
        break;
      }
    }
    TWallTime time;
    time.t = t;
    // Any time with a fractional part counts as not a whole hour.
    time.dashed = t - std::trunc(t) > 1e-9;
    const std::string text = TimeToHM(t);
    MakeKabeLine(ws, AryLineEnt, KabeEnt, sun, t, true, [&](const TOutlineWorkspace& w) {
      const std::vector<TWallPolyline> parts = ClipToWall(w.AryShadoLine, r.L, r.B);
      for (std::size_t k = 0; k < parts.size(); ++k) {
        // The first part is labelled at its end and every later part at its start, 0.2 text
        // heights down and to the right at -45°.
        const TAcadPoint& anchor = k == 0 ? parts[k].back() : parts[k].front();
        time.labels.push_back({text, PolarPoint(anchor, -kPi / 4, 0.2L * in.textHeight), 0});
        time.polylines.push_back(parts[k]);
      }
    }, progress);
    // Only instants that kept some polyline are stored.
    if (!time.polylines.empty()) r.times.push_back(std::move(time));
  }
  // Leaves the shared chain empty for whatever uses the workspace next.
  ws.AryShadoLine.clear();
  return r;
}

}  // namespace shado::diagrams
