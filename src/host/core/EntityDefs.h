// What each entity type is in a DXF file, declared once: its name, subclass markers, the group
// codes of each of its fields and how a field reads and writes them. The loader, the writer and
// the geometry services read these entries, the renderer its drawing; an entity type is one
// entry plus its drawing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/core/Dxf.h"
#include "host/core/Entities.h"

namespace shado::host {

class Document;

// What a field's reader needs besides the tag: the text decoding and the handles seen.
struct FieldReadContext {
  const TextCodec& codec;
  uint64_t* nextHandle;   // raised past every handle read
  bool ownerSeen = false;  // the first 330 group is the owner; later ones belong to reactors
  // Names (layers, linetypes, styles, blocks) decoded so far: a drawing repeats few of them.
  std::unordered_map<std::string_view, std::string>* names = nullptr;
  std::string decode(std::string_view raw) const { return codec.decode(raw); }
  const std::string& decodeName(std::string_view raw) {
    auto it = names->find(raw);
    if (it == names->end()) it = names->emplace(raw, codec.decode(raw)).first;
    return it->second;
  }
  void noteHandle(uint64_t h) const {
    if (h >= *nextHandle) *nextHandle = h + 1;
  }
};

// What a field's writer needs: the drawing's version and handle use, and the record's original
// tags (empty for a record made here).
struct FieldWriteContext {
  int version = 0;
  bool handles = false;
  bool fromFile = false;  // the record has original bytes
  const std::vector<RawTag>* tags = nullptr;
};

// One field of an entity: the group codes it owns, the subclass marker after which it goes when
// the original record lacks it, when a record that lacks it gets it, and how it is read and written.
struct FieldDef {
  std::array<int, 8> codes{};
  int n = 0;
  const char* anchor = nullptr;  // "A|B": after either marker; nullptr: at the end
  bool atStart = false;          // right after the 0 group
  bool repeated = false;         // every occurrence belongs to the field (vertex lists)
  bool newRecordsOnly = false;   // written only into records made here; others keep theirs
  std::function<void(Entity&, const RawTag&, FieldReadContext&)> read;  // one tag of the field
  std::function<bool(const Entity&, const FieldWriteContext&)> want;
  std::function<void(TagWriter&, const Entity&, const FieldWriteContext&)> write;
  // Repeated fields: where each original item went (see the writer); may be empty.
  std::function<std::vector<int>(const Entity&, const FieldWriteContext&)> itemMap;
};

// Bounds and transformation of an entity type (DocumentGeometry.cpp).
using BoundsFn = Box3 (*)(const Document& doc, const Entity& e, const Transform& t, int depth);
// A transform as the placement of a block's entity sees it: its scale in its own xy plane, whether
// it mirrors, its rotation about z.
struct Placement {
  explicit Placement(const Transform& t);
  const Transform& t;
  Vec3 ez;
  double sx = 1, sy = 1, rot = 0;
  bool mirrored = false, uniform = true, planarXy = true;
  bool planar(const Entity& e) const;
};
using TransformFn = bool (*)(Entity& e, const Placement& p);

// The plan shape of an entity in world coordinates, for picking and object snaps: its straight
// pieces and circular arcs, its centres and its own points (an insertion point, a point).
struct ShapePiece {
  Vec3 a, b;             // ends (an arc's: at start and at start + sweep)
  bool arc = false;
  Vec3 centre;           // arcs
  double radius = 0;
  double start = 0, sweep = 0;  // arcs: radians; a sweep of 2 pi is a whole circle
  bool chord = false;    // a piece of a curve drawn in chords: its ends are not end points
};
struct Shape {
  std::vector<ShapePiece> pieces;
  std::vector<Vec3> centres;
  std::vector<Vec3> nodes;
};
// False: the type has no plan shape here (it is picked by its bounds).
using ShapeFn = bool (*)(const Entity& e, Shape& out);
// Where a pick by handle takes the entity to be (world coordinates).
using PickPointFn = Vec3 (*)(const Entity& e);
// The height of a flat entity's plane (its elevation); set: false when it has none to set.
using ElevationFn = double (*)(const Entity& e);
using SetElevationFn = bool (*)(Entity& e, double z);
// The class name the automation interface reports.
using ClassNameFn = const char* (*)(const Entity& e);

// A vertex of a 2D polyline in its plane: position, widths at its start and end, bulge of the
// span that starts at it.
struct PlanVertex {
  double x, y, startWidth, endWidth, bulge;
};

// What an entity type's drawing draws with; the renderer (host/render) implements it for one
// entity at its place in the drawing, with its resolved colour and linetype. Points are in the
// entity's own coordinates: its OCS where `ocs` is said, else world (of its block).
class EntityPainter {
 public:
  virtual ~EntityPainter() = default;
  // Points joined in order; `thickness` (a vector in the same coordinates): the outline again
  // moved by it, joined to the first at both ends or, with `edgesAtVertices`, at every vertex.
  virtual void stroke(const std::vector<Vec3>& points, bool ocs, bool closed, const Vec3* thickness,
                      bool edgesAtVertices) = 0;
  virtual void point(const Vec3& at) = 0;
  // A circular arc in the OCS from `start` sweeping `sweep` radians (a whole circle: closed).
  virtual void arc(const Vec3& centre, double radius, double start, double sweep, bool closed,
                   const Vec3* thickness) = 0;
  virtual void ellipse(const Ellipse& e) = 0;
  // A 2D polyline in its OCS at height z: bulges as arcs, widths as filled bands, the
  // entity's thickness as walls.
  virtual void polyline2d(const std::vector<PlanVertex>& vertices, bool closed, double z) = 0;
  virtual void text(const Text& t) = 0;
  virtual void mtext(const MText& t) = 0;
  // A record kept as tags: solids, traces, 3D faces, dimensions and solid hatches by their DXF name.
  virtual void raw() = 0;
};
// An entity type's drawing.
using DrawFn = void (*)(EntityPainter& painter, const Entity& e);

struct EntityDef {
  EntityType type = EntityType::Raw;
  const char* dxfName = "";
  std::unique_ptr<Entity> (*make)() = nullptr;
  // Subclass markers a record made here gets after AcDbEntity (R13 and later).
  std::function<std::vector<const char*>(const Entity&)> subclasses;
  const char* anchor = nullptr;  // marker(s) after which missing thickness/extrusion go
  bool thickness = false, extrusion = false;  // the common groups 39 and 210 are written
  std::vector<FieldDef> fields;  // common fields first, then the type's own, in writing order
  // Field index by group code (-1: none) for reading; groups the loader leaves to the record.
  std::array<int8_t, 1072> byCode{};
  BoundsFn bounds = nullptr;
  TransformFn transform = nullptr;  // nullptr: the type is not transformed here
  ShapeFn shape = nullptr;          // nullptr: picked by its bounds
  PickPointFn pickPoint = nullptr;  // nullptr: the centre of its bounds
  ElevationFn elevation = nullptr;  // nullptr: it has no elevation of its own
  SetElevationFn setElevation = nullptr;
  ClassNameFn className = nullptr;  // nullptr: made from the DXF name
  DrawFn draw = nullptr;            // nullptr: nothing of its own to draw (an INSERT's block is walked)

  const FieldDef* fieldFor(int code) const {
    if (code < 0 || code >= static_cast<int>(byCode.size()) || byCode[static_cast<size_t>(code)] < 0) return nullptr;
    return &fields[static_cast<size_t>(byCode[static_cast<size_t>(code)])];
  }
};

// The entry of a DXF type name; that of unmodelled entities (kept as raw tags) for unknown ones.
const EntityDef& entityDef(std::string_view dxfName);
const EntityDef& entityDef(EntityType type);

// Bounds and transforms of the modelled types (defined beside the other geometry services).
Box3 lineBounds(const Document&, const Entity&, const Transform&, int);
Box3 circleBounds(const Document&, const Entity&, const Transform&, int);
Box3 arcBounds(const Document&, const Entity&, const Transform&, int);
Box3 ellipseBounds(const Document&, const Entity&, const Transform&, int);
Box3 lwPolylineBounds(const Document&, const Entity&, const Transform&, int);
Box3 polylineBounds(const Document&, const Entity&, const Transform&, int);
Box3 textBounds(const Document&, const Entity&, const Transform&, int);
Box3 mtextBounds(const Document&, const Entity&, const Transform&, int);
Box3 pointBounds(const Document&, const Entity&, const Transform&, int);
Box3 insertBounds(const Document&, const Entity&, const Transform&, int);
Box3 rawBounds(const Document&, const Entity&, const Transform&, int);
bool transformLine(Entity&, const Placement&);
bool transformPoint(Entity&, const Placement&);
bool transformCircle(Entity&, const Placement&);
bool transformArc(Entity&, const Placement&);
bool transformEllipse(Entity&, const Placement&);
bool transformLwPolyline(Entity&, const Placement&);
bool transformPolyline(Entity&, const Placement&);
bool transformText(Entity&, const Placement&);
bool transformInsert(Entity&, const Placement&);

// Shapes, anchors and elevations of the modelled types (EntityShapes.cpp).
bool lineShape(const Entity&, Shape&);
bool circleShape(const Entity&, Shape&);
bool arcShape(const Entity&, Shape&);
bool ellipseShape(const Entity&, Shape&);
bool lwPolylineShape(const Entity&, Shape&);
bool polylineShape(const Entity&, Shape&);
bool textShape(const Entity&, Shape&);
bool pointShape(const Entity&, Shape&);
Vec3 linePickPoint(const Entity&);
Vec3 circlePickPoint(const Entity&);
Vec3 arcPickPoint(const Entity&);
Vec3 ellipsePickPoint(const Entity&);
Vec3 lwPolylinePickPoint(const Entity&);
Vec3 polylinePickPoint(const Entity&);
Vec3 textPickPoint(const Entity&);
Vec3 insertPickPoint(const Entity&);
Vec3 pointPickPoint(const Entity&);
double lineElevation(const Entity&);
bool setLineElevation(Entity&, double);
double circleElevation(const Entity&);
bool setCircleElevation(Entity&, double);
double lwPolylineElevation(const Entity&);
bool setLwPolylineElevation(Entity&, double);
double polylineElevation(const Entity&);
bool setPolylineElevation(Entity&, double);
double textElevation(const Entity&);
bool setTextElevation(Entity&, double);
double pointElevation(const Entity&);
bool setPointElevation(Entity&, double);

// The drawings of the types (EntityDrawings.cpp).
void drawLine(EntityPainter&, const Entity&);
void drawPoint(EntityPainter&, const Entity&);
void drawCircle(EntityPainter&, const Entity&);
void drawArc(EntityPainter&, const Entity&);
void drawEllipse(EntityPainter&, const Entity&);
void drawLwPolyline(EntityPainter&, const Entity&);
void drawPolyline(EntityPainter&, const Entity&);
void drawText(EntityPainter&, const Entity&);
void drawMText(EntityPainter&, const Entity&);
void drawRaw(EntityPainter&, const Entity&);

// The shape of any entity through its entry (false when its type has none).
bool entityShape(const Entity& e, Shape& out);
// Plan distance from (x, y) to a shape; infinity for an empty one.
double shapeDistance(const Shape& s, double x, double y);
// The nearest point of a shape to (x, y) in plan (false for an empty one).
bool shapeNearest(const Shape& s, double x, double y, Vec3& out);

}  // namespace shado::host
