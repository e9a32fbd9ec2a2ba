/*
 * Implements the automation object model of the host: application, document, blocks, entities,
 * layers, linetypes, selection sets and the utility prompts, all over one HostSession. Each object
 * keeps only a Ref (a weak session pointer plus the drawing generation) and an id, and resolves
 * the live entity, block or table entry again on every call, so a deleted object or a closed
 * drawing throws GcadError instead of dangling. Changes go through the Document (add, modify,
 * setLayer, explode, ...), and prompts go through HostSession::Ask, bracketed by the command
 * line's utility prompt so the echo and history stay in step. Support-file lookup and the linetype
 * file parser sit at the end.
 */
#include "host/automation/HostAutomation.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/automation/HostSession.h"
#include "host/automation/Parse.h"
#include "host/core/EntityDefs.h"
#include "base/Angles.h"

namespace shado::host {

using namespace shado::automation;

namespace {

constexpr double kDeg = base::kDegToRad;

// ---------------------------------------------------------------- session reference

class Ref {
 public:
  // `anyDrawing`: the reference stays good when the host opens another
  // drawing (the application); otherwise it is bound to the drawing open now.
  explicit Ref(const std::shared_ptr<HostSession>& s, bool anyDrawing = false)
      : session_(s), generation_(anyDrawing ? 0 : s->generation()) {}
  // A generation of 0 marks an application-wide reference; any other value must equal the
  // session's current generation, so objects of a replaced drawing fail here.
  std::shared_ptr<HostSession> get() const {
    auto s = session_.lock();
    if (!s) throw GcadError("CAD は終了しています");
    if (generation_ != 0 && s->generation() != generation_) throw GcadError("図面は閉じられています");
    return s;
  }

 private:
  std::weak_ptr<HostSession> session_;
  std::uint64_t generation_;
};

GcadPoint toPoint(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 toVec(const GcadPoint& p) { return {p[0], p[1], p[2]}; }

bool finite(const GcadPoint& p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }
void requireFinite(const GcadPoint& p) {
  if (!finite(p)) throw GcadError("点の座標が無効です");
}
void requireFinite(double v) {
  if (!std::isfinite(v)) throw GcadError("数値が無効です");
}

// Names of layers, blocks and linetypes: what a CAD refuses in a symbol name.
void requireSymbolName(const std::string& name, const char* what) {
  // Empty names and names over 255 bytes fail; bytes of 0x80 and above pass, so multi-byte UTF-8
  // names are accepted.
  bool ok = !name.empty() && name.size() <= 255;
  for (unsigned char c : name) {
    // Control characters, DEL and each listed punctuation mark are refused, e.g. "A/B" or "X*".
    if (c < 0x20 || c == 0x7f || std::string_view("<>/\\\":;?*|,=`").find(static_cast<char>(c)) != std::string_view::npos) {
      ok = false;
    }
  }
  if (!ok) throw GcadError(std::string(what) + "名 \"" + name + "\" は無効です");
}

// The entity table's class name wins; then the fixed table; otherwise "AcDb" plus the DXF name
// with its first letter kept and the rest lowered, e.g. "MTEXT" gives "AcDbMtext".
std::string className(const Entity& e) {
  if (const auto name = entityDef(e.type()).className) return name(e);
  static const std::pair<const char*, const char*> known[] = {
      {"3DFACE", "AcDbFace"},       {"SOLID", "AcDbTrace"},       {"TRACE", "AcDbTrace"},
      {"HATCH", "AcDbHatch"},       {"SPLINE", "AcDbSpline"},     {"DIMENSION", "AcDbDimension"},
      {"LEADER", "AcDbLeader"},     {"VIEWPORT", "AcDbViewport"}, {"XLINE", "AcDbXline"},
      {"RAY", "AcDbRay"},           {"MLINE", "AcDbMline"},       {"3DSOLID", "AcDb3dSolid"},
      {"REGION", "AcDbRegion"},     {"IMAGE", "AcDbRasterImage"}, {"MULTILEADER", "AcDbMLeader"},
      {"WIPEOUT", "AcDbWipeout"},   {"TOLERANCE", "AcDbFcf"},     {"SHAPE", "AcDbShape"}};
  for (const auto& [dxf, cls] : known) {
    if (e.dxfName() == dxf) return cls;
  }
  std::string cls = "AcDb";
  bool up = true;
  for (char c : e.dxfName()) {
    cls += up ? c : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    up = false;
  }
  return cls;
}

std::shared_ptr<IGcadEntity> wrap(const Ref& ref, const Entity& e);

// ---------------------------------------------------------------- entities

class EntityObj : public virtual IGcadEntity {
 public:
  // Only the id is kept; every accessor looks the entity up again through entity().
  EntityObj(Ref ref, std::uint64_t id) : ref_(std::move(ref)), id_(id) {}

  std::string Handle() override { return entity().handleString(); }
  GcadObjectId ObjectID() override { return static_cast<GcadObjectId>(id_); }
  std::string ObjectName() override { return className(entity()); }
  void Delete() override {
    auto s = ref_.get();
    // An exploded reference is already gone from the document; its id is dropped from the set and
    // the call succeeds once.
    if (s->explodedAway.erase(id_) > 0) return;  // the explosion took it out already
    const Entity& e = entity(*s);
    // The highlight mark is dropped before deletion so IsHighlighted never reports a removed id.
    s->highlighted.erase(id_);
    s->doc().deleteEntity(e);
  }
  void SetLayer(const std::string& layer) override {
    auto s = ref_.get();
    const Entity& e = entity(*s);
    const Layer* l = s->doc().findLayer(layer);
    if (!l) throw GcadError("画層 " + layer + " はありません");
    // The table's own spelling of the name is stored, not the caller's, since findLayer matched
    // it.
    s->doc().setLayer(e, l->name);
  }
  void SetLinetype(const std::string& linetype) override {
    auto s = ref_.get();
    const Entity& e = entity(*s);
    if (IEquals(linetype, "BYLAYER")) {
      // BYLAYER is stored as an empty linetype name; BYBLOCK is stored literally; any other name
      // must already be loaded.
      s->doc().setLinetype(e, "");
      return;
    }
    if (IEquals(linetype, "BYBLOCK")) {
      s->doc().setLinetype(e, "BYBLOCK");
      return;
    }
    const Linetype* lt = s->doc().findLinetype(linetype);
    if (!lt) throw GcadError("線種 " + linetype + " はロードされていません");
    s->doc().setLinetype(e, lt->name);
  }
  void SetColor(int colorIndex) override {
    auto s = ref_.get();
    const Entity& e = entity(*s);
    // Only indices 0 to 256 are accepted; 0 and 256 are the DXF BYBLOCK and BYLAYER values.
    if (colorIndex < 0 || colorIndex > 256) throw GcadError("色番号 " + std::to_string(colorIndex) + " は無効です");
    s->doc().setColor(e, colorIndex);
  }
  void Highlight(bool on) override {
    auto s = ref_.get();
    // Called only to throw when the entity is gone, before the highlight set or the listeners are
    // touched.
    entity(*s);
    if (on) s->highlighted.insert(id_);
    else s->highlighted.erase(id_);
    s->Notify({ViewEvent::Kind::Highlight, id_, on});
  }
  void Update() override {
    auto s = ref_.get();
    entity(*s);
    s->Notify({ViewEvent::Kind::Update, id_});
  }

 protected:
  const Entity& entity(HostSession& s) const {
    const Entity* e = s.doc().findById(id_);
    if (!e) throw GcadError("オブジェクトは削除されています");
    return *e;
  }
  const Entity& entity() const { return entity(*ref_.get()); }
  template <class T> const T& as(HostSession& s) const {
    const T* t = entity(s).template as<T>();
    if (!t) throw GcadError("オブジェクトの種類が違います");
    return *t;
  }
  template <class T> const T& as() const { return as<T>(*ref_.get()); }
  // Entities are only reachable as const; writes go through Document::modify with a lambda, after
  // as<T> has checked the type.
  template <class T, class F> void change(F f) {
    auto s = ref_.get();
    s->doc().modify(as<T>(*s), f);
  }
  // Object coordinates of the entity to world coordinates.
  GcadPoint wcs(const Vec3& ocs) const { return toPoint(ocsToWcs(entity().extrusion).apply(ocs)); }
  // Maps a world point into the entity's object coordinates, used where the stored field is in
  // object coordinates (a text's alignment point).
  Vec3 ocs(const GcadPoint& wcsPoint) const {
    const Vec3 n = entity().extrusion;
    const Transform t = ocsToWcs(n);
    // The transform is a rotation: its inverse is its transpose.
    const Vec3 w = toVec(wcsPoint);
    return {t.m[0][0] * w.x + t.m[1][0] * w.y + t.m[2][0] * w.z, t.m[0][1] * w.x + t.m[1][1] * w.y + t.m[2][1] * w.z,
            t.m[0][2] * w.x + t.m[1][2] * w.y + t.m[2][2] * w.z};
  }

  Ref ref_;
  std::uint64_t id_;
};

class LineObj : public EntityObj, public IGcadLine {
 public:
  using EntityObj::EntityObj;
  // Line points are returned unconverted: in DXF a line's endpoints are world coordinates, unlike
  // the circle and arc centres below.
  GcadPoint StartPoint() override { return toPoint(as<Line>().start); }
  GcadPoint EndPoint() override { return toPoint(as<Line>().end); }
  GcadPoint Normal() override { return toPoint(as<Line>().extrusion); }
  double Thickness() override { return as<Line>().thickness; }
};

class CircleObj : public EntityObj, public IGcadCircle {
 public:
  using EntityObj::EntityObj;
  GcadPoint Center() override { return wcs(as<Circle>().center); }
  double Radius() override { return as<Circle>().radius; }
  GcadPoint Normal() override { return toPoint(as<Circle>().extrusion); }
  double Thickness() override { return as<Circle>().thickness; }
};

class ArcObj : public EntityObj, public IGcadArc {
 public:
  using EntityObj::EntityObj;
  GcadPoint Center() override { return wcs(as<Arc>().center); }
  double Radius() override { return as<Arc>().radius; }
  // Arc angles are stored in degrees and returned in radians.
  double StartAngle() override { return as<Arc>().startAngleDeg * kDeg; }
  double EndAngle() override { return as<Arc>().endAngleDeg * kDeg; }
  GcadPoint Normal() override { return toPoint(as<Arc>().extrusion); }
  double Thickness() override { return as<Arc>().thickness; }
};

class EllipseObj : public EntityObj, public IGcadEllipse {
 public:
  using EntityObj::EntityObj;
  GcadPoint Center() override { return toPoint(as<Ellipse>().center); }
  GcadPoint MajorAxis() override { return toPoint(as<Ellipse>().majorAxis); }
  double RadiusRatio() override { return as<Ellipse>().ratio; }
  // These return the ellipse's stored parameters, which are not the same as polar angles unless
  // the ratio is 1.
  double StartAngle() override { return as<Ellipse>().startParam; }
  double EndAngle() override { return as<Ellipse>().endParam; }
  GcadPoint Normal() override { return toPoint(as<Ellipse>().extrusion); }
};

class LwPolylineObj : public EntityObj, public IGcadLWPolyline {
 public:
  using EntityObj::EntityObj;
  // A flat x, y list, e.g. vertices (0,0) and (10,5) give {0, 0, 10, 5}.
  GcadVertexList Coordinates() override {
    GcadVertexList out;
    for (const auto& v : as<LwPolyline>().vertices) {
      out.push_back(v.x);
      out.push_back(v.y);
    }
    return out;
  }
  GcadPoint2 Coordinate(int index) override {
    const auto& v = vertex(index);
    return {v.x, v.y};
  }
  double GetBulge(int index) override { return vertex(index).bulge; }
  bool Closed() override { return as<LwPolyline>().closed(); }
  double Elevation() override { return as<LwPolyline>().elevation; }
  double Thickness() override { return as<LwPolyline>().thickness; }
  GcadPoint Normal() override { return toPoint(as<LwPolyline>().extrusion); }
  double Area() override { return polylineArea(as<LwPolyline>()); }
  void SetClosed(bool closed) override {
    // Bit 1 of the flags is the closed flag; the other bits are kept.
    change<LwPolyline>([closed](LwPolyline& p) { p.flags = closed ? (p.flags | 1) : (p.flags & ~1); });
  }
  void SetBulge(int index, double bulge) override {
    requireFinite(bulge);
    // Called for its range check, so a bad index throws before the change lambda writes into the
    // vertex vector.
    vertex(index);
    change<LwPolyline>([index, bulge](LwPolyline& p) { p.vertices[static_cast<std::size_t>(index)].bulge = bulge; });
  }

 private:
  const LwVertex& vertex(int index) {
    const auto& v = as<LwPolyline>().vertices;
    if (index < 0 || static_cast<std::size_t>(index) >= v.size()) throw GcadError("頂点番号が範囲外です");
    return v[static_cast<std::size_t>(index)];
  }
};

// Common part of the 2D and 3D polylines (POLYLINE with VERTEX records).
class PolylineBase : public EntityObj {
 public:
  using EntityObj::EntityObj;

 protected:
  GcadVertexList coordinates() {
    GcadVertexList out;
    const auto& pl = as<Polyline>();
    for (const auto& v : pl.vertices) {
      out.push_back(v.location.x);
      out.push_back(v.location.y);
      // A 2D polyline's vertices carry no z of their own, so its elevation fills the third value;
      // a 3D polyline uses each vertex's z.
      out.push_back(pl.is3d() ? v.location.z : pl.elevation);
    }
    return out;
  }
  const PolyVertex& vertex(int index) {
    const auto& v = as<Polyline>().vertices;
    if (index < 0 || static_cast<std::size_t>(index) >= v.size()) throw GcadError("頂点番号が範囲外です");
    return v[static_cast<std::size_t>(index)];
  }
  GcadPoint coordinate(int index) {
    const auto& pl = as<Polyline>();
    const auto& v = vertex(index);
    return {v.location.x, v.location.y, pl.is3d() ? v.location.z : pl.elevation};
  }
  void setClosed(bool closed) {
    change<Polyline>([closed](Polyline& p) { p.flags = closed ? (p.flags | 1) : (p.flags & ~1); });
  }
};

class PolylineObj : public PolylineBase, public IGcadPolyline {
 public:
  using PolylineBase::PolylineBase;
  GcadVertexList Coordinates() override { return coordinates(); }
  GcadPoint Coordinate(int index) override { return coordinate(index); }
  double GetBulge(int index) override { return vertex(index).bulge; }
  bool Closed() override { return as<Polyline>().closed(); }
  double Elevation() override { return as<Polyline>().elevation; }
  double Thickness() override { return as<Polyline>().thickness; }
  GcadPoint Normal() override { return toPoint(as<Polyline>().extrusion); }
  double Area() override { return polylineArea(as<Polyline>()); }
  void SetClosed(bool closed) override { setClosed(closed); }
  void SetBulge(int index, double bulge) override {
    requireFinite(bulge);
    vertex(index);
    change<Polyline>([index, bulge](Polyline& p) { p.vertices[static_cast<std::size_t>(index)].bulge = bulge; });
  }
};

class Polyline3dObj : public PolylineBase, public IGcad3DPolyline {
 public:
  using PolylineBase::PolylineBase;
  GcadVertexList Coordinates() override { return coordinates(); }
  GcadPoint Coordinate(int index) override { return coordinate(index); }
  bool Closed() override { return as<Polyline>().closed(); }
  double Area() override { return polylineArea(as<Polyline>()); }
  void SetClosed(bool closed) override { setClosed(closed); }
};

class TextObj : public EntityObj, public IGcadText {
 public:
  using EntityObj::EntityObj;
  std::string TextString() override { return as<Text>().text; }
  GcadPoint InsertionPoint() override { return wcs(as<Text>().insert); }
  void SetScaleFactor(double widthFactor) override {
    requireFinite(widthFactor);
    // Zero and negative width factors are refused.
    if (widthFactor <= 0) throw GcadError("幅係数は正の数でなければなりません");
    change<Text>([widthFactor](Text& t) { t.widthFactor = widthFactor; });
  }
  void SetHorizontalAlignment(GcadHorizontalAlignment alignment) override {
    const int a = static_cast<int>(alignment);
    // Horizontal alignment codes 0 to 5 and vertical codes 0 to 3 are accepted; each change keeps
    // an alignment point so the text does not jump.
    if (a < 0 || a > 5) throw GcadError("文字の配置が無効です");
    change<Text>([a](Text& t) {
      t.hAlign = a;
      keepAlignPoint(t);
    });
  }
  void SetVerticalAlignment(GcadVerticalAlignment alignment) override {
    const int a = static_cast<int>(alignment);
    if (a < 0 || a > 3) throw GcadError("文字の配置が無効です");
    change<Text>([a](Text& t) {
      t.vAlign = a;
      keepAlignPoint(t);
    });
  }
  void SetTextAlignmentPoint(const GcadPoint& point) override {
    requireFinite(point);
    // The point arrives in world coordinates and is stored in the text's object coordinates.
    const Vec3 p = ocs(point);
    change<Text>([p](Text& t) {
      t.alignPoint = p;
      t.hasAlignPoint = true;
    });
  }
  void SetRotation(double radians) override {
    requireFinite(radians);
    change<Text>([radians](Text& t) { t.rotationDeg = radians / kDeg; });
  }

 private:
  // An aligned text is placed by its alignment point; until one is given it
  // stays where the text is.
  static void keepAlignPoint(Text& t) {
    // E.g. switching a left-aligned text to centred copies the insertion point into the alignment
    // point, but a point already set is kept.
    if ((t.hAlign != 0 || t.vAlign != 0) && !t.hasAlignPoint) {
      t.alignPoint = t.insert;
      t.hasAlignPoint = true;
    }
  }
};

class BlockReferenceObj : public EntityObj, public IGcadBlockReference {
 public:
  using EntityObj::EntityObj;
  GcadPoint InsertionPoint() override { return wcs(as<Insert>().insert); }
  std::string Name() override { return as<Insert>().blockName; }
  std::vector<std::shared_ptr<IGcadEntity>> Explode() override {
    auto s = ref_.get();
    const Insert& ins = as<Insert>(*s);
    std::vector<const Entity*> made;
    try {
      // Any failure of the document's explosion is reported as a GcadError with its message
      // appended.
      made = s->doc().explode(ins);
    } catch (const std::exception& e) {
      throw GcadError(std::string("分解できません: ") + e.what());
    }
    // The document's explosion replaces the reference; callers of this
    // interface delete it themselves afterwards, which then succeeds.
    s->explodedAway.insert(id_);
    std::vector<std::shared_ptr<IGcadEntity>> out;
    for (const Entity* e : made) out.push_back(wrap(ref_, *e));
    return out;
  }
};

class PlainEntityObj : public EntityObj {
 public:
  using EntityObj::EntityObj;
};

// The automation object of each class name the entity table reports; any other is a plain entity.
std::shared_ptr<IGcadEntity> wrap(const Ref& ref, const Entity& e) {
  using Make = std::shared_ptr<IGcadEntity> (*)(const Ref&, std::uint64_t);
  // Class names are matched exactly and case-sensitively; a name not in this table gets a plain
  // entity with only the common members.
  static const std::pair<std::string_view, Make> kinds[] = {
      {"AcDbLine", [](const Ref& r, std::uint64_t id) -> std::shared_ptr<IGcadEntity> { return std::make_shared<LineObj>(r, id); }},
      {"AcDbCircle", [](const Ref& r, std::uint64_t id) -> std::shared_ptr<IGcadEntity> { return std::make_shared<CircleObj>(r, id); }},
      {"AcDbArc", [](const Ref& r, std::uint64_t id) -> std::shared_ptr<IGcadEntity> { return std::make_shared<ArcObj>(r, id); }},
      {"AcDbEllipse", [](const Ref& r, std::uint64_t id) -> std::shared_ptr<IGcadEntity> { return std::make_shared<EllipseObj>(r, id); }},
      {"AcDbPolyline", [](const Ref& r, std::uint64_t id) -> std::shared_ptr<IGcadEntity> { return std::make_shared<LwPolylineObj>(r, id); }},
      {"AcDb2dPolyline", [](const Ref& r, std::uint64_t id) -> std::shared_ptr<IGcadEntity> { return std::make_shared<PolylineObj>(r, id); }},
      {"AcDb3dPolyline", [](const Ref& r, std::uint64_t id) -> std::shared_ptr<IGcadEntity> { return std::make_shared<Polyline3dObj>(r, id); }},
      {"AcDbText", [](const Ref& r, std::uint64_t id) -> std::shared_ptr<IGcadEntity> { return std::make_shared<TextObj>(r, id); }},
      {"AcDbBlockReference", [](const Ref& r, std::uint64_t id) -> std::shared_ptr<IGcadEntity> { return std::make_shared<BlockReferenceObj>(r, id); }},
  };
  const std::string cls = className(e);
  for (const auto& [name, make] : kinds)
    if (cls == name) return make(ref, e.objectId());
  return std::make_shared<PlainEntityObj>(ref, e.objectId());
}

template <class I> std::shared_ptr<I> wrapAs(const Ref& ref, const Entity& e) {
  // Fails when the wrapper of the new entity does not implement the requested interface, e.g.
  // AddLine expecting IGcadLine.
  auto p = std::dynamic_pointer_cast<I>(wrap(ref, e));
  if (!p) throw GcadError("オブジェクトの種類が違います");
  return p;
}

// ---------------------------------------------------------------- blocks

bool references(const Document& doc, const Block& holder, const std::string& name, int depth = 0) {
  // The depth cap ends the search in cyclic or very deep nesting and then answers false.
  if (depth > 32) return false;
  for (const Entity& e : holder.entities()) {
    if (const Insert* ins = e.as<Insert>()) {
      // Names compare case-insensitively, and each nested block reached by an insert is searched
      // in turn.
      if (IEquals(ins->blockName, name)) return true;
      if (const Block* inner = doc.findBlock(ins->blockName)) {
        if (references(doc, *inner, name, depth + 1)) return true;
      }
    }
  }
  return false;
}

class BlockObj : public IGcadBlock {
 public:
  // Model and Paper carry id 0 and resolve to the model space block; Definition resolves its block
  // by id on each call.
  enum class Kind { Model, Paper, Definition };
  BlockObj(Ref ref, Kind kind, std::uint64_t id) : ref_(std::move(ref)), kind_(kind), id_(id) {}

  std::string Name() override {
    auto s = ref_.get();
    if (kind_ == Kind::Model) return "*Model_Space";
    if (kind_ == Kind::Paper) return "*Paper_Space";
    return block(*s).name();
  }
  std::shared_ptr<IGcadLine> AddLine(const GcadPoint& start, const GcadPoint& end) override {
    requireFinite(start);
    requireFinite(end);
    return wrapAs<IGcadLine>(ref_, add(Line(toVec(start), toVec(end))));
  }
  std::shared_ptr<IGcadCircle> AddCircle(const GcadPoint& center, double radius) override {
    requireFinite(center);
    requireFinite(radius);
    if (radius <= 0) throw GcadError("半径は正の数でなければなりません");
    return wrapAs<IGcadCircle>(ref_, add(Circle(toVec(center), radius)));
  }
  std::shared_ptr<IGcadLWPolyline> AddLightWeightPolyline(const GcadVertexList& vertices) override {
    // Needs an even count of at least four numbers, e.g. six give three vertices and five are
    // refused.
    if (vertices.size() < 4 || vertices.size() % 2 != 0) {
      throw GcadError("頂点のリストが無効です (2 頂点以上の x, y が必要です)");
    }
    LwPolyline pl;
    for (std::size_t i = 0; i < vertices.size(); i += 2) {
      requireFinite(vertices[i]);
      requireFinite(vertices[i + 1]);
      LwVertex v;
      v.x = vertices[i];
      v.y = vertices[i + 1];
      pl.vertices.push_back(v);
    }
    return wrapAs<IGcadLWPolyline>(ref_, add(std::move(pl)));
  }
  std::shared_ptr<IGcadText> AddText(const std::string& text, const GcadPoint& insertion, double height) override {
    requireFinite(insertion);
    requireFinite(height);
    if (height <= 0) throw GcadError("文字の高さは正の数でなければなりません");
    auto s = ref_.get();
    Text t(text, toVec(insertion), height);
    // The style named by TEXTSTYLE is used if it exists, else Standard, else a new Standard style
    // is added, so the text always names an existing style.
    std::string style = std::get<std::string>(s->vars().Get("TEXTSTYLE"));
    if (const TextStyle* st = s->doc().findTextStyle(style)) {
      t.style = st->name;
    } else if (const TextStyle* standard = s->doc().findTextStyle("Standard")) {
      t.style = standard->name;
    } else {
      t.style = s->doc().addTextStyle("Standard").name;
    }
    return wrapAs<IGcadText>(ref_, add(std::move(t)));
  }
  std::shared_ptr<IGcadBlockReference> InsertBlock(const GcadPoint& insertion, const std::string& name, double xScale,
                                                   double yScale, double zScale, double rotation) override {
    requireFinite(insertion);
    for (double v : {xScale, yScale, zScale, rotation}) requireFinite(v);
    // A zero scale on any axis is refused; negative scales pass and mirror the block.
    if (xScale == 0 || yScale == 0 || zScale == 0) throw GcadError("尺度に 0 は使えません");
    auto s = ref_.get();
    const Block* target = s->doc().findBlock(name);
    if (!target || target->isLayout()) throw GcadError("ブロック " + name + " はありません");
    // Only inserts inside a block definition can form a cycle, either directly or through blocks
    // that already reference this one.
    if (kind_ == Kind::Definition) {
      const Block& self = block(*s);
      if (&self == target || references(s->doc(), *target, self.name())) {
        throw GcadError("ブロック " + name + " は自分自身を参照することになります");
      }
    }
    Insert ins(target->name(), toVec(insertion));
    ins.scale = {xScale, yScale, zScale};
    // The rotation arrives in radians and is stored in degrees.
    ins.rotationDeg = rotation / kDeg;
    return wrapAs<IGcadBlockReference>(ref_, add(std::move(ins)));
  }
  void Delete() override {
    auto s = ref_.get();
    if (kind_ != Kind::Definition) throw GcadError("モデル空間とペーパー空間は削除できません");
    const Block& b = block(*s);
    Document& doc = s->doc();
    // Deletion is refused while model space or any other block still inserts this block, nested
    // inserts included.
    if (references(doc, doc.modelSpace(), b.name())) throw GcadError("ブロック " + b.name() + " は参照されています");
    for (const Block* other : doc.blocks()) {
      if (other != &b && references(doc, *other, b.name())) throw GcadError("ブロック " + b.name() + " は参照されています");
    }
    doc.deleteBlock(b);
  }

 private:
  const Block& block(HostSession& s) const {
    // Paper space also resolves to the model space block; add() marks its entities with the
    // paperSpace flag instead.
    if (kind_ != Kind::Definition) return s.doc().modelSpace();
    const Block* b = s.doc().findBlockById(id_);
    if (!b) throw GcadError("ブロックは削除されています");
    return *b;
  }
  template <class T> const Entity& add(T entity) {
    auto s = ref_.get();
    const Block& where = block(*s);
    // The session's current properties are applied first, then the paper-space flag is set from
    // the kind, then the entity is added.
    s->ApplyCurrentProperties(entity);
    entity.paperSpace = kind_ == Kind::Paper;
    return s->doc().add(where, std::move(entity));
  }

  Ref ref_;
  Kind kind_;
  std::uint64_t id_;
};

std::shared_ptr<IGcadBlock> wrapBlock(const Ref& ref, const Block& b) {
  // The entities section and both model space names map to model space; any other layout maps to
  // paper space.
  if (b.isEntitiesSection() || IEquals(b.name(), "*Model_Space") || IEquals(b.name(), "$MODEL_SPACE")) {
    return std::make_shared<BlockObj>(ref, BlockObj::Kind::Model, 0);
  }
  if (b.isLayout()) return std::make_shared<BlockObj>(ref, BlockObj::Kind::Paper, 0);
  return std::make_shared<BlockObj>(ref, BlockObj::Kind::Definition, b.objectId());
}

class BlocksObj : public IGcadBlocks {
 public:
  explicit BlocksObj(Ref ref) : ref_(std::move(ref)) {}
  int Count() override { return static_cast<int>(ref_.get()->doc().blocks().size()); }
  std::shared_ptr<IGcadBlock> Item(int index) override {
    auto s = ref_.get();
    const auto all = s->doc().blocks();
    if (index < 0 || static_cast<std::size_t>(index) >= all.size()) throw GcadError("インデックスが範囲外です");
    return wrapBlock(ref_, *all[static_cast<std::size_t>(index)]);
  }
  std::shared_ptr<IGcadBlock> Add(const GcadPoint& origin, const std::string& name) override {
    requireFinite(origin);
    requireSymbolName(name, "ブロック");
    auto s = ref_.get();
    // Names are checked for an existing block before adding, and an invalid_argument from the
    // document is turned into a GcadError.
    if (s->doc().findBlock(name)) throw GcadError("ブロック " + name + " は既にあります");
    try {
      return wrapBlock(ref_, s->doc().addBlock(name, toVec(origin)));
    } catch (const std::invalid_argument& e) {
      throw GcadError(e.what());
    }
  }

 private:
  Ref ref_;
};

// ---------------------------------------------------------------- layers and linetypes

class TableEntryName : public IGcadLayer, public IGcadLineType {
 public:
  // One class serves as both a layer and a linetype, since only Name() is offered; the entry is
  // found again by id.
  TableEntryName(Ref ref, std::uint64_t id) : ref_(std::move(ref)), id_(id) {}
  std::string Name() override {
    const TableEntry* e = ref_.get()->doc().findTableEntryById(id_);
    if (!e) throw GcadError("オブジェクトは削除されています");
    return e->name;
  }

 private:
  Ref ref_;
  std::uint64_t id_;
};

class LayersObj : public IGcadLayers {
 public:
  explicit LayersObj(Ref ref) : ref_(std::move(ref)) {}
  int Count() override { return static_cast<int>(ref_.get()->doc().layers().size()); }
  std::shared_ptr<IGcadLayer> Item(int index) override {
    const auto all = ref_.get()->doc().layers();
    if (index < 0 || static_cast<std::size_t>(index) >= all.size()) throw GcadError("インデックスが範囲外です");
    return std::make_shared<TableEntryName>(ref_, all[static_cast<std::size_t>(index)]->objectId());
  }
  std::shared_ptr<IGcadLayer> Add(const std::string& name) override {
    requireSymbolName(name, "画層");
    auto s = ref_.get();
    const Layer* existing = s->doc().findLayer(name);
    // The colour callback is asked even when the layer exists; its answer is then unused, because
    // an existing layer keeps its colour.
    const int color = s->newLayerColor ? s->newLayerColor(name) : 0;
    // A colour outside 1 to 255, including the 0 of no callback, becomes 7.
    const Layer& l = existing ? *existing : s->doc().addLayer(name, color >= 1 && color <= 255 ? color : 7);
    return std::make_shared<TableEntryName>(ref_, l.objectId());
  }

 private:
  Ref ref_;
};

class LinetypesObj : public IGcadLineTypes {
 public:
  explicit LinetypesObj(Ref ref) : ref_(std::move(ref)) {}
  int Count() override { return static_cast<int>(ref_.get()->doc().linetypes().size()); }
  std::shared_ptr<IGcadLineType> Item(int index) override {
    const auto all = ref_.get()->doc().linetypes();
    if (index < 0 || static_cast<std::size_t>(index) >= all.size()) throw GcadError("インデックスが範囲外です");
    return std::make_shared<TableEntryName>(ref_, all[static_cast<std::size_t>(index)]->objectId());
  }
  void Load(const std::string& name, const std::string& fileName) override {
    auto s = ref_.get();
    // Loading a name twice is refused rather than overwriting the loaded pattern.
    if (s->doc().findLinetype(name)) throw GcadError("線種 " + name + " は既にロードされています");
    const std::string path = FindSupportFile(s->supportPath(), fileName);
    if (path.empty()) throw GcadError("線種ファイル " + fileName + " が見つかりません");
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) throw GcadError("線種ファイル " + path + " を読めません");
    for (const auto& def : ParseLinetypeFile(text.str())) {
      if (!IEquals(def.name, name)) continue;
      // Only the first definition with a matching name is used; a complex one, holding text or
      // shapes, is refused.
      if (def.complex) throw GcadError("線種 " + def.name + " は文字や図形を含むため読み込めません");
      requireSymbolName(def.name, "線種");
      s->doc().addLinetype(def.name, def.description, def.pattern);
      return;
    }
    throw GcadError("線種 " + name + " は " + path + " にありません");
  }

 private:
  Ref ref_;
};

// ---------------------------------------------------------------- selection sets

class SelectionSetObj : public IGcadSelectionSet {
 public:
  // The data is shared with the session's list; its deleted flag makes every handle to a removed
  // set throw.
  SelectionSetObj(Ref ref, std::shared_ptr<SelectionSetData> data) : ref_(std::move(ref)), data_(std::move(data)) {}
  std::string Name() override { return set().name; }
  void Clear() override { set().ids.clear(); }
  int Count() override { return static_cast<int>(set().ids.size()); }
  std::shared_ptr<IGcadEntity> Item(int index) override {
    auto& ids = set().ids;
    if (index < 0 || static_cast<std::size_t>(index) >= ids.size()) throw GcadError("インデックスが範囲外です");
    auto s = ref_.get();
    const Entity* e = s->doc().findById(ids[static_cast<std::size_t>(index)]);
    if (!e) throw GcadError("オブジェクトは削除されています");
    return wrap(ref_, *e);
  }
  void Select(GcadSelectMode mode, const GcadPoint& corner1, const GcadPoint& corner2,
              const GcadFilter& filter) override {
    auto& data = set();
    auto s = ref_.get();
    std::vector<const Entity*> found;
    if (mode == GcadSelectMode::Last) {
      // Last takes only the final model entity; Crossing resolves the two corners; any other mode
      // throws.
      auto all = s->ModelEntities();
      if (!all.empty()) found.push_back(all.back());
    } else if (mode == GcadSelectMode::Crossing) {
      requireFinite(corner1);
      requireFinite(corner2);
      SelectionSpec spec;
      spec.how = SelectionSpec::How::Crossing;
      spec.corner1 = corner1;
      spec.corner2 = corner2;
      found = s->ResolveSelection(spec);
    } else {
      throw GcadError("選択モード " + std::to_string(static_cast<int>(mode)) + " には対応していません");
    }
    addFiltered(data, found, filter);
  }
  void SelectOnScreen(const GcadFilter& filter) override {
    auto& data = set();
    auto s = ref_.get();
    for (const auto& item : filter) {
      // Only group code 0 is accepted in an on-screen filter.
      if (item.code != 0) throw GcadError("選択フィルタのグループコード " + std::to_string(item.code) + " には対応していません");
    }
    CommandLine& cl = s->commandLine();
    InputRequest req;
    req.kind = InputRequest::Kind::Selection;
    req.prompt = "オブジェクトを選択: ";
    cl.SetUtilityPrompt(req.prompt);
    InputAnswer a;
    try {
      a = s->Ask(req);
    } catch (...) {
      cl.EndUtilityPrompt(kCancelText);
      throw;
    }
    std::vector<const Entity*> found;
    if (a.kind == InputAnswer::Kind::Selection) {
      found = s->ResolveSelection(a.selection);
    } else if (a.kind == InputAnswer::Kind::Pick || a.kind == InputAnswer::Kind::Point) {
      if (const Entity* e = s->ResolvePick(a)) found.push_back(e);
    }
    // Cancel and Enter close the prompt and leave the set unchanged.
    if (a.kind == InputAnswer::Kind::Cancel || a.kind == InputAnswer::Kind::Interrupted) {
      cl.EndUtilityPrompt(kCancelText);
      return;
    }
    if (a.kind == InputAnswer::Kind::Enter) {
      cl.EndUtilityPrompt("");
      return;
    }
    const std::size_t before = data.ids.size();
    addFiltered(data, found, filter);
    // Only the ids newly added by this call become the previous selection; e.g. three found with
    // one already in the set echo 3 found and 2 recognised.
    std::vector<std::uint64_t> chosen(data.ids.begin() + static_cast<std::ptrdiff_t>(before), data.ids.end());
    s->previousSelection = chosen;
    cl.EndUtilityPrompt(std::to_string(found.size()) + " 個を選択、認識された数: " + std::to_string(chosen.size()));
  }
  void Delete() override {
    auto& data = set();
    auto s = ref_.get();
    data.deleted = true;
    // The flag is set before the entry leaves the session list, so handles still held elsewhere
    // see it deleted.
    std::erase_if(s->selectionSets, [&](const auto& p) { return p.get() == &data; });
  }

 private:
  SelectionSetData& set() {
    // Called only so a closed drawing throws before the set is used.
    ref_.get();
    if (data_->deleted) throw GcadError("選択セットは削除されています");
    return *data_;
  }
  static void addFiltered(SelectionSetData& data, const std::vector<const Entity*>& found, const GcadFilter& filter) {
    for (const Entity* e : found) {
      if (!HostSession::PassesFilter(*e, filter)) continue;
      // Ids keep the order they were first added in; a duplicate is skipped.
      if (std::find(data.ids.begin(), data.ids.end(), e->objectId()) == data.ids.end()) data.ids.push_back(e->objectId());
    }
  }
  Ref ref_;
  std::shared_ptr<SelectionSetData> data_;
};

class SelectionSetsObj : public IGcadSelectionSets {
 public:
  explicit SelectionSetsObj(Ref ref) : ref_(std::move(ref)) {}
  int Count() override { return static_cast<int>(ref_.get()->selectionSets.size()); }
  std::shared_ptr<IGcadSelectionSet> Item(int index) override {
    auto s = ref_.get();
    if (index < 0 || static_cast<std::size_t>(index) >= s->selectionSets.size()) throw GcadError("インデックスが範囲外です");
    return std::make_shared<SelectionSetObj>(ref_, s->selectionSets[static_cast<std::size_t>(index)]);
  }
  std::shared_ptr<IGcadSelectionSet> Add(const std::string& name) override {
    auto s = ref_.get();
    // Empty names are refused, and names compare case-insensitively for duplicates.
    if (name.empty()) throw GcadError("選択セットの名前が空です");
    for (const auto& set : s->selectionSets) {
      if (IEquals(set->name, name)) throw GcadError("選択セット " + name + " は既にあります");
    }
    auto data = std::make_shared<SelectionSetData>();
    data->name = name;
    s->selectionSets.push_back(data);
    return std::make_shared<SelectionSetObj>(ref_, data);
  }

 private:
  Ref ref_;
};

// ---------------------------------------------------------------- utility

class UtilityObj : public IGcadUtility {
 public:
  explicit UtilityObj(Ref ref) : ref_(std::move(ref)) {}

  GcadPoint GetPoint(const std::string& prompt) override {
    auto s = ref_.get();
    InputRequest req;
    req.kind = InputRequest::Kind::Point;
    req.prompt = prompt;
    const GcadPoint p = point(*s, req);
    return p;
  }

  double GetAngle(const std::string& prompt) override {
    auto s = ref_.get();
    InputRequest req;
    req.kind = InputRequest::Kind::Angle;
    req.prompt = prompt;
    const InputAnswer a = ask(*s, req);
    if (a.kind == InputAnswer::Kind::Text) {
      // A typed answer is taken as degrees, e.g. "90" gives π/2 and "-90" gives 3π/2 after
      // normalize.
      const auto deg = ParseReal(a.text);
      if (!deg) fail(*s, a.text, "角度が無効です: " + a.text, GcadError::Kind::Failed);
      s->commandLine().EndUtilityPrompt(a.text);
      return normalize(*deg * kDeg);
    }
    // Otherwise the answer is the first point, and a second point prompt drawn from it fixes the
    // direction, e.g. (0,0) then (0,5) gives π/2.
    const GcadPoint first = pointOf(*s, a);
    s->commandLine().EndUtilityPrompt(FormatPoint(first));
    InputRequest second;
    second.kind = InputRequest::Kind::Point;
    second.prompt = "2 点目を指定: ";
    second.basePoint = first;
    const GcadPoint p2 = point(*s, second);
    // Only x and y are compared; points differing only in z still give no direction.
    if (p2[0] == first[0] && p2[1] == first[1]) {
      throw GcadError("2 点が同じ位置にあるため角度を決められません");
    }
    return normalize(std::atan2(p2[1] - first[1], p2[0] - first[0]));
  }

  std::shared_ptr<IGcadEntity> GetEntity(const std::string& prompt) override {
    auto s = ref_.get();
    InputRequest req;
    req.kind = InputRequest::Kind::Entity;
    req.prompt = prompt;
    const InputAnswer a = ask(*s, req);
    GcadPoint at{0, 0, 0};
    // ResolvePick reports the picked location in at, which becomes LASTPOINT.
    const Entity* e = s->ResolvePick(a, &at);
    if (!e) fail(*s, "", "オブジェクトが選択されていません", GcadError::Kind::NoInput);
    s->commandLine().EndUtilityPrompt("");
    s->vars().Set("LASTPOINT", at);
    return wrap(ref_, *e);
  }

  void Prompt(const std::string& message) override {
    // A prompt left open on a colon names what the program's next pick is for; anything else is a
    // message of the history.
    const auto end = message.find_last_not_of(' ');
    // E.g. "Select wall: " becomes the pick prompt, while "Done" or any text with a line break
    // goes to the history.
    if (end != std::string::npos && message[end] == ':' && message.find('\n') == std::string::npos)
      ref_.get()->commandLine().SetPickPrompt(message);
    else
      ref_.get()->commandLine().Message(message);
  }

 private:
  // Folds any angle into [0, 2π).
  static double normalize(double a) {
    a = std::fmod(a, 2 * M_PI);
    if (a < 0) a += 2 * M_PI;
    return a;
  }
  // The prompt is closed with the echo before throwing, so the command line never stays in its
  // prompt state.
  [[noreturn]] static void fail(HostSession& s, const std::string& echo, const std::string& what, GcadError::Kind kind) {
    s.commandLine().EndUtilityPrompt(echo);
    throw GcadError(what, kind);
  }
  // Asks; Enter and Escape end the prompt with the matching error.
  static InputAnswer ask(HostSession& s, const InputRequest& req) {
    s.commandLine().SetUtilityPrompt(req.prompt);
    InputAnswer a;
    try {
      // An exception from Ask closes the prompt with the cancel text before it propagates.
      a = s.Ask(req);
    } catch (...) {
      s.commandLine().EndUtilityPrompt(kCancelText);
      throw;
    }
    if (a.kind == InputAnswer::Kind::Cancel || a.kind == InputAnswer::Kind::Interrupted) {
      fail(s, kCancelText, "入力はキャンセルされました", GcadError::Kind::Cancelled);
    }
    if (a.kind == InputAnswer::Kind::Enter) fail(s, "", "入力がありません", GcadError::Kind::NoInput);
    return a;
  }
  static GcadPoint pointOf(HostSession& s, const InputAnswer& a) {
    // A pick without an entity handle counts as a plain point; text is parsed as a point, and
    // anything else fails.
    if (a.kind == InputAnswer::Kind::Point || (a.kind == InputAnswer::Kind::Pick && a.handle.empty())) return a.point;
    if (a.kind == InputAnswer::Kind::Text) {
      if (auto p = ParsePoint(a.text)) return *p;
      fail(s, a.text, "点が無効です: " + a.text, GcadError::Kind::Failed);
    }
    fail(s, "", "点が指定されていません", GcadError::Kind::Failed);
  }
  static GcadPoint point(HostSession& s, const InputRequest& req) {
    const InputAnswer a = ask(s, req);
    const GcadPoint p = pointOf(s, a);
    // Typed text is echoed as typed and a picked point is formatted; the point becomes LASTPOINT
    // either way.
    s.commandLine().EndUtilityPrompt(a.kind == InputAnswer::Kind::Text ? a.text : FormatPoint(p));
    s.vars().Set("LASTPOINT", p);
    return p;
  }

  Ref ref_;
};

// ---------------------------------------------------------------- document and application

class DocumentObj : public IGcadDocument {
 public:
  explicit DocumentObj(Ref ref) : ref_(std::move(ref)) {}

  std::shared_ptr<IGcadBlock> ModelSpace() override {
    // Each accessor checks the reference first, so a closed drawing throws here and not only when
    // the returned object is used.
    ref_.get();
    return std::make_shared<BlockObj>(ref_, BlockObj::Kind::Model, 0);
  }
  std::shared_ptr<IGcadBlocks> Blocks() override {
    ref_.get();
    return std::make_shared<BlocksObj>(ref_);
  }
  std::shared_ptr<IGcadLayers> Layers() override {
    ref_.get();
    return std::make_shared<LayersObj>(ref_);
  }
  std::shared_ptr<IGcadLineTypes> Linetypes() override {
    ref_.get();
    return std::make_shared<LinetypesObj>(ref_);
  }
  std::shared_ptr<IGcadObject> ObjectIdToObject(GcadObjectId id) override {
    auto s = ref_.get();
    // Ids of zero and below are refused without a lookup.
    const Entity* e = id > 0 ? s->doc().findById(static_cast<std::uint64_t>(id)) : nullptr;
    if (!e) throw GcadError("ID " + std::to_string(id) + " のオブジェクトはありません");
    return wrap(ref_, *e);
  }
  std::shared_ptr<IGcadSelectionSets> SelectionSets() override {
    ref_.get();
    return std::make_shared<SelectionSetsObj>(ref_);
  }
  std::shared_ptr<IGcadUtility> Utility() override {
    ref_.get();
    return std::make_shared<UtilityObj>(ref_);
  }
  GcadValue GetVariable(const std::string& name) override { return ref_.get()->vars().Get(name); }
  void SetVariable(const std::string& name, const GcadValue& value) override { ref_.get()->vars().Set(name, value); }
  void SendCommand(const std::string& command) override {
    auto s = ref_.get();
    // Only queued on the command line; it runs when the host processes events after the wake.
    s->commandLine().Type(command, true);  // the program's own command runs quietly
    if (s->wake) s->wake();
  }
  void StartUndoMark() override { ref_.get()->doc().beginUndoGroup(); }
  void EndUndoMark() override { ref_.get()->doc().endUndoGroup(); }
  void Regen() override { ref_.get()->Notify({ViewEvent::Kind::Regen}); }

 private:
  Ref ref_;
};

class StateObj : public IGcadState {
 public:
  // The state is fixed at creation; a later change is not reflected.
  explicit StateObj(bool quiescent) : quiescent_(quiescent) {}
  bool IsQuiescent() override { return quiescent_; }

 private:
  bool quiescent_;
};

class ApplicationObj : public IGcadApplication {
 public:
  explicit ApplicationObj(Ref ref) : ref_(std::move(ref)) {}
  std::shared_ptr<IGcadDocument> ActiveDocument() override {
    auto s = ref_.get();
    // The document of the drawing open now (the application outlives drawings).
    return std::make_shared<DocumentObj>(Ref(s));
  }
  WindowHandle MainWindow() override { return ref_.get()->mainWindow; }
  std::shared_ptr<IGcadState> GetAcadState() override {
    auto s = ref_.get();
    return std::make_shared<StateObj>(s->commandLine().IsIdle() && !s->IsAsking());
  }

 private:
  Ref ref_;
};

}  // namespace

std::shared_ptr<IGcadApplication> MakeApplication(const std::shared_ptr<HostSession>& session) {
  // The application's reference is bound to no drawing, so it stays valid across Open and New.
  return std::make_shared<ApplicationObj>(Ref(session, true));
}

std::string FindSupportFile(const std::vector<std::string>& folders, const std::string& fileName) {
  namespace fs = std::filesystem;
  if (fileName.empty()) return {};
  std::error_code ec;
  // A name containing '/' is used as a path as given, without searching.
  if (fileName.find('/') != std::string::npos) {
    return fs::is_regular_file(fileName, ec) ? fileName : std::string();
  }
  for (const auto& folder : folders) {
    const fs::path p = fs::path(folder) / fileName;
    if (fs::is_regular_file(p, ec)) return p.string();
  }
  // Exact names are tried in every folder first; only then is each folder scanned
  // case-insensitively, e.g. "DASHES.LIN" finding "dashes.lin".
  for (const auto& folder : folders) {
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (IEquals(it->path().filename().string(), fileName) && it->is_regular_file(ec)) return it->path().string();
    }
  }
  return {};
}

std::vector<LinetypeDefinition> ParseLinetypeFile(const std::string& text) {
  std::vector<LinetypeDefinition> out;
  std::istringstream in(text);
  std::string line;
  LinetypeDefinition* open = nullptr;
  auto trim = [](std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(0, 1);
    return s;
  };
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == ';') continue;
    // A header "*NAME,description" opens a definition; the next non-comment line is its pattern,
    // which closes it again.
    if (line[0] == '*') {
      const auto comma = line.find(',');
      LinetypeDefinition def;
      def.name = trim(line.substr(1, comma == std::string::npos ? std::string::npos : comma - 1));
      if (comma != std::string::npos) def.description = trim(line.substr(comma + 1));
      out.push_back(std::move(def));
      open = &out.back();
      continue;
    }
    if (!open) continue;
    // The pattern line: alignment "A", then the elements.
    std::string rest = line;
    // A leading alignment field such as "A" is dropped, e.g. "A,0.5,-0.25" leaves "0.5,-0.25",
    // giving the pattern {0.5, -0.25} when ParseReal accepts both.
    if (rest.size() >= 1 && (rest[0] == 'A' || rest[0] == 'a')) {
      const auto comma = rest.find(',');
      rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    }
    int depth = 0;
    std::string item;
    auto flush = [&] {
      const std::string t = trim(item);
      item.clear();
      if (t.empty()) return;
      if (auto v = ParseReal(t)) open->pattern.push_back(*v);
      else open->complex = true;
    };
    // Commas inside brackets do not split elements; bracketed text and non-numeric elements mark
    // the definition as complex.
    for (char c : rest) {
      if (c == '[') {
        ++depth;
        open->complex = true;
      } else if (c == ']') {
        depth = std::max(0, depth - 1);
      } else if (c == ',' && depth == 0) {
        flush();
      } else if (depth == 0) {
        item += c;
      }
    }
    flush();
    // Lines after a pattern are ignored until the next header.
    open = nullptr;
  }
  return out;
}

}  // namespace shado::host
