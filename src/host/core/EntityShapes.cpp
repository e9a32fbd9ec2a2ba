// The plan shapes, anchors and elevations of the entity types, which picking, object snaps and
// the drafting commands read through the entity table.
#include <algorithm>
#include <cmath>
#include <limits>

#include "host/core/EntityDefs.h"

namespace shado::host {

namespace {

constexpr double kTwoPi = 2 * M_PI;
constexpr double kDeg = M_PI / 180;

// Exact equality with (0,0,1): any other extrusion, even a nearly equal one, counts as not plain.
bool plain(const Entity& e) { return e.extrusion == Vec3{0, 0, 1}; }

// Plain entities keep their coordinates; others go through the transform built from their
// extrusion.
Vec3 toWorld(const Entity& e, const Vec3& p) { return plain(e) ? p : ocsToWcs(e.extrusion).apply(p); }

// The chord flag marks pieces that only approximate a curve; the snapper takes no end or midpoints
// from them.
ShapePiece segment(const Vec3& a, const Vec3& b, bool chord = false) {
  ShapePiece p;
  p.a = a;
  p.b = b;
  p.chord = chord;
  return p;
}

// Start and sweep are in radians, counter-clockwise; the ends are computed in plan at the centre's
// z. With centre (0,0), r 2, start 0 and sweep pi/2, a = (2,0) and b = (0,2).
ShapePiece arcPiece(const Vec3& c, double r, double start, double sweep) {
  ShapePiece p;
  p.arc = true;
  p.centre = c;
  p.radius = r;
  p.start = start;
  p.sweep = sweep;
  p.a = {c.x + r * std::cos(start), c.y + r * std::sin(start), c.z};
  p.b = {c.x + r * std::cos(start + sweep), c.y + r * std::sin(start + sweep), c.z};
  return p;
}

// A polyline span from a to b with a bulge (the tangent of a quarter of its angle, positive
// counter-clockwise).
ShapePiece span(const Vec3& a, const Vec3& b, double bulge) {
  const double chord = std::hypot(b.x - a.x, b.y - a.y);
  // A near-zero bulge or coincident ends give a straight segment, which also keeps the chord out
  // of a division.
  if (std::fabs(bulge) < 1e-12 || chord == 0) return segment(a, b);
  // With a = (0,0), b = (2,0) and bulge 1: theta = pi, r = 1, h = 0, centre (1,0), start atan2(0,
  // -1) = pi and sweep pi, so the arc passes through (1,-1).
  const double theta = 4 * std::atan(bulge);
  const double r = chord / (2 * std::sin(std::fabs(theta) / 2));
  const double h = r * std::cos(theta / 2);
  // (nx, ny) is the unit left normal of a to b; the sign of the bulge picks the side the centre
  // lies on.
  const double nx = -(b.y - a.y) / chord, ny = (b.x - a.x) / chord;
  const double sgn = bulge > 0 ? 1 : -1;
  const Vec3 c{(a.x + b.x) / 2 + sgn * h * nx, (a.y + b.y) / 2 + sgn * h * ny, a.z};
  // A negative bulge starts the arc at b, so the stored sweep stays positive and the piece's ends
  // come out reversed relative to the span.
  const Vec3& from = bulge > 0 ? a : b;
  return arcPiece(c, std::fabs(r), std::atan2(from.y - c.y, from.x - c.x), std::fabs(theta));
}

// Angle of (x, y) about an arc's centre, measured from its start (0 .. 2 pi).
double along(const ShapePiece& p, double x, double y) {
  // fmod keeps the sign, so a negative remainder is lifted into [0, 2 pi).
  double a = std::fmod(std::atan2(y - p.centre.y, x - p.centre.x) - p.start, kTwoPi);
  if (a < 0) a += kTwoPi;
  return a;
}

Vec3 nearestOn(const ShapePiece& p, double x, double y) {
  if (!p.arc) {
    const double dx = p.b.x - p.a.x, dy = p.b.y - p.a.y;
    const double len2 = dx * dx + dy * dy;
    // The projection parameter is clamped to the segment; a degenerate segment returns a.
    const double t = len2 > 0 ? std::clamp(((x - p.a.x) * dx + (y - p.a.y) * dy) / len2, 0.0, 1.0) : 0;
    return p.a + (p.b - p.a) * t;
  }
  const double a = along(p, x, y);
  // Inside the sweep the point projects radially; outside it, the nearer of the two end points
  // wins, each computed as a zero-sweep arc's start.
  if (a <= p.sweep) {
    const double t = p.start + a;
    return {p.centre.x + p.radius * std::cos(t), p.centre.y + p.radius * std::sin(t), p.centre.z};
  }
  const Vec3 s = arcPiece(p.centre, p.radius, p.start, 0).a;
  const Vec3 e = arcPiece(p.centre, p.radius, p.start + p.sweep, 0).a;
  return std::hypot(x - s.x, y - s.y) <= std::hypot(x - e.x, y - e.y) ? s : e;
}

void polySpans(Shape& out, const std::vector<Vec3>& pts, const std::vector<double>& bulges, bool closed) {
  const size_t n = pts.size();
  // A single vertex becomes a node, since it makes no span; no vertices produce nothing.
  if (n == 1) out.nodes.push_back(pts[0]);
  // Closed adds the span from the last point back to the first; bulges needs one entry per point.
  const size_t spans = closed ? n : (n == 0 ? 0 : n - 1);
  for (size_t i = 0; i < spans; ++i) out.pieces.push_back(span(pts[i], pts[(i + 1) % n], bulges[i]));
}

}  // namespace

// ---- shapes

bool lineShape(const Entity& e, Shape& out) {
  const auto& l = *e.as<Line>();
  out.pieces.push_back(segment(l.start, l.end));
  return true;
}

bool circleShape(const Entity& e, Shape& out) {
  // A circle with a non-plain extrusion has no shape, so picking and snaps ignore it.
  if (!plain(e)) return false;
  const auto& c = *e.as<Circle>();
  out.pieces.push_back(arcPiece(c.center, c.radius, 0, kTwoPi));
  out.centres.push_back(c.center);
  return true;
}

bool arcShape(const Entity& e, Shape& out) {
  if (!plain(e)) return false;
  const auto& a = *e.as<Arc>();
  // As in drawing, the sweep lands in (0, 2 pi].
  double sweep = std::fmod((a.endAngleDeg - a.startAngleDeg) * kDeg, kTwoPi);
  if (sweep <= 0) sweep += kTwoPi;
  out.pieces.push_back(arcPiece(a.center, a.radius, a.startAngleDeg * kDeg, sweep));
  out.centres.push_back(a.center);
  return true;
}

bool ellipseShape(const Entity& e, Shape& out) {
  const auto& el = *e.as<Ellipse>();
  // The minor axis is extrusion × major axis scaled by ratio; the ellipse is not checked for a
  // plain extrusion and is sampled in its own stored coordinates.
  const Vec3 minor = cross(el.extrusion, el.majorAxis) * el.ratio;
  double t0 = el.startParam, t1 = el.endParam;
  // An end at or before the start wraps by 2 pi; equal parameters give a full ellipse of 128
  // chords.
  if (t1 <= t0) t1 += kTwoPi;
  const int n = 128;
  Vec3 prev;
  for (int i = 0; i <= n; ++i) {
    const double t = t0 + (t1 - t0) * i / n;
    const Vec3 p = el.center + el.majorAxis * std::cos(t) + minor * std::sin(t);
    if (i > 0) out.pieces.push_back(segment(prev, p, true));
    prev = p;
  }
  out.centres.push_back(el.center);
  return true;
}

bool lwPolylineShape(const Entity& e, Shape& out) {
  if (!plain(e)) return false;
  const auto& pl = *e.as<LwPolyline>();
  std::vector<Vec3> pts;
  std::vector<double> bulges;
  for (const auto& v : pl.vertices) {
    pts.push_back({v.x, v.y, pl.elevation});
    bulges.push_back(v.bulge);
  }
  polySpans(out, pts, bulges, pl.closed());
  return true;
}

bool polylineShape(const Entity& e, Shape& out) {
  const auto& pl = *e.as<Polyline>();
  // Meshes and polyface meshes have no shape, and neither does a 2D polyline with a non-plain
  // extrusion.
  if (pl.isMeshOrFace() || (!pl.is3d() && !plain(e))) return false;
  std::vector<Vec3> pts;
  std::vector<double> bulges;
  for (const auto& v : pl.vertices) {
    pts.push_back(pl.is3d() ? v.location : Vec3{v.location.x, v.location.y, pl.elevation});
    // 3D polylines take their vertex locations as they are and are always straight.
    bulges.push_back(pl.is3d() ? 0 : v.bulge);
  }
  polySpans(out, pts, bulges, pl.closed());
  return true;
}

bool pointShape(const Entity& e, Shape& out) {
  out.nodes.push_back(e.as<Point>()->location);
  return true;
}

// Texts offer no shape to picking or snaps.
bool textShape(const Entity&, Shape&) { return false; }

// ---- anchors

Vec3 linePickPoint(const Entity& e) { return e.as<Line>()->start; }
Vec3 circlePickPoint(const Entity& e) {
  const auto& c = *e.as<Circle>();
  // The point at angle zero on the circle, mapped to world coordinates.
  return toWorld(e, c.center + Vec3{c.radius, 0, 0});
}
Vec3 arcPickPoint(const Entity& e) {
  const auto& a = *e.as<Arc>();
  const double t = a.startAngleDeg * kDeg;
  return toWorld(e, a.center + Vec3{a.radius * std::cos(t), a.radius * std::sin(t), 0});
}
Vec3 ellipsePickPoint(const Entity& e) {
  const auto& el = *e.as<Ellipse>();
  return el.center + el.majorAxis;
}
Vec3 lwPolylinePickPoint(const Entity& e) {
  const auto& pl = *e.as<LwPolyline>();
  // An empty polyline anchors at the origin of its plane, at its elevation.
  if (pl.vertices.empty()) return toWorld(e, {0, 0, pl.elevation});
  return toWorld(e, {pl.vertices[0].x, pl.vertices[0].y, pl.elevation});
}
Vec3 polylinePickPoint(const Entity& e) {
  const auto& pl = *e.as<Polyline>();
  if (pl.vertices.empty()) return toWorld(e, {0, 0, pl.elevation});
  const Vec3 p = pl.vertices[0].location;
  // A 3D vertex is used as it is; a 2D one takes the elevation as its z.
  return pl.is3d() ? p : toWorld(e, {p.x, p.y, pl.elevation});
}
Vec3 textPickPoint(const Entity& e) { return toWorld(e, static_cast<const Text&>(e).insert); }
Vec3 insertPickPoint(const Entity& e) { return toWorld(e, e.as<Insert>()->insert); }
Vec3 pointPickPoint(const Entity& e) { return e.as<Point>()->location; }

// ---- elevations

double lineElevation(const Entity& e) {
  const auto& l = *e.as<Line>();
  // Reads the lower end; the setter then flattens both ends to one z.
  return std::min(l.start.z, l.end.z);
}
bool setLineElevation(Entity& e, double z) {
  auto& l = *e.as<Line>();
  l.start.z = l.end.z = z;
  return true;
}
double circleElevation(const Entity& e) {
  // Serves both circles and arcs: an entity that is not a Circle is read as an Arc.
  if (const auto* c = e.as<Circle>()) return c->center.z;
  return e.as<Arc>()->center.z;
}
bool setCircleElevation(Entity& e, double z) {
  if (auto* c = e.as<Circle>()) c->center.z = z;
  else e.as<Arc>()->center.z = z;
  return true;
}
double lwPolylineElevation(const Entity& e) { return e.as<LwPolyline>()->elevation; }
bool setLwPolylineElevation(Entity& e, double z) {
  e.as<LwPolyline>()->elevation = z;
  return true;
}
double polylineElevation(const Entity& e) {
  const auto& pl = *e.as<Polyline>();
  // A 3D polyline's elevation is the z of its first vertex, 0 when it has none.
  if (pl.is3d()) return pl.vertices.empty() ? 0 : pl.vertices[0].location.z;
  return pl.elevation;
}
bool setPolylineElevation(Entity& e, double z) {
  auto& pl = *e.as<Polyline>();
  // Meshes refuse a new elevation and report false.
  if (pl.isMeshOrFace()) return false;
  if (pl.is3d()) {
    for (auto& v : pl.vertices) v.location.z = z;
  } else {
    pl.elevation = z;
  }
  return true;
}
double textElevation(const Entity& e) { return static_cast<const Text&>(e).insert.z; }
bool setTextElevation(Entity& e, double z) {
  auto& t = static_cast<Text&>(e);
  t.insert.z = z;
  // The alignment point moves with the insertion point, so both stay at one height.
  t.alignPoint.z = z;
  return true;
}
double pointElevation(const Entity& e) { return e.as<Point>()->location.z; }
bool setPointElevation(Entity& e, double z) {
  e.as<Point>()->location.z = z;
  return true;
}

// ---- shapes as a whole

bool entityShape(const Entity& e, Shape& out) {
  const auto fn = entityDef(e.type()).shape;
  // Types without a shape function report false.
  return fn && fn(e, out);
}

double shapeDistance(const Shape& s, double x, double y) {
  // Starts at infinity, so an empty shape is infinitely far away.
  double best = std::numeric_limits<double>::infinity();
  for (const auto& p : s.pieces) {
    const Vec3 q = nearestOn(p, x, y);
    best = std::min(best, std::hypot(x - q.x, y - q.y));
  }
  for (const auto& n : s.nodes) best = std::min(best, std::hypot(x - n.x, y - n.y));
  return best;
}

bool shapeNearest(const Shape& s, double x, double y, Vec3& out) {
  double best = std::numeric_limits<double>::infinity();
  for (const auto& p : s.pieces) {
    const Vec3 q = nearestOn(p, x, y);
    const double d = std::hypot(x - q.x, y - q.y);
    if (d < best) {
      best = d;
      out = q;
    }
  }
  for (const auto& n : s.nodes) {
    const double d = std::hypot(x - n.x, y - n.y);
    if (d < best) {
      best = d;
      out = n;
    }
  }
  // False when no piece or node gave a finite distance, and out is then left untouched.
  return std::isfinite(best);
}

}  // namespace shado::host
