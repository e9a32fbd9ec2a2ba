/*
 * Implements the geometry behind the entity classes: affine transforms, the arbitrary-axis
 * OCS-to-world matrix, bounding boxes and polyline areas. Transforms compose with operator* so
 * that (A*B).apply(p) equals A.apply(B.apply(p)). Box3 grows only by finite points. polylineArea
 * gathers x, y and bulge per vertex and passes them to bulgedArea.
 */
#include "host/core/Entities.h"

#include <array>
#include <cmath>

#include "host/core/Dxf.h"

namespace shado::host {

Vec3 Transform::apply(const Vec3& p) const {
  return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + t.x,
          m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + t.y,
          m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + t.z};
}

Vec3 Transform::applyVector(const Vec3& p) const {
  return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z,
          m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z,
          m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z};
}

// r.m = m*in.m and r.t = m*in.t + t. Example: translation({1,0,0}) * scaling(2,2,2) maps (1,0,0)
// to (3,0,0).
Transform Transform::operator*(const Transform& in) const {
  Transform r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.m[i][j] = m[i][0] * in.m[0][j] + m[i][1] * in.m[1][j] + m[i][2] * in.m[2][j];
  r.t = apply(in.t);
  return r;
}

// The comparison is exact, with no tolerance.
bool Transform::isIdentity() const {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (m[i][j] != (i == j ? 1.0 : 0.0)) return false;
  return t == Vec3{};
}

Transform Transform::translation(const Vec3& v) {
  Transform r;
  r.t = v;
  return r;
}

Transform Transform::scaling(double sx, double sy, double sz) {
  Transform r;
  r.m[0][0] = sx;
  r.m[1][1] = sy;
  r.m[2][2] = sz;
  return r;
}

Transform Transform::rotationZ(double a) {
  Transform r;
  double c = std::cos(a), s = std::sin(a);
  r.m[0][0] = c;
  r.m[0][1] = -s;
  r.m[1][0] = s;
  r.m[1][1] = c;
  return r;
}

Transform ocsToWcs(const Vec3& n0) {
  double len = length(n0);
  Transform r;
  if (len == 0) return r;
  Vec3 n = n0 * (1.0 / len);
  // Only +z gives identity. Example: n=(0,0,-1) gives ax=(-1,0,0), ay=(0,1,0), mirroring x;
  // n=(1,0,0) gives ax=(0,1,0), ay=(0,0,1).
  if (std::fabs(n.x) < 1e-12 && std::fabs(n.y) < 1e-12 && n.z > 0) return r;
  Vec3 ax;
  if (std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64)
    ax = cross(Vec3{0, 1, 0}, n);
  else
    ax = cross(Vec3{0, 0, 1}, n);
  ax = ax * (1.0 / length(ax));
  Vec3 ay = cross(n, ax);
  ay = ay * (1.0 / length(ay));
  // Columns are the OCS axes in world coordinates.
  r.m[0][0] = ax.x; r.m[0][1] = ay.x; r.m[0][2] = n.x;
  r.m[1][0] = ax.y; r.m[1][1] = ay.y; r.m[1][2] = n.y;
  r.m[2][0] = ax.z; r.m[2][1] = ay.z; r.m[2][2] = n.z;
  return r;
}

void Box3::add(const Vec3& p) {
  // NaN or infinite coordinates are skipped; the first finite point sets both corners.
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
  min.x = std::min(min.x, p.x); min.y = std::min(min.y, p.y); min.z = std::min(min.z, p.z);
  max.x = std::max(max.x, p.x); max.y = std::max(max.y, p.y); max.z = std::max(max.z, p.z);
}

void Box3::add(const Box3& b) {
  // An empty box's corners are finite (±1e300) and would otherwise widen this box.
  if (b.empty()) return;
  add(b.min);
  add(b.max);
}

std::string Entity::handleString() const { return formatHandle(handle_); }

// type() is Attrib, so as<Attrib>() matches while as<Text>() returns null for attributes.
Attrib::Attrib() : Text(EntityType::Attrib, "ATTRIB") {}

// Signed area of a polygon with bulged edges (shoelace plus the circular segments).
template <class Pts>
static double bulgedArea(const Pts& pts, bool closed) {
  size_t n = pts.size();
  if (n < 2) return 0;
  double a = 0;
  size_t edges = closed ? n : n - 1;
  for (size_t i = 0; i < edges; ++i) {
    const auto& p = pts[i];
    const auto& q = pts[(i + 1) % n];
    a += p[0] * q[1] - q[0] * p[1];
    double b = p[2];
    if (b != 0) {
      double chord = std::hypot(q[0] - p[0], q[1] - p[1]);
      // theta is the arc's included angle. Example: (0,0),(2,0) closed, first bulge 1: theta=π,
      // r=1, a=π, area π/2.
      double theta = 4 * std::atan(b);
      double r = chord / (2 * std::sin(theta / 2));
      // Circular segment between chord and arc, signed like the bulge.
      a += r * r * (theta - std::sin(theta));
    }
  }
  return a / 2;
}

double polylineArea(const Entity& e) {
  std::vector<std::array<double, 3>> pts;
  bool closed = true;  // the area of an open polyline is that of its closed outline
  if (auto* lw = e.as<LwPolyline>()) {
    for (auto& v : lw->vertices) pts.push_back({v.x, v.y, v.bulge});
    (void)closed;
  } else if (auto* pl = e.as<Polyline>()) {
    // Meshes and polyface meshes have no area here; 3D polylines drop bulges and use the XY
    // projection of their points.
    if (pl->isMeshOrFace()) return 0;
    for (auto& v : pl->vertices) pts.push_back({v.location.x, v.location.y, pl->is3d() ? 0 : v.bulge});
  } else {
    return 0;
  }
  return std::fabs(bulgedArea(pts, closed));
}

}  // namespace shado::host
