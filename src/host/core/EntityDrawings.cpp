// How each entity type is drawn, in the primitives of EntityPainter (the renderer implements
// them): the entry of a type in the entity table points here.
#include <cmath>

#include "base/Angles.h"
#include "host/core/EntityDefs.h"

namespace shado::host {

namespace {

// A zero-length extrusion falls back to +Z, so a thickness still has a direction.
Vec3 unitExtrusion(const Entity& e) {
  const double l = length(e.extrusion);
  return l > 0 ? e.extrusion * (1.0 / l) : Vec3{0, 0, 1};
}

}  // namespace

void drawLine(EntityPainter& p, const Entity& e) {
  const auto& x = *e.as<Line>();
  // The extrusion direction scaled by thickness: extrusion (0,0,2) with thickness 3 gives (0,0,3);
  // it is passed only when the thickness is nonzero.
  const Vec3 th = unitExtrusion(e) * e.thickness;
  p.stroke({x.start, x.end}, false, false, e.thickness != 0 ? &th : nullptr, true);
}

void drawPoint(EntityPainter& p, const Entity& e) { p.point(e.as<Point>()->location); }

void drawCircle(EntityPainter& p, const Entity& e) {
  const auto& x = *e.as<Circle>();
  // The negated comparison also rejects NaN, so zero, negative, NaN and infinite radii draw
  // nothing.
  if (!(x.radius > 0) || !std::isfinite(x.radius)) return;
  // Unlike a line, the thickness of a circle or arc is always taken along Z, not along the
  // extrusion.
  const Vec3 th{0, 0, e.thickness};
  p.arc(x.center, x.radius, 0, 2 * M_PI, true, e.thickness != 0 ? &th : nullptr);
}

void drawArc(EntityPainter& p, const Entity& e) {
  const auto& x = *e.as<Arc>();
  if (!(x.radius > 0) || !std::isfinite(x.radius)) return;
  // The sweep lands in (0, 360]: start 350 and end 10 give fmod(-340, 360) = -340, then 20; equal
  // angles give 0, then 360, a full circle.
  double sweep = std::fmod(x.endAngleDeg - x.startAngleDeg, 360.0);
  if (sweep <= 0) sweep += 360;
  const Vec3 th{0, 0, e.thickness};
  p.arc(x.center, x.radius, x.startAngleDeg * base::kDegToRad, sweep * base::kDegToRad, false,
        e.thickness != 0 ? &th : nullptr);
}

void drawEllipse(EntityPainter& p, const Entity& e) { p.ellipse(*e.as<Ellipse>()); }

void drawLwPolyline(EntityPainter& p, const Entity& e) {
  const auto& x = *e.as<LwPolyline>();
  std::vector<PlanVertex> v;
  v.reserve(x.vertices.size());
  for (const LwVertex& a : x.vertices) {
    double sw = a.startWidth, ew = a.endWidth;
    // Only when both vertex widths are zero does the polyline's constant width apply to that
    // vertex.
    if (sw == 0 && ew == 0) sw = ew = x.constantWidth;
    v.push_back({a.x, a.y, sw, ew, a.bulge});
  }
  p.polyline2d(v, x.closed(), x.elevation);
}

void drawPolyline(EntityPainter& p, const Entity& e) {
  const auto& x = *e.as<Polyline>();
  if (x.isMeshOrFace()) return;  // meshes and polyface meshes are not drawn
  // The 3D path passes neither widths nor bulges, only the vertex locations, and skips flagged
  // vertices as the 2D path does.
  if (x.is3d()) {
    std::vector<Vec3> pts;
    for (const PolyVertex& a : x.vertices)
      if (!(a.flags & 16)) pts.push_back(a.location);
    p.stroke(pts, false, x.closed(), nullptr, false);
    return;
  }
  std::vector<PlanVertex> v;
  for (const PolyVertex& a : x.vertices) {
    if (a.flags & 16) continue;  // spline frame control point
    double sw = a.startWidth, ew = a.endWidth;
    // As with the light polyline, both vertex widths must be zero before the polyline's default
    // widths take over.
    if (sw == 0 && ew == 0) {
      sw = x.defaultStartWidth;
      ew = x.defaultEndWidth;
    }
    v.push_back({a.location.x, a.location.y, sw, ew, a.bulge});
  }
  p.polyline2d(v, x.closed(), x.elevation);
}

// A static_cast rather than as<>, so the entity must really be a Text (or derived from it).
void drawText(EntityPainter& p, const Entity& e) { p.text(static_cast<const Text&>(e)); }

void drawMText(EntityPainter& p, const Entity& e) { p.mtext(*e.as<MText>()); }

void drawRaw(EntityPainter& p, const Entity&) { p.raw(); }

}  // namespace shado::host
