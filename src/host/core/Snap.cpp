/*
 * Finds the object snap nearest a cursor position in plan. Model-space entities whose boxes and
 * plan shapes come within the aperture are gathered first. End, mid, perpendicular, node and
 * centre candidates from their pieces are then offered to one running minimum, followed by
 * intersections of nearby pieces, and the nearest point on an object only when nothing else was
 * found. A candidate counts only if its mode bit is set and it lies within the aperture; on a tie
 * the earlier one stays, so the order of the passes decides between equally distant candidates.
 */
#include "host/core/Snap.h"

#include <cmath>
#include <limits>
#include <vector>

#include "host/core/Document.h"
#include "host/core/EntityDefs.h"

namespace shado::host {

namespace {

constexpr double kTwoPi = 2 * M_PI;

bool onArc(const ShapePiece& p, const Vec3& q) {
  // A full circle contains every angle; otherwise the angle from the start must fall within the
  // sweep, with a small tolerance.
  if (p.sweep >= kTwoPi) return true;
  double a = std::fmod(std::atan2(q.y - p.centre.y, q.x - p.centre.x) - p.start, kTwoPi);
  if (a < 0) a += kTwoPi;
  return a <= p.sweep + 1e-12;
}

bool onSegment(const ShapePiece& p, const Vec3& q) {
  const double dx = p.b.x - p.a.x, dy = p.b.y - p.a.y;
  const double len2 = dx * dx + dy * dy;
  // Only the position along the line is checked, since candidates already lie on its line; a
  // zero-length segment holds nothing.
  if (len2 == 0) return false;
  const double t = ((q.x - p.a.x) * dx + (q.y - p.a.y) * dy) / len2;
  return t >= -1e-12 && t <= 1 + 1e-12;
}

bool on(const ShapePiece& p, const Vec3& q) { return p.arc ? onArc(p, q) : onSegment(p, q); }

// Crossings in plan of two pieces (z of the first piece's nearest end).
void crossings(const ShapePiece& p, const ShapePiece& q, std::vector<Vec3>& out) {
  if (!p.arc && !q.arc) {
    const double d1x = p.b.x - p.a.x, d1y = p.b.y - p.a.y, d2x = q.b.x - q.a.x, d2y = q.b.y - q.a.y;
    const double den = d1x * d2y - d1y * d2x;
    // Parallel segments, including overlapping collinear ones, give no crossing. With p
    // (0,0)-(2,0) and q (1,-1)-(1,1): den = 4, t = u = 0.5, giving (1,0).
    if (den == 0) return;
    const double t = ((q.a.x - p.a.x) * d2y - (q.a.y - p.a.y) * d2x) / den;
    const double u = ((q.a.x - p.a.x) * d1y - (q.a.y - p.a.y) * d1x) / den;
    if (t < -1e-12 || t > 1 + 1e-12 || u < -1e-12 || u > 1 + 1e-12) return;
    out.push_back(p.a + (p.b - p.a) * t);
    return;
  }
  // After the swap, p is always the arc.
  if (!p.arc) return crossings(q, p, out);
  std::vector<Vec3> cand;
  if (!q.arc) {
    // Line q against circle p.
    const double dx = q.b.x - q.a.x, dy = q.b.y - q.a.y;
    const double fx = q.a.x - p.centre.x, fy = q.a.y - p.centre.y;
    const double a = dx * dx + dy * dy, b = 2 * (fx * dx + fy * dy), c = fx * fx + fy * fy - p.radius * p.radius;
    const double disc = b * b - 4 * a * c;
    // Both roots of the quadratic along q's infinite line are kept, even the double root of a
    // tangent; the filter below drops those off either piece.
    if (a == 0 || disc < 0) return;
    for (double sgn : {-1.0, 1.0}) {
      const double t = (-b + sgn * std::sqrt(disc)) / (2 * a);
      cand.push_back({q.a.x + t * dx, q.a.y + t * dy, q.a.z});
    }
  } else {
    const double dx = q.centre.x - p.centre.x, dy = q.centre.y - p.centre.y, d = std::hypot(dx, dy);
    // Concentric circles, circles too far apart and one circle inside the other give no points; a
    // is the distance from p's centre to the common chord, and h is its half-length, clamped at 0
    // against rounding.
    if (d == 0 || d > p.radius + q.radius || d < std::fabs(p.radius - q.radius)) return;
    const double a = (p.radius * p.radius - q.radius * q.radius + d * d) / (2 * d);
    const double h = std::sqrt(std::max(0.0, p.radius * p.radius - a * a));
    const double mx = p.centre.x + a * dx / d, my = p.centre.y + a * dy / d;
    cand.push_back({mx + h * dy / d, my - h * dx / d, p.centre.z});
    cand.push_back({mx - h * dy / d, my + h * dx / d, p.centre.z});
  }
  // A candidate must lie on both pieces, which limits the circle results to the arcs' sweeps.
  for (const Vec3& c : cand)
    if (on(p, c) && on(q, c)) out.push_back(c);
}

Vec3 midpoint(const ShapePiece& p) {
  if (!p.arc) return (p.a + p.b) * 0.5;
  const double t = p.start + p.sweep / 2;
  return {p.centre.x + p.radius * std::cos(t), p.centre.y + p.radius * std::sin(t), p.centre.z};
}

// The foot of the perpendicular from `f` on a piece, when it lies on it.
std::optional<Vec3> foot(const ShapePiece& p, const Vec3& f) {
  if (!p.arc) {
    const double dx = p.b.x - p.a.x, dy = p.b.y - p.a.y, len2 = dx * dx + dy * dy;
    if (len2 == 0) return std::nullopt;
    const double t = ((f.x - p.a.x) * dx + (f.y - p.a.y) * dy) / len2;
    // Unlike onSegment, there is no tolerance here: a foot just past an end is dropped.
    if (t < 0 || t > 1) return std::nullopt;
    return p.a + (p.b - p.a) * t;
  }
  const double d = std::hypot(f.x - p.centre.x, f.y - p.centre.y);
  // A base point at the centre has no single foot on the circle.
  if (d == 0) return std::nullopt;
  const Vec3 q{p.centre.x + (f.x - p.centre.x) * p.radius / d, p.centre.y + (f.y - p.centre.y) * p.radius / d, p.centre.z};
  if (!onArc(p, q)) return std::nullopt;
  return q;
}

}  // namespace

std::optional<SnapPoint> FindSnap(const Document& doc, double x, double y, double aperture, int modes,
                                  const std::optional<Vec3>& from) {
  // The off bit suspends every mode, whatever other bits are set.
  if (modes & kSnapOff) return std::nullopt;
  std::optional<SnapPoint> best;
  double bestDist = std::numeric_limits<double>::infinity();
  auto consider = [&](const Vec3& p, SnapMode mode, double dist) {
    // Disabled modes, points beyond the aperture and ties with the current best are dropped, so
    // the first candidate found keeps a tie.
    if (!(modes & mode) || dist > aperture || dist >= bestDist) return;
    bestDist = dist;
    best = SnapPoint{p, mode};
  };
  auto distTo = [&](const Vec3& p) { return std::hypot(p.x - x, p.y - y); };

  // The shapes near the cursor.
  std::vector<Shape> near;
  for (const Entity& e : doc.modelSpace().entities()) {
    if (e.paperSpace) continue;
    const Box3 b = doc.extents(e);
    // The box test, padded by the aperture, rejects far entities before their shapes are built.
    if (b.empty() || x < b.min.x - aperture || x > b.max.x + aperture || y < b.min.y - aperture || y > b.max.y + aperture)
      continue;
    Shape s;
    if (!entityShape(e, s)) continue;
    if (shapeDistance(s, x, y) > aperture) {
      // A circle's centre snaps from inside it too.
      bool centreNear = false;
      for (const Vec3& c : s.centres) centreNear = centreNear || distTo(c) <= aperture;
      if (!centreNear) continue;
    }
    near.push_back(std::move(s));
  }
  for (const Shape& s : near) {
    for (const ShapePiece& p : s.pieces) {
      // Chord pieces (ellipse samples) and full circles give no end or midpoints.
      if (!p.chord && !(p.arc && p.sweep >= kTwoPi)) {
        consider(p.a, kSnapEnd, distTo(p.a));
        consider(p.b, kSnapEnd, distTo(p.b));
        consider(midpoint(p), kSnapMid, distTo(midpoint(p)));
      }
      // Perpendicular feet are offered only when a base point is given.
      if (from)
        if (auto f = foot(p, *from)) consider(*f, kSnapPerpendicular, distTo(*f));
    }
    for (const Vec3& n : s.nodes) consider(n, kSnapEnd, distTo(n));
    // Centres from the curve itself or from near the centre.
    for (const Vec3& c : s.centres) consider(c, kSnapCentre, std::min(distTo(c), shapeDistance(s, x, y)));
  }
  if (modes & kSnapIntersection) {
    std::vector<const ShapePiece*> pieces;
    for (const Shape& s : near)
      for (const ShapePiece& p : s.pieces)
        if (shapeDistance(Shape{{p}, {}, {}}, x, y) <= aperture) pieces.push_back(&p);
    std::vector<Vec3> found;
    for (size_t i = 0; i < pieces.size(); ++i)
      for (size_t j = i + 1; j < pieces.size(); ++j) crossings(*pieces[i], *pieces[j], found);
    for (const Vec3& c : found) {
      // Pieces of one polyline meet at their common vertex: that is an end point, not a crossing.
      bool end = false;
      for (const ShapePiece* p : pieces)
        end = end || (!p->arc && ((p->a - c).x == 0 && (p->a - c).y == 0));
      // A crossing at a shared vertex still counts as an intersection when end snaps are off.
      if (!end || !(modes & kSnapEnd)) consider(c, kSnapIntersection, distTo(c));
    }
  }
  // The nearest point on an object is offered only when no other mode produced a snap.
  if (!best && (modes & kSnapNearest)) {
    for (const Shape& s : near) {
      Vec3 q;
      if (shapeNearest(s, x, y, q)) consider(q, kSnapNearest, distTo(q));
    }
  }
  return best;
}

}  // namespace shado::host
