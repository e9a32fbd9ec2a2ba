// Drawing entities of the host document. Reading is through const references handed out by
// Document; every change goes through Document (modifyEntity, setLayer, ...) so that it is
// recorded for undo and reported to views.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace shado::host {

class Document;
class Block;

struct Vec3 {
  double x = 0, y = 0, z = 0;
  bool operator==(const Vec3&) const = default;
  Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
};
inline double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(const Vec3& a) { return std::sqrt(dot(a, a)); }

// An affine transform: p' = M * p + t (row-major 3x3 matrix plus translation).
struct Transform {
  double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Vec3 t;
  Vec3 apply(const Vec3& p) const;
  Vec3 applyVector(const Vec3& v) const;
  Transform operator*(const Transform& inner) const;  // this after inner
  bool isIdentity() const;
  static Transform translation(const Vec3& v);
  static Transform scaling(double sx, double sy, double sz);
  static Transform rotationZ(double radians);
};
// The arbitrary-axis algorithm: object coordinate system of an extrusion direction to world.
Transform ocsToWcs(const Vec3& extrusion);

struct Box3 {
  Vec3 min{1e300, 1e300, 1e300};
  Vec3 max{-1e300, -1e300, -1e300};
  bool empty() const { return min.x > max.x; }
  void add(const Vec3& p);
  void add(const Box3& b);
};

enum class EntityType {
  Line, Circle, Arc, Ellipse, LwPolyline, Polyline, Text, Attrib, MText, Insert, Point,
  Raw  // any other entity: kept as its original tags
};

inline constexpr int kColorByBlock = 0;
inline constexpr int kColorByLayer = 256;

// Bookkeeping of a record inside a loaded file (where its bytes are). Internal to the document.
struct SourceBuffer;
struct SourceSpan {
  const SourceBuffer* src = nullptr;  // the loaded file these bytes belong to
  size_t begin = 0, end = 0;  // bytes [begin, end) of the loaded buffer; empty = new record
  uint32_t line = 0;          // line of its first group code
  bool valid() const { return src && end > begin; }
};

// Common part of every entity.
class Entity {
 public:
  virtual ~Entity() = default;

  std::string layer = "0";
  int color = kColorByLayer;  // ACI 1..255, kColorByBlock, kColorByLayer
  std::string linetype;       // empty = BYLAYER (not written)
  double thickness = 0;
  Vec3 extrusion{0, 0, 1};
  bool paperSpace = false;    // group 67

  EntityType type() const { return type_; }
  // DXF type name: "LINE", "LWPOLYLINE", "HATCH", ...
  const std::string& dxfName() const { return dxfName_; }
  // The handle (0 only for records of drawings written without handles that were not given one).
  uint64_t handle() const { return handle_; }
  std::string handleString() const;
  // Unique in the process for the life of the entity; stable across undo/redo.
  uint64_t objectId() const { return objectId_; }
  uint64_t ownerHandle() const { return owner_; }
  // True when the entity was changed or created since loading (it is then rewritten on save).
  bool isModified() const { return dirty_; }

  template <class T> const T* as() const {
    return type_ == T::kType ? static_cast<const T*>(this) : nullptr;
  }
  template <class T> T* as() { return type_ == T::kType ? static_cast<T*>(this) : nullptr; }
  virtual std::unique_ptr<Entity> clone() const = 0;
  // Copies all data of another entity of the same class into this one.
  virtual void assign(const Entity& other) = 0;

 protected:
  Entity(EntityType t, std::string dxfName) : type_(t), dxfName_(std::move(dxfName)) {}
  Entity(const Entity&) = default;
  Entity& operator=(const Entity&) = default;

 private:
  friend class Document;
  friend struct DocumentAccess;
  EntityType type_;
  std::string dxfName_;
  uint64_t handle_ = 0;
  uint64_t objectId_ = 0;
  uint64_t owner_ = 0;
  SourceSpan span_;
  bool dirty_ = true;
  bool handleInFile_ = false;
  const Block* container_ = nullptr;
};

template <class Derived, EntityType T> class EntityBase : public Entity {
 public:
  static constexpr EntityType kType = T;
  std::unique_ptr<Entity> clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
  void assign(const Entity& other) override {
    static_cast<Derived&>(*this) = static_cast<const Derived&>(other);
  }

 protected:
  explicit EntityBase(std::string name) : Entity(T, std::move(name)) {}
  EntityBase(EntityType t, std::string name) : Entity(t, std::move(name)) {}
};

class Line : public EntityBase<Line, EntityType::Line> {
 public:
  Line() : EntityBase("LINE") {}
  Line(Vec3 s, Vec3 e) : EntityBase("LINE"), start(s), end(e) {}
  Vec3 start, end;
};

class Circle : public EntityBase<Circle, EntityType::Circle> {
 public:
  Circle() : EntityBase("CIRCLE") {}
  Circle(Vec3 c, double r) : EntityBase("CIRCLE"), center(c), radius(r) {}
  Vec3 center;  // OCS
  double radius = 0;
};

class Arc : public EntityBase<Arc, EntityType::Arc> {
 public:
  Arc() : EntityBase("ARC") {}
  Vec3 center;  // OCS
  double radius = 0;
  double startAngleDeg = 0, endAngleDeg = 0;  // counter-clockwise, degrees, OCS
};

class Ellipse : public EntityBase<Ellipse, EntityType::Ellipse> {
 public:
  Ellipse() : EntityBase("ELLIPSE") {}
  Vec3 center;     // WCS
  Vec3 majorAxis;  // end of the major axis relative to the center, WCS
  double ratio = 1;
  double startParam = 0, endParam = 2 * M_PI;  // radians
};

struct LwVertex {
  double x = 0, y = 0;
  double startWidth = 0, endWidth = 0, bulge = 0;
  int64_t id = 0;  // vertex identifier (group 91) as loaded; 0 for vertices made here
  bool operator==(const LwVertex&) const = default;
};

class LwPolyline : public EntityBase<LwPolyline, EntityType::LwPolyline> {
 public:
  LwPolyline() : EntityBase("LWPOLYLINE") {}
  std::vector<LwVertex> vertices;  // OCS
  int flags = 0;                   // 1 closed, 128 linetype generation
  double elevation = 0;
  double constantWidth = 0;
  bool closed() const { return flags & 1; }
};

// One VERTEX of a POLYLINE (kept with its own handle and layer).
struct PolyVertex {
  Vec3 location;  // OCS for 2D polylines, WCS for 3D
  double startWidth = 0, endWidth = 0, bulge = 0;
  int flags = 0;  // group 70 of the VERTEX
  std::string layer;  // empty = the polyline's layer
 private:
  friend class Document;
  friend struct DocumentAccess;
  uint64_t handle_ = 0;
  SourceSpan span_;
};

class Polyline : public EntityBase<Polyline, EntityType::Polyline> {
 public:
  Polyline() : EntityBase("POLYLINE") {}
  std::vector<PolyVertex> vertices;
  int flags = 0;  // 1 closed, 8 3D polyline, 16 mesh, 64 polyface
  double elevation = 0;  // z of group 10 (2D polylines)
  double defaultStartWidth = 0, defaultEndWidth = 0;
  bool closed() const { return flags & 1; }
  bool is3d() const { return flags & 8; }
  bool isMeshOrFace() const { return flags & (16 | 64); }

 private:
  friend class Document;
  friend struct DocumentAccess;
  uint64_t seqendHandle_ = 0;
  SourceSpan seqendSpan_;
};

class Text : public EntityBase<Text, EntityType::Text> {
 public:
  Text() : EntityBase("TEXT") {}
  Text(std::string s, Vec3 p, double h) : EntityBase("TEXT"), text(std::move(s)), insert(p), height(h) {}
  std::string text;  // UTF-8
  Vec3 insert;       // OCS, first alignment point (group 10)
  double height = 0;
  double rotationDeg = 0;
  double widthFactor = 1;
  double obliqueDeg = 0;
  std::string style = "STANDARD";
  int generation = 0;   // group 71: 2 backward, 4 upside down
  int hAlign = 0;       // group 72: 0 left, 1 center, 2 right, 3 aligned, 4 middle, 5 fit
  int vAlign = 0;       // group 73/74: 0 baseline, 1 bottom, 2 middle, 3 top
  Vec3 alignPoint;      // group 11, used when hAlign or vAlign is not 0
  bool hasAlignPoint = false;

 protected:
  Text(EntityType t, const char* name) : EntityBase(t, name) {}
};

// ATTRIB following an INSERT. Shares the text properties.
class Attrib : public Text {
 public:
  static constexpr EntityType kType = EntityType::Attrib;
  Attrib();
  std::string tag;
  int attribFlags = 0;  // group 70
  std::unique_ptr<Entity> clone() const override { return std::make_unique<Attrib>(*this); }
  void assign(const Entity& other) override { *this = static_cast<const Attrib&>(other); }
};

// MTEXT is read; its own data is written back as it came (common properties can change).
class MText : public EntityBase<MText, EntityType::MText> {
 public:
  MText() : EntityBase("MTEXT") {}
  std::string text;  // raw MTEXT string with its formatting codes, groups 3 + 1 joined
  Vec3 insert;       // WCS
  double height = 0;
  double width = 0;  // reference rectangle width (group 41)
  double rotationDeg = 0;
  Vec3 direction{1, 0, 0};  // group 11 when present
  int attachment = 1;       // group 71: 1 top left ... 9 bottom right
  std::string style = "STANDARD";
};

class Insert : public EntityBase<Insert, EntityType::Insert> {
 public:
  Insert() : EntityBase("INSERT") {}
  Insert(std::string block, Vec3 p) : EntityBase("INSERT"), blockName(std::move(block)), insert(p) {}
  std::string blockName;
  Vec3 insert;  // OCS
  Vec3 scale{1, 1, 1};
  double rotationDeg = 0;
  int columns = 1, rows = 1;
  double columnSpacing = 0, rowSpacing = 0;
  std::vector<Attrib> attribs;

 private:
  friend class Document;
  friend struct DocumentAccess;
  uint64_t seqendHandle_ = 0;
  SourceSpan seqendSpan_;
};

class Point : public EntityBase<Point, EntityType::Point> {
 public:
  Point() : EntityBase("POINT") {}
  explicit Point(Vec3 p) : EntityBase("POINT"), location(p) {}
  Vec3 location;  // WCS
};

// Any entity the host does not model (HATCH, DIMENSION, VIEWPORT, SPLINE, ...): its tags are
// kept and written back unchanged. Document::tags() gives them decoded.
class RawEntity : public EntityBase<RawEntity, EntityType::Raw> {
 public:
  explicit RawEntity(std::string name) : EntityBase(std::move(name)) {}
};

// Polyline area in its own plane (bulges included), absolute value; 0 for other entities.
double polylineArea(const Entity& e);

}  // namespace shado::host
