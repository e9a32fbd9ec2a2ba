// Geometry services of the document: block walking, extents, window selection, explode.
#include <cmath>
#include <stdexcept>

#include "host/core/DocumentImpl.h"
#include "host/core/EntityDefs.h"
#include "base/Angles.h"

namespace shado::host {

using A = DocumentAccess;

namespace {
// Multiplies a degree value to give radians; every stored angle in degrees passes through it
// before trigonometry.
constexpr double kDeg = base::kDegToRad;
// Nesting limit shared by walk and insertBounds, so a chain of INSERTs that leads back to an
// earlier block still ends.
constexpr int kMaxDepth = 32;

// Bounds an arc by its two end points plus each multiple of π/2 that lies strictly inside the
// sweep; the extremes of a circle can only fall there. The arc is drawn in x/y at height z, and
// every point goes through t.
void arcPoints(Box3& box, const Transform& t, const Vec3& c, double r, double a0, double a1, double z) {
  // End points plus the quadrant points inside the sweep.
  if (a1 < a0) a1 += 2 * M_PI;
  box.add(t.apply({c.x + r * std::cos(a0), c.y + r * std::sin(a0), z}));
  box.add(t.apply({c.x + r * std::cos(a1), c.y + r * std::sin(a1), z}));
  // k from -4 to 8 gives quadrant angles from -2π to 4π, which covers a start angle in [-2π, 2π]
  // with an end wrapped up to 2π past it.
  for (int k = -4; k <= 8; ++k) {
    double q = k * M_PI / 2;
    if (q > a0 && q < a1) box.add(t.apply({c.x + r * std::cos(q), c.y + r * std::sin(q), z}));
  }
}

// Bounds one polyline segment with a bulge (tangent of a quarter of the included angle). Example:
// (0,0) to (2,0) with bulge 1 gives theta = π, r = 1, h = 0, centre (1,0), a0 = π, a1 = 0 (wrapped
// to 2π), so the point (1,-1) at 3π/2 is added.
void bulgeSegment(Box3& box, const Transform& t, double x0, double y0, double x1, double y1, double b, double z) {
  box.add(t.apply({x0, y0, z}));
  box.add(t.apply({x1, y1, z}));
  // A straight segment needs only its two end points.
  if (b == 0) return;
  double theta = 4 * std::atan(b);
  double dx = x1 - x0, dy = y1 - y0;
  double chord = std::hypot(dx, dy);
  // Two equal points would divide by zero below.
  if (chord == 0) return;
  // For a negative bulge r comes out negative, so h is negative too and the centre moves to the
  // right of the chord.
  double r = chord / (2 * std::sin(theta / 2));
  double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
  double h = r * std::cos(theta / 2);
  // Centre to the left of the chord for positive bulges.
  double cx = mx - h * dy / chord, cy = my + h * dx / chord;
  double a0 = std::atan2(y0 - cy, x0 - cx), a1 = std::atan2(y1 - cy, x1 - cx);
  // A negative bulge runs clockwise, so its ends are swapped to give arcPoints a counter-clockwise
  // sweep over the same arc.
  if (theta < 0) std::swap(a0, a1);
  arcPoints(box, t, {cx, cy, 0}, std::fabs(r), a0, a1, z);
}

// Number of characters of UTF-8 text, wide (CJK) ones counted twice.
double textUnits(const std::string& s) {
  // Example: "AB" followed by one three-byte character gives 0.6 + 0.6 + 1.0 = 2.2 units.
  double n = 0;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The sequence length comes from the lead byte; any lead byte that is not ASCII and not of a
    // two- or three-byte form is stepped over as four bytes.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    n += len >= 3 ? 1.0 : 0.6;
    i += len;
  }
  return n;
}
}  // namespace

// Maps block coordinates into the INSERT's space. Reading right to left: move the block base to
// the origin, scale, rotate about Z, move to the insertion point, then leave the INSERT's OCS. A
// missing block counts as base (0,0,0).
Transform Document::insertTransform(const Insert& ins) const {
  const Block* b = findBlock(ins.blockName);
  Vec3 base = b ? b->basePoint() : Vec3{};
  Transform t = ocsToWcs(ins.extrusion) * Transform::translation(ins.insert) *
                Transform::rotationZ(ins.rotationDeg * kDeg) *
                Transform::scaling(ins.scale.x, ins.scale.y, ins.scale.z) * Transform::translation(base * -1.0);
  return t;
}

// One recursive lambda holds a single path vector that is pushed and popped around each descent,
// so WalkItem::path is only valid during the visit call.
void Document::walk(const Block& space, const std::function<bool(const WalkItem&)>& visit) const {
  std::vector<const Insert*> path;
  std::function<void(const Block&, const Transform&)> rec = [&](const Block& b, const Transform& t) {
    for (const Entity& e : b.entities()) {
      bool descend = visit(WalkItem{e, t, path, b});
      auto* ins = e.as<Insert>();
      // Descends only when visit asked for it, the entity is an INSERT and fewer than kMaxDepth
      // INSERTs are already on the path.
      if (!descend || !ins || path.size() >= static_cast<size_t>(kMaxDepth)) continue;
      const Block* child = findBlock(ins->blockName);
      // An unknown block is skipped, and so is a block that inserts itself directly.
      if (!child || child == &b) continue;
      path.push_back(ins);
      Transform base = t * insertTransform(*ins);
      // Zero or negative counts still place one cell.
      int cols = std::max(1, ins->columns), rows = std::max(1, ins->rows);
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
          Transform cell = base;
          // The spacing offset sits after the rotation and before the scaling: it turns with the
          // INSERT but is not scaled by it. Example: with rotation 90° and column spacing 10 under
          // an identity OCS, cell (0,1) moves 10 along world +Y.
          if (r || c) {
            // Array cells are spaced in the INSERT's rotated system.
            Transform off = t * ocsToWcs(ins->extrusion) * Transform::translation(ins->insert) *
                            Transform::rotationZ(ins->rotationDeg * kDeg) *
                            Transform::translation({c * ins->columnSpacing, r * ins->rowSpacing, 0}) *
                            Transform::scaling(ins->scale.x, ins->scale.y, ins->scale.z) *
                            Transform::translation(child->basePoint() * -1.0);
            cell = off;
          }
          rec(*child, cell);
        }
      path.pop_back();
    }
  };
  rec(space, Transform{});
}

// Dispatches on the entity type through the entityDef table; depth is passed on so insertBounds
// can limit its nesting.
static Box3 entityBox(const Document& doc, const Entity& e, const Transform& t, int depth) {
  return entityDef(e.type()).bounds(doc, e, t, depth);
}

Box3 lineBounds(const Document&, const Entity& e, const Transform& t, int) {
  Box3 box;
  auto& x = *e.as<Line>();
  box.add(t.apply(x.start));
  box.add(t.apply(x.end));
  // Thickness extrudes the line along its extrusion vector, so the box also takes the raised copy
  // of both ends.
  if (e.thickness != 0) {
    Vec3 up = e.extrusion * e.thickness;
    box.add(t.apply(x.start + up));
    box.add(t.apply(x.end + up));
  }
  return box;
}

Box3 circleBounds(const Document&, const Entity& e, const Transform& t, int) {
  Box3 box;
  Transform o = t * ocsToWcs(e.extrusion);
  auto& x = *e.as<Circle>();
  // The full sweep 0..2π adds the point at angle 0 and the three inner quadrant points; 2π itself
  // repeats the start point.
  arcPoints(box, o, x.center, x.radius, 0, 2 * M_PI, x.center.z);
  return box;
}

Box3 arcBounds(const Document&, const Entity& e, const Transform& t, int) {
  Box3 box;
  Transform o = t * ocsToWcs(e.extrusion);
  auto& x = *e.as<Arc>();
  // Example: an arc from 350° to 10° gets its end wrapped to 370° in arcPoints, so the quadrant
  // point at 360° (+X) is added.
  arcPoints(box, o, x.center, x.radius, x.startAngleDeg * kDeg, x.endAngleDeg * kDeg, x.center.z);
  return box;
}

// Centre and major axis are in world coordinates, so only t is applied; the minor axis is normal ×
// major, scaled by the ratio. The box comes from 65 samples over the parameter sweep, so an
// extreme that falls between two samples is not added exactly.
Box3 ellipseBounds(const Document&, const Entity& e, const Transform& t, int) {
  Box3 box;
  auto& x = *e.as<Ellipse>();
  Vec3 n = e.extrusion * (1.0 / std::max(length(e.extrusion), 1e-300));
  Vec3 minor = cross(n, x.majorAxis) * x.ratio;
  double a0 = x.startParam, a1 = x.endParam;
  if (a1 <= a0) a1 += 2 * M_PI;
  for (int i = 0; i <= 64; ++i) {
    double p = a0 + (a1 - a0) * i / 64;
    box.add(t.apply(x.center + x.majorAxis * std::cos(p) + minor * std::sin(p)));
  }
  return box;
}

Box3 lwPolylineBounds(const Document&, const Entity& e, const Transform& t, int) {
  Box3 box;
  Transform o = t * ocsToWcs(e.extrusion);
  auto& x = *e.as<LwPolyline>();
  size_t n = x.vertices.size();
  for (size_t i = 0; i < n; ++i) {
    auto& a = x.vertices[i];
    // Segment i runs to vertex i+1 with vertex i's bulge; a closed polyline also joins the last
    // vertex back to the first.
    if (i + 1 < n || x.closed()) {
      auto& b = x.vertices[(i + 1) % n];
      bulgeSegment(box, o, a.x, a.y, b.x, b.y, a.bulge, x.elevation);
    } else {
      box.add(o.apply({a.x, a.y, x.elevation}));
    }
  }
  return box;
}

Box3 polylineBounds(const Document&, const Entity& e, const Transform& t, int) {
  Box3 box;
  Transform o = t * ocsToWcs(e.extrusion);
  auto& x = *e.as<Polyline>();
  size_t n = x.vertices.size();
  for (size_t i = 0; i < n; ++i) {
    auto& a = x.vertices[i].location;
    // 3D polylines and meshes keep world-coordinate vertices, so t is used without the OCS.
    if (x.is3d() || x.isMeshOrFace()) {
      // Vertices flagged 128 without 64 are polyface face records, which hold vertex indices
      // rather than points, so they are left out.
      if (!(x.vertices[i].flags & 128) || (x.vertices[i].flags & 64)) box.add(t.apply(a));
    } else if (i + 1 < n || x.closed()) {
      auto& b = x.vertices[(i + 1) % n];
      bulgeSegment(box, o, a.x, a.y, b.location.x, b.location.y, x.vertices[i].bulge, x.elevation);
    } else {
      box.add(o.apply({a.x, a.y, x.elevation}));
    }
  }
  return box;
}

// Estimates the text box from the height, width factor and character units. Example: height 2.5,
// factor 1, "AB" gives w = 3; with hAlign 1 the box spans x -1.5..1.5 and y 0..2.5 around the
// align point before rotation.
Box3 textBounds(const Document&, const Entity& e, const Transform& t, int) {
  Box3 box;
  Transform o = t * ocsToWcs(e.extrusion);
  auto& x = *static_cast<const Text*>(&e);
  double w = x.height * x.widthFactor * textUnits(x.text);
  double h = x.height;
  // With any alignment set and an align point present, the text hangs from the align point instead
  // of the insertion point.
  Vec3 anchor = (x.hAlign || x.vAlign) && x.hasAlignPoint ? x.alignPoint : x.insert;
  double dx = 0, dy = 0;
  if (x.hAlign == 1 || x.hAlign == 4) dx = -w / 2;
  else if (x.hAlign == 2) dx = -w;
  else if (x.hAlign == 3 || x.hAlign == 5) { anchor = x.insert; w = std::hypot(x.alignPoint.x - x.insert.x, x.alignPoint.y - x.insert.y); }
  // hAlign 4 centres vertically as well as horizontally, so it shares the middle case.
  if (x.vAlign == 2 || x.hAlign == 4) dy = -h / 2;
  else if (x.vAlign == 3) dy = -h;
  else if (x.vAlign == 1) dy = -0.2 * h;
  Transform tt = o * Transform::translation(anchor) * Transform::rotationZ(x.rotationDeg * kDeg);
  for (double px : {dx, dx + w})
    for (double py : {dy, dy + h}) box.add(tt.apply({px, py, 0}));
  return box;
}

// Each "\P" starts a new line, and each line is allowed 1.67 × height. The attachment 1..9 picks a
// column (left, centre, right) and a row (top, middle, bottom). Example: attachment 5 gives col 1,
// row 1, so dx = -w/2 and dy = -h/2; attachment 1 gives dy = -h, which hangs the box below the
// insertion point.
Box3 mtextBounds(const Document&, const Entity& e, const Transform& t, int) {
  Box3 box;
  auto& x = *e.as<MText>();
  double lines = 1;
  for (size_t p = x.text.find("\\P"); p != std::string::npos; p = x.text.find("\\P", p + 2)) ++lines;
  double w = x.width > 0 ? x.width : x.height * textUnits(x.text);
  double h = x.height * lines * 1.67;
  int col = (x.attachment - 1) % 3, row = (x.attachment - 1) / 3;
  double dx = -w * col / 2.0, dy = -h + h * row / 2.0;
  // A direction vector other than (1,0) sets the angle; otherwise the rotation angle is used.
  double ang = x.direction.x != 1 || x.direction.y != 0 ? std::atan2(x.direction.y, x.direction.x) : x.rotationDeg * kDeg;
  Transform tt = t * Transform::translation(x.insert) * Transform::rotationZ(ang);
  for (double px : {dx, dx + w})
    for (double py : {dy, dy + h}) box.add(tt.apply({px, py, 0}));
  return box;
}

Box3 pointBounds(const Document&, const Entity& e, const Transform& t, int) {
  Box3 box;
  box.add(t.apply(e.as<Point>()->location));
  return box;
}

// The block's contents are bounded in block coordinates first, and the eight corners of that box
// are then mapped into this space. For an array, each corner is also shifted by the offset of the
// last cell, rotated with the INSERT.
Box3 insertBounds(const Document& doc, const Entity& e, const Transform& t, int depth) {
  Box3 box;
  auto& x = *e.as<Insert>();
  const Block* b = doc.findBlock(x.blockName);
  // An unknown block, or one reached at the depth limit, adds only the insertion point.
  if (b && depth < kMaxDepth) {
    Transform bt = t * doc.insertTransform(x);
    Box3 inner;
    for (const Entity& c : b->entities()) inner.add(entityBox(doc, c, Transform{}, depth + 1));
    if (!inner.empty()) {
      int cols = std::max(1, x.columns), rows = std::max(1, x.rows);
      for (double px : {inner.min.x, inner.max.x})
        for (double py : {inner.min.y, inner.max.y})
          for (double pz : {inner.min.z, inner.max.z}) {
            box.add(bt.apply({px, py, pz}));
            if (cols > 1 || rows > 1)
              box.add(bt.apply({px, py, pz}) + t.applyVector(Transform::rotationZ(x.rotationDeg * kDeg).apply(
                                                 {(cols - 1) * x.columnSpacing, (rows - 1) * x.rowSpacing, 0})));
          }
    }
  } else {
    box.add(t.apply(x.insert));
  }
  // Attributes already sit in the INSERT's own space, so they take t rather than the block
  // transform.
  for (auto& a : x.attribs) box.add(entityBox(doc, a, t, depth + 1));
  return box;
}

// Bounds an entity with no model of its own from its written tags. Each group 10–18 starts a new
// point, and the following 20–28 and 30–38 groups fill in its y and z. Example: 10=1, 20=2, 11=5,
// 21=6 gives (1,2,0) and (5,6,0). Reading stops at the first extended-data group (1000 and up).
Box3 rawBounds(const Document& doc, const Entity& e, const Transform& t, int) {
  Box3 box;
  // Every point group of the record.
  auto tags = doc.tags(e);
  Vec3 p;
  int have = 0;
  for (auto& tg : tags) {
    if (tg.code >= 1000) break;
    double v;
    if (tg.code >= 10 && tg.code <= 18 && parseDouble(tg.value, v)) {
      if (have) box.add(t.apply(p));
      p = {v, 0, 0};
      have = 1;
    } else if (have && tg.code >= 20 && tg.code <= 28 && parseDouble(tg.value, v)) {
      p.y = v;
    } else if (have && tg.code >= 30 && tg.code <= 38 && parseDouble(tg.value, v)) {
      p.z = v;
    }
  }
  if (have) box.add(t.apply(p));
  return box;
}

Box3 Document::extents(const Entity& e) const { return entityBox(*this, e, Transform{}, 0); }

Box3 Document::extents(const Block& space) const {
  Box3 b;
  for (const Entity& e : space.entities()) b.add(extents(e));
  return b;
}

// Only x and y are compared, after sorting the corners so either diagonal works. Window mode needs
// the whole box inside; crossing mode takes any overlap, edge contact included. Entities whose box
// is empty are never selected in either mode.
std::vector<const Entity*> Document::selectWindow(const Block& space, Vec3 c1, Vec3 c2, bool crossing) const {
  double x0 = std::min(c1.x, c2.x), x1 = std::max(c1.x, c2.x);
  double y0 = std::min(c1.y, c2.y), y1 = std::max(c1.y, c2.y);
  std::vector<const Entity*> out;
  for (const Entity& e : space.entities()) {
    Box3 b = extents(e);
    if (b.empty()) continue;
    bool inside = b.min.x >= x0 && b.max.x <= x1 && b.min.y >= y0 && b.max.y <= y1;
    bool touches = b.max.x >= x0 && b.min.x <= x1 && b.max.y >= y0 && b.min.y <= y1;
    if (crossing ? touches : inside) out.push_back(&e);
  }
  return out;
}

// Splits the transform into the images of the unit axes. sx and sy are their lengths, mirrored
// means the handedness flipped, rot is the angle of the image of X, uniform allows a relative
// difference of 1e-12, and planarXy means X and Y stay in the XY plane.
Placement::Placement(const Transform& tr) : t(tr) {
  Vec3 ex = t.applyVector({1, 0, 0}), ey = t.applyVector({0, 1, 0});
  ez = t.applyVector({0, 0, 1});
  sx = length(ex);
  sy = length(ey);
  mirrored = dot(cross(ex, ey), ez) < 0;
  rot = std::atan2(ex.y, ex.x);
  uniform = std::fabs(sx - sy) <= 1e-12 * std::max(sx, sy);
  planarXy = std::fabs(ex.z) < 1e-12 && std::fabs(ey.z) < 1e-12;
}

// Planar also needs the entity's extrusion to be exactly (0,0,1), so an entity with any other OCS
// is refused by the functions that check it.
bool Placement::planar(const Entity& e) const { return planarXy && e.extrusion == Vec3{0, 0, 1}; }

bool transformLine(Entity& e, const Placement& p) {
  auto& x = *e.as<Line>();
  x.start = p.t.apply(x.start);
  x.end = p.t.apply(x.end);
  // Line end points are in world coordinates; thickness scales with the length of the image of Z.
  e.thickness *= length(p.ez);
  return true;
}

bool transformPoint(Entity& e, const Placement& p) {
  auto& x = *e.as<Point>();
  x.location = p.t.apply(x.location);
  return true;
}

bool transformCircle(Entity& e, const Placement& p) {
  // A circle is only moved when the result is still a circle in the XY plane: a non-uniform scale
  // would turn it into an ellipse.
  if (!p.planar(e) || !p.uniform) return false;
  auto& x = *e.as<Circle>();
  x.center = p.t.apply(x.center);
  x.radius *= p.sx;
  e.thickness *= length(p.ez);
  return true;
}

bool transformArc(Entity& e, const Placement& p) {
  if (!p.planar(e) || !p.uniform) return false;
  auto& x = *e.as<Arc>();
  x.center = p.t.apply(x.center);
  x.radius *= p.sx;
  double a0 = x.startAngleDeg * kDeg, a1 = x.endAngleDeg * kDeg;
  auto map = [&](double a) {
    Vec3 d = p.t.applyVector({std::cos(a), std::sin(a), 0});
    return std::atan2(d.y, d.x) / kDeg;
  };
  double n0 = map(a0), n1 = map(a1);
  // A mirror reverses the direction of travel, so start and end are swapped to keep the arc
  // counter-clockwise. Example: mirroring in the Y axis maps 0°→90° to 180° and 90°; after the
  // swap the arc runs from 90° to 180°.
  if (p.mirrored) std::swap(n0, n1);
  x.startAngleDeg = n0;
  x.endAngleDeg = n1;
  e.thickness *= length(p.ez);
  return true;
}

bool transformEllipse(Entity& e, const Placement& p) {
  if (!p.uniform) return false;
  auto& x = *e.as<Ellipse>();
  x.center = p.t.apply(x.center);
  x.majorAxis = p.t.applyVector(x.majorAxis);
  Vec3 n = p.t.applyVector(e.extrusion);
  // The extrusion is renormalised after the transform; the ratio stays valid because the scale is
  // uniform.
  e.extrusion = n * (1.0 / length(n));
  return true;
}

bool transformLwPolyline(Entity& e, const Placement& p) {
  if (!p.planar(e)) return false;
  auto& x = *e.as<LwPolyline>();
  for (auto& v : x.vertices) {
    Vec3 q = p.t.apply({v.x, v.y, x.elevation});
    v.x = q.x;
    v.y = q.y;
    // A mirror turns each arc segment the other way, so every bulge changes sign.
    if (p.mirrored) v.bulge = -v.bulge;
    v.startWidth *= p.sx;
    v.endWidth *= p.sx;
  }
  x.elevation = p.t.apply({0, 0, x.elevation}).z;
  x.constantWidth *= p.sx;
  e.thickness *= length(p.ez);
  return true;
}

bool transformPolyline(Entity& e, const Placement& p) {
  auto& x = *e.as<Polyline>();
  if (!x.is3d() && !x.isMeshOrFace() && !p.planar(e)) return false;
  for (auto& v : x.vertices) {
    // 2D vertices are placed at the elevation height before the transform. Afterwards the
    // elevation is taken from the first vertex and the vertex z values are cleared.
    v.location = p.t.apply(x.is3d() || x.isMeshOrFace() ? v.location : Vec3{v.location.x, v.location.y, x.elevation});
    if (p.mirrored) v.bulge = -v.bulge;
  }
  if (!x.is3d() && !x.isMeshOrFace()) {
    x.elevation = x.vertices.empty() ? p.t.apply({0, 0, x.elevation}).z : x.vertices.front().location.z;
    for (auto& v : x.vertices) v.location.z = 0;
  }
  e.thickness *= length(p.ez);
  return true;
}

bool transformText(Entity& e, const Placement& p) {
  // Mirrored text is refused. The height follows the Y scale, and the width factor takes on the
  // rest: scaling by (2,1) keeps the height and doubles the factor.
  if (!p.planar(e) || p.mirrored) return false;
  auto& x = *static_cast<Text*>(&e);
  x.insert = p.t.apply(x.insert);
  x.alignPoint = p.t.apply(x.alignPoint);
  x.rotationDeg += p.rot / kDeg;
  x.height *= p.sy;
  x.widthFactor *= p.sx / p.sy;
  return true;
}

bool transformInsert(Entity& e, const Placement& p) {
  if (!p.planar(e)) return false;
  auto& x = *e.as<Insert>();
  x.insert = p.t.apply(x.insert);
  x.rotationDeg += p.rot / kDeg;
  // A mirror is stored as a negative X scale.
  x.scale.x *= p.sx * (p.mirrored ? -1 : 1);
  x.scale.y *= p.sy;
  x.scale.z *= length(p.ez);
  for (auto& a : x.attribs)
    if (!transformText(a, p)) return false;
  return true;
}

// Places a copy of a block entity into the INSERT's space; false if it cannot be transformed.
static bool transformEntity(Entity& e, const Transform& t) {
  auto place = entityDef(e.type()).transform;
  // A type with no placement function accepts only the identity transform.
  return place ? place(e, Placement(t)) : t.isIdentity();
}

const Entity& Document::addCopy(const Block& where, const Entity& e, const Transform& t) {
  auto c = e.clone();
  if (!host::transformEntity(*c, t)) throw std::invalid_argument(e.dxfName() + " cannot be placed this way");
  // The handles of the copy and of its sub-records (vertices, attributes, SEQEND) are zeroed and
  // the SEQEND spans cleared, so the copy takes nothing of the source's identity or file position.
  A::handle(*c) = 0;
  if (auto* pl = c->as<Polyline>()) {
    for (auto& v : pl->vertices) A::handle(v) = 0;
    A::seqendHandle(*pl) = 0;
    A::seqendSpan(*pl) = {};
  } else if (auto* ins = c->as<Insert>()) {
    for (auto& a : ins->attribs) A::handle(a) = 0;
    A::seqendHandle(*ins) = 0;
    A::seqendSpan(*ins) = {};
  }
  return addEntity(where, std::move(c));
}

bool Document::transformEntity(const Entity& e, const Transform& t) {
  auto c = e.clone();
  if (!host::transformEntity(*c, t)) return false;
  // The change goes through modifyEntity, so it is logged for undo and reported; a refused
  // transform touches nothing.
  modifyEntity(e, [&](Entity& x) { x.assign(*c); });
  return true;
}

std::vector<const Entity*> Document::explode(const Insert& insert) {
  const Block* b = findBlock(insert.blockName);
  if (!b) throw std::invalid_argument("block '" + insert.blockName + "' not found");
  const Block* where = ownerBlock(insert);
  if (!where) throw std::invalid_argument("the block reference is not in this document");
  // Array INSERTs are refused because a single transform cannot place the copies of every cell.
  if (insert.columns > 1 || insert.rows > 1) throw std::invalid_argument("an array block reference cannot be exploded");
  Transform t = insertTransform(insert);
  // Everything is transformed first: nothing changes if one entity cannot be placed.
  std::vector<std::unique_ptr<Entity>> copies;
  for (const Entity& e : b->entities()) {
    // ATTRIB entities inside the block are left out; the INSERT's own attributes are added below
    // as TEXT.
    if (e.type() == EntityType::Attrib) continue;
    auto c = e.clone();
    if (!transformEntity(*c, t))
      throw std::invalid_argument("block '" + insert.blockName + "' holds a " + e.dxfName() +
                                  " that cannot be placed with this scale or orientation");
    c->paperSpace = insert.paperSpace;
    copies.push_back(std::move(c));
  }
  for (auto& a : insert.attribs) {
    auto txt = std::make_unique<Text>();
    // Copies only the Text part of the attribute, then renames it TEXT and clears its span so it
    // is written as a new TEXT record.
    static_cast<Text&>(*txt) = static_cast<const Text&>(a);
    A::dxfName(*txt) = "TEXT";
    A::span(*txt) = {};
    copies.push_back(std::move(txt));
  }
  std::vector<const Entity*> out;
  // The additions and the deletion of the INSERT form one undo group, so a single undo restores
  // the INSERT.
  UndoGroup group(*this);
  for (auto& c : copies) {
    A::handle(*c) = 0;
    if (auto* pl = c->as<Polyline>()) {
      for (auto& v : pl->vertices) A::handle(v) = 0;
      A::seqendHandle(*pl) = 0;
      A::seqendSpan(*pl) = {};
    } else if (auto* ins = c->as<Insert>()) {
      for (auto& a : ins->attribs) A::handle(a) = 0;
      A::seqendHandle(*ins) = 0;
      A::seqendSpan(*ins) = {};
    }
    out.push_back(&addEntity(*where, std::move(c)));
  }
  deleteEntity(insert);
  return out;
}

}  // namespace shado::host
