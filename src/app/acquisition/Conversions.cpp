/*
 * Turns the entities read from a selection into straight 3D edges, all appended to AryShadoLine.
 * Line thickness becomes a top edge plus two verticals along the line's normal. Polyline spans
 * become lines or, when bulged, arcs. Arcs, circles and ellipses become chords of a fixed step.
 * ConvertAll fixes the order, because ConvertPolylines feeds AryArcEnt for ConvertArcs and
 * ExtrudeLines must see only the lines that were read.
 */
#include "app/acquisition/Conversions.h"

#include <cmath>

#include "base/Angles.h"

namespace shado::acquisition {

namespace {

constexpr long double kDegToRad = base::kDegToRadL;
constexpr long double kRadToDeg = base::kRadToDegL;
const TAcadPoint kUp{0, 0, 1};

// Every produced edge has thickness 0, so a later ExtrudeLines pass would not raise it again. The
// normal is (0, 0, 1) unless one is given.
TLineEnt Edge(const TAcadPoint& st, const TAcadPoint& ed, const TAcadPoint& normal = kUp) {
  TLineEnt e;
  e.st = st;
  e.ed = ed;
  e.atumi = 0;
  e.code210 = normal;
  return e;
}

TAcadPoint Raised(TAcadPoint p, long double dz) {
  p.z += dz;
  return p;
}

TAcadPoint Cross(const TAcadPoint& a, const TAcadPoint& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

TAcadPoint Unit(const TAcadPoint& v) {
  const long double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero vector comes back unchanged rather than dividing by zero.
  if (l == 0) return v;
  return ScaleVector(v, 1 / l);
}

}  // namespace

void TAcquisitionLists::Clear() {
  AryShadoLine.clear();
  AryCircleEnt.clear();
  AryArcEnt.clear();
  AryEllipseEnt.clear();
  AryLwpEnt.clear();
  AryLwpEle.clear();
  AryMergeLine.clear();
}

void ClearAryEnt(TAcquisitionLists& lists) {
  lists.AryArcEnt.clear();
  lists.AryCircleEnt.clear();
  lists.AryEllipseEnt.clear();
  lists.AryLwpEnt.clear();
  lists.AryMergeLine.clear();
}

void ExtrudeLines(TAcquisitionLists& lists) {
  TLineList& out = lists.AryShadoLine;
  // The size is fixed before the loop, so edges appended here are never visited and extruded
  // again.
  const std::size_t n = out.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (out[i].atumi == 0) continue;
    // Example: a line from (0,0,0) to (10,0,0) with thickness 3 and normal (0,0,1) gives lift
    // (0,0,3). It appends the top edge (0,0,3)-(10,0,3) and verticals at x = 0 and x = 10.
    const TAcadPoint lift = ScaleVector(out[i].code210, out[i].atumi);
    // st and ed are copied before push_back, because appending can reallocate and invalidate
    // references into out. out[i] is safe to use afterwards because it is reached by index.
    const TAcadPoint st = out[i].st;
    const TAcadPoint ed = out[i].ed;
    out.push_back(Edge(AddVector(st, lift), AddVector(ed, lift)));
    out[i].atumi = 0;
    out[i].code210 = kUp;
    out.push_back(Edge(st, AddVector(st, lift)));
    out.push_back(Edge(ed, AddVector(ed, lift)));
  }
}

void ConvertPolylines(TAcquisitionLists& lists) {
  for (const TLwpEnt& head : lists.AryLwpEnt) {
    std::vector<const TLwpEle*> verts;
    // Vertices join their header by handle and keep their order in AryLwpEle. The whole vertex
    // list is scanned once per header.
    for (const TLwpEle& v : lists.AryLwpEle)
      if (v.hand == head.hand) verts.push_back(&v);
    if (verts.empty()) continue;
    // Bit 1 of code70 marks a closed polyline. Repeating the first vertex adds the closing span
    // from the last vertex back to the first.
    if (head.code70 & 1) verts.push_back(verts.front());

    TLineList straight;
    for (std::size_t k = 0; k + 1 < verts.size(); ++k) {
      const TLwpEle& a = *verts[k];
      const TLwpEle& b = *verts[k + 1];
      if (a.code42 != 0) {
        TArcEnt arc;
        long double st = 0, ed = 0;
        // A bulged span goes to AryArcEnt in degrees and carries the header's thickness, so
        // ConvertArcs (run after this) draws and extrudes it. Only straight spans are collected
        // for the thickness below.
        BulgeToArc(a.code10, b.code10, a.code42, arc.center, arc.hankei, st, ed);
        arc.stdeg = static_cast<double>(st * kRadToDeg);
        arc.eddeg = static_cast<double>(ed * kRadToDeg);
        arc.atumi = head.atumi;
        arc.code210 = head.code210;
        lists.AryArcEnt.push_back(arc);
      } else {
        const TLineEnt line = Edge(a.code10, b.code10, head.code210);
        lists.AryShadoLine.push_back(line);
        straight.push_back(line);
      }
    }
    if (head.atumi != 0) {
      const long double t = head.atumi;
      for (const TLineEnt& s : straight) {
        // Thickness rises along z here, not along the normal. Each straight span gets a top copy,
        // a vertical at its start and a vertical running down from the top at its end.
        TLineEnt top = s, up = s, down = s;
        top.st = Raised(s.st, t);
        top.ed = Raised(s.ed, t);
        up.st = s.st;
        up.ed = Raised(s.st, t);
        down.st = Raised(s.ed, t);
        down.ed = s.ed;
        lists.AryShadoLine.push_back(top);
        lists.AryShadoLine.push_back(up);
        lists.AryShadoLine.push_back(down);
      }
    }
  }
}

void ConvertArcs(TAcquisitionLists& lists, double stepDeg) {
  for (const TArcEnt& arc : lists.AryArcEnt) {
    const double a0 = arc.stdeg;
    double a1 = arc.eddeg;
    // An arc that crosses 0 degrees stores its end below its start. For example, 350 to 20 becomes
    // 350 to 380, a 30-degree span.
    if (a1 < a0) a1 += 360;
    // Example with a 10-degree step: an arc from 0 to 25 gives n = 2. That makes points at 0, 10
    // and 20 plus the end at 25, which is three chords.
    const long long n = static_cast<long long>(std::trunc((a1 - a0) / stepDeg));
    std::vector<TAcadPoint> pts;
    pts.reserve(static_cast<std::size_t>(n) + 2);
    for (long long k = 0; k <= n; ++k)
      pts.push_back(PolarPoint(arc.center, (a0 + static_cast<double>(k) * stepDeg) * kDegToRad, arc.hankei));
    pts.push_back(PolarPoint(arc.center, a1 * kDegToRad, arc.hankei));

    const std::size_t first = lists.AryShadoLine.size();
    for (std::size_t k = 0; k + 1 < pts.size(); ++k) lists.AryShadoLine.push_back(Edge(pts[k], pts[k + 1], arc.code210));
    if (arc.atumi == 0) continue;
    const long double t = arc.atumi;
    const std::size_t last = lists.AryShadoLine.size();
    for (std::size_t i = first; i < last; ++i) {
      // The chord is copied before push_back, since appending to the same vector can reallocate
      // it.
      const TLineEnt c = lists.AryShadoLine[i];
      lists.AryShadoLine.push_back(Edge(Raised(c.st, t), Raised(c.ed, t)));
    }
    for (std::size_t i = first; i < last; ++i) {
      const TAcadPoint s = lists.AryShadoLine[i].st;
      lists.AryShadoLine.push_back(Edge(s, Raised(s, t)));
    }
    // The verticals above stand at each chord's start, so this one adds the vertical at the arc's
    // last point. At least one chord always exists, because pts holds the n + 1 steps plus the
    // end.
    const TAcadPoint e = lists.AryShadoLine[last - 1].ed;
    lists.AryShadoLine.push_back(Edge(e, Raised(e, t)));
  }
}

void ArbitraryAxes(const TAcadPoint& normal, TAcadPoint& xAxis, TAcadPoint& yAxis) {
  const TAcadPoint n = Unit(normal);
  // The 1/64 threshold is the DXF arbitrary-axis test. A normal close to the z axis takes its x
  // axis from world y × normal, and any other normal uses world z × normal. For normal (0,0,1)
  // this gives x = (1,0,0) and y = (0,1,0).
  const long double limit = 1.0L / 64;
  if (std::fabs(n.x) < limit && std::fabs(n.y) < limit)
    xAxis = Unit(Cross({0, 1, 0}, n));
  else
    xAxis = Unit(Cross({0, 0, 1}, n));
  yAxis = Unit(Cross(n, xAxis));
}

void ConvertCircles(TAcquisitionLists& lists, double stepDeg) {
  const long double s = stepDeg * kDegToRad;
  // The step is rounded to a whole number of points around the full turn. A 10-degree step gives
  // 36 points. Fewer than 2 points cannot form a ring, so every circle is skipped then.
  const long long m = std::llround(static_cast<double>(2 * kPi / s));
  for (const TCircleEnt& c : lists.AryCircleEnt) {
    if (m < 2) continue;
    TAcadPoint ax, ay;
    ArbitraryAxes(c.code210, ax, ay);
    std::vector<TAcadPoint> pts;
    pts.reserve(static_cast<std::size_t>(m));
    // Points run from angle s to 2π in the circle's own plane. The modulo below joins the last
    // point back to the first.
    for (long long k = 1; k <= m; ++k) {
      const TAcadPoint local = PolarPoint({0, 0, 0}, static_cast<long double>(k) * s, c.hankei);
      pts.push_back(AddVector(c.center, AddVector(ScaleVector(ax, local.x), ScaleVector(ay, local.y))));
    }
    for (std::size_t k = 0; k < pts.size(); ++k)
      lists.AryShadoLine.push_back(Edge(pts[k], pts[(k + 1) % pts.size()], c.code210));
  }
}

void ConvertEllipses(TAcquisitionLists& lists, double stepDeg) {
  const double s = static_cast<double>(stepDeg * kDegToRad);
  // This check also rejects a NaN step, which would otherwise leave the while loop never
  // advancing.
  if (!(s > 0)) return;
  for (const TEllipseEnt& el : lists.AryEllipseEnt) {
    const TAcadPoint& v = el.endpoint;
    // The major radius is the length of the stored major-axis vector. A zero vector has no
    // direction, so that ellipse is skipped.
    const long double a = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (a == 0) continue;
    const TAcadPoint u = ScaleVector(v, 1 / a);
    // w = u × n, so the minor axis n × u is −w. That is why the sine term is subtracted. The minor
    // radius is the major radius times the ratio.
    const TAcadPoint w = Cross(u, Unit(el.code210));
    auto at = [&](double th) {
      return AddVector(el.center, SubVector(ScaleVector(u, a * std::cos(th)), ScaleVector(w, a * el.henpei * std::sin(th))));
    };
    const double th0 = static_cast<double>(el.kaisi * kDegToRad);
    double th1 = static_cast<double>(el.owari * kDegToRad);
    // An elliptical arc across parameter 0 stores an end below its start; it
    // runs counter-clockwise through 0 like an arc does.
    if (th1 < th0) th1 += static_cast<double>(2 * kPi);
    TAcadPoint prev = at(th0);
    double th = th0;
    while (th < th1) {
      th += s;
      // The last step is clamped to the end parameter, so the curve ends exactly there. Steps
      // whose points coincide within kPointTol add no edge.
      if (th > th1) th = th1;
      const TAcadPoint p = at(th);
      if (!SamePoint3D(prev, p, kPointTol)) lists.AryShadoLine.push_back(Edge(prev, p));
      prev = p;
    }
  }
}

void ConvertAll(TAcquisitionLists& lists) {
  ExtrudeLines(lists);
  // Polylines must run before arcs, because their bulged spans become entries of AryArcEnt.
  // AryLwpEle is left in place by ClearAryEnt.
  ConvertPolylines(lists);
  ConvertArcs(lists);
  ConvertCircles(lists);
  ConvertEllipses(lists);
  ClearAryEnt(lists);
}

}  // namespace shado::acquisition
