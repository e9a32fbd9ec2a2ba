// The entity types of the document, each declared once: group codes, fields, subclass markers.
#include "host/core/EntityDefs.h"

#include <algorithm>
#include <climits>
#include <string>

#include "host/core/DocumentImpl.h"

namespace shado::host {

namespace {

using A = DocumentAccess;
using Ctx = FieldWriteContext;


// Compares exactly with (0, 0, 1), so an extrusion of (0, 0, 1.0000001) already counts as
// non-default and gets its 210 group written by the common extrusion field.
bool isDefaultExtrusion(const Vec3& v) { return v.x == 0 && v.y == 0 && v.z == 1; }

// Copies the codes in order into FieldDef::codes and counts them in n. Callers pass at most eight
// codes, the size of that array.
FieldDef field(std::initializer_list<int> codes, const char* anchor) {
  FieldDef f;
  for (int c : codes) f.codes[static_cast<size_t>(f.n++)] = c;
  f.anchor = anchor;
  return f;
}

// Unchecked downcast: a field built for T must only be run on entities whose entry's make creates
// a T, which each def call below pairs up.
template <class T> T& as(Entity& e) { return static_cast<T&>(e); }
template <class T> const T& as(const Entity& e) { return static_cast<const T&>(e); }
// Lets writers reuse the same mutable getter lambda the reader uses. The getter only returns a
// reference and the writers only read through it.
template <class T, class G> auto& get(G g, const Entity& e) { return g(const_cast<T&>(as<T>(e))); }

// A value group that is always written.
inline constexpr auto kAlways = [](const auto&) { return true; };

// A point of three groups code, code + 10, code + 20. seen: set when its x group is read.
template <class T, class G, class W = decltype(kAlways)>
FieldDef point(int code, const char* anchor, G g, W want = kAlways, bool T::*seen = nullptr) {
  // The point owns code, code + 10 and code + 20, for example 10/20/30 or 11/21/31.
  FieldDef f = field({code, code + 10, code + 20}, anchor);
  f.read = [g, code, seen](Entity& e, const RawTag& t, FieldReadContext&) {
    Vec3& p = g(as<T>(e));
    // Picks the coordinate from the tag's distance to the base code. With base 11, group 21 gives
    // k = 1 (y) and group 31 gives k = 2 (z).
    int k = (t.code - code) / 10;
    (k == 0 ? p.x : k == 1 ? p.y : p.z) = tagDouble(t);
    // Only the x group marks the point as present, so a record with just 21/31 leaves the flag
    // clear.
    if (k == 0 && seen) as<T>(e).*seen = true;
  };
  // Wraps the type's own predicate so the writer can call it with a plain Entity.
  f.want = [want](const Entity& e, const Ctx&) { return want(as<T>(e)); };
  f.write = [g, code](TagWriter& w, const Entity& e, const Ctx&) {
    const Vec3& p = get<T>(g, e);
    // Always writes all three groups, even when z is 0.
    w.point(code, p.x, p.y, p.z);
  };
  return f;
}

template <class T, class G, class W = decltype(kAlways)>
FieldDef real(int code, const char* anchor, G g, W want = kAlways) {
  FieldDef f = field({code}, anchor);
  // Overwrites the value on each occurrence, so the last tag of this code in a record wins.
  f.read = [g](Entity& e, const RawTag& t, FieldReadContext&) { g(as<T>(e)) = tagDouble(t); };
  f.want = [want](const Entity& e, const Ctx&) { return want(as<T>(e)); };
  f.write = [g, code](TagWriter& w, const Entity& e, const Ctx&) { w.tag(code, static_cast<double>(get<T>(g, e))); };
  return f;
}

template <class T, class G, class W = decltype(kAlways)>
FieldDef integer(int code, const char* anchor, G g, W want = kAlways) {
  FieldDef f = field({code}, anchor);
  // Same last-one-wins reading as real, through tagInt.
  f.read = [g](Entity& e, const RawTag& t, FieldReadContext&) { g(as<T>(e)) = tagInt(t); };
  f.want = [want](const Entity& e, const Ctx&) { return want(as<T>(e)); };
  f.write = [g, code](TagWriter& w, const Entity& e, const Ctx&) { w.integer(code, get<T>(g, e)); };
  return f;
}

// A text group; names (layer, linetype, style, block) are decoded once per drawing.
template <class T, class G, class W = decltype(kAlways)>
FieldDef text(int code, const char* anchor, G g, W want = kAlways) {
  FieldDef f = field({code}, anchor);
  // Group 1 holds free text and is decoded each time. Every other text group goes through
  // decodeName's per-drawing cache keyed by the raw bytes, so FieldReadContext::names must be set
  // when such a field is read.
  if (code == 1)
    f.read = [g](Entity& e, const RawTag& t, FieldReadContext& c) { g(as<T>(e)) = c.decode(t.value); };
  else
    f.read = [g](Entity& e, const RawTag& t, FieldReadContext& c) { g(as<T>(e)) = c.decodeName(t.value); };
  f.want = [want](const Entity& e, const Ctx&) { return want(as<T>(e)); };
  // The model string is written back unchanged, with no re-encoding done here.
  f.write = [g, code](TagWriter& w, const Entity& e, const Ctx&) { w.tag(code, std::string_view(get<T>(g, e))); };
  return f;
}

// A group read into the model and never written from it (the record keeps its own).
FieldDef readOnly(FieldDef f) {
  // The reader is kept, so the codes still map to this field in byCode and are read into the
  // model.
  f.want = nullptr;
  f.write = nullptr;
  return f;
}

// Marks the field so that only records made here get it, as FieldDef::newRecordsOnly says.
FieldDef newOnly(FieldDef f) {
  f.newRecordsOnly = true;
  return f;
}

// The properties every entity has; thickness and extrusion are read for the modelled types and
// written where the type's entry says so, placed after its marker.
std::vector<FieldDef> commonFields(bool modelled, const char* anchor, bool thickness, bool extrusion) {
  std::vector<FieldDef> fs;
  // Group 5, the entity handle: no anchor, placed right after the 0 group.
  FieldDef h = field({5}, nullptr);
  h.atStart = true;
  h.read = [](Entity& e, const RawTag& t, FieldReadContext& c) {
    uint64_t v = 0;
    // A value that does not parse as a handle leaves the entity's handle and its in-file flag
    // untouched, and it is not noted.
    if (parseHandle(t.value, v)) {
      A::handle(e) = v;
      A::handleInFile(e) = true;
      // Keeps the next free handle past every handle read: reading handle 0x2A raises it to at
      // least 0x2B.
      c.noteHandle(v);
    }
  };
  // Written only when the drawing uses handles and the entity has a nonzero one.
  h.want = [](const Entity& e, const Ctx& c) { return c.handles && e.handle(); };
  h.write = [](TagWriter& w, const Entity& e, const Ctx&) { w.handle(5, e.handle()); };
  fs.push_back(std::move(h));
  FieldDef o = field({330}, nullptr);
  o.atStart = true;
  o.read = [](Entity& e, const RawTag& t, FieldReadContext& c) {
    // Only the first 330 is taken as the owner. The flag is set even when that first value fails
    // to parse, so a later 330 never replaces it.
    if (c.ownerSeen) return;
    uint64_t v = 0;
    if (parseHandle(t.value, v)) A::owner(e) = v;
    c.ownerSeen = true;
  };
  // The owner goes out only for version 1012 and later, and only when it is nonzero.
  o.want = [](const Entity& e, const Ctx& c) { return c.version >= 1012 && e.ownerHandle(); };
  o.write = [](TagWriter& w, const Entity& e, const Ctx&) { w.handle(330, e.ownerHandle()); };
  fs.push_back(std::move(o));
  FieldDef ps = field({67}, "AcDbEntity");
  // Only the value 1 means paper space; any other value reads as model space, which then writes no
  // 67 group.
  ps.read = [](Entity& e, const RawTag& t, FieldReadContext&) { e.paperSpace = tagInt(t) == 1; };
  ps.want = [](const Entity& e, const Ctx&) { return e.paperSpace; };
  ps.write = [](TagWriter& w, const Entity& e, const Ctx&) { w.integer(67, e.paperSpace ? 1 : 0); };
  fs.push_back(std::move(ps));
  FieldDef layer = text<Entity>(8, "AcDbEntity", [](Entity& e) -> std::string& { return e.layer; });
  // The layer's want is always true, so every entity writes group 8, and an empty layer is written
  // as "0".
  layer.write = [](TagWriter& w, const Entity& e, const Ctx&) {
    w.tag(8, e.layer.empty() ? std::string_view("0") : std::string_view(e.layer));
  };
  fs.push_back(std::move(layer));
  FieldDef lt = text<Entity>(6, "AcDbEntity", [](Entity& e) -> std::string& { return e.linetype; },
                             [](const Entity& e) { return !e.linetype.empty(); });
  // The linetype is written only when set, so BYLAYER follows from leaving group 6 out.
  lt.write = [](TagWriter& w, const Entity& e, const Ctx&) {
    w.tag(6, e.linetype.empty() ? std::string_view("BYLAYER") : std::string_view(e.linetype));
  };
  fs.push_back(std::move(lt));
  // Colour 62 is left out while it equals kColorByLayer.
  fs.push_back(integer<Entity>(62, "AcDbEntity", [](Entity& e) -> int& { return e.color; },
                               [](const Entity& e) { return e.color != kColorByLayer; }));
  // Raw entries stop here, so their 39 and 210 groups are not modelled and stay in the record's
  // own tags.
  if (!modelled) return fs;
  FieldDef th = real<Entity>(39, anchor, [](Entity& e) -> double& { return e.thickness; },
                             [](const Entity& e) { return e.thickness != 0; });
  // Both variants read 39, so byCode sends it here either way; the type's thickness flag only
  // decides whether it is written, after the type's anchor.
  fs.push_back(thickness ? th : readOnly(th));
  FieldDef ex = point<Entity>(210, anchor, [](Entity& e) -> Vec3& { return e.extrusion; },
                              [](const Entity& e) { return !isDefaultExtrusion(e.extrusion); });
  fs.push_back(extrusion ? ex : readOnly(ex));
  return fs;
}

// The fields shared by TEXT and ATTRIB, in writing order, with the attribute's own groups appended
// when attrib is set.
std::vector<FieldDef> textFields(bool attrib) {
  const char* a = "AcDbText";
  std::vector<FieldDef> fs;
  fs.push_back(point<Text>(10, a, [](Text& x) -> Vec3& { return x.insert; }));
  fs.push_back(real<Text>(40, a, [](Text& x) -> double& { return x.height; }));
  // The text content is group 1, so it is decoded through codec.decode rather than the name cache.
  fs.push_back(text<Text>(1, a, [](Text& x) -> std::string& { return x.text; }));
  fs.push_back(real<Text>(50, a, [](Text& x) -> double& { return x.rotationDeg; }, [](const Text& x) { return x.rotationDeg != 0; }));
  fs.push_back(real<Text>(41, a, [](Text& x) -> double& { return x.widthFactor; }, [](const Text& x) { return x.widthFactor != 1; }));
  fs.push_back(real<Text>(51, a, [](Text& x) -> double& { return x.obliqueDeg; }, [](const Text& x) { return x.obliqueDeg != 0; }));
  fs.push_back(text<Text>(7, a, [](Text& x) -> std::string& { return x.style; },
                          [](const Text& x) { return x.style != "STANDARD" && x.style != "Standard"; }));
  fs.push_back(integer<Text>(71, a, [](Text& x) -> int& { return x.generation; }, [](const Text& x) { return x.generation != 0; }));
  fs.push_back(integer<Text>(72, a, [](Text& x) -> int& { return x.hAlign; }, [](const Text& x) { return x.hAlign != 0; }));
  // The second alignment point is written when the record had its x group or when either alignment
  // is nonzero. The pointer to Text::hasAlignPoint records its presence while reading.
  fs.push_back(point<Text>(11, a, [](Text& x) -> Vec3& { return x.alignPoint; },
                           [](const Text& x) { return x.hasAlignPoint || x.hAlign != 0 || x.vAlign != 0; }, &Text::hasAlignPoint));
  // An attribute carries its tag, flags and vertical alignment after AcDbAttribute, with vertical
  // alignment on group 74.
  if (attrib) {
    const char* b = "AcDbAttribute";
    fs.push_back(text<Attrib>(2, b, [](Attrib& x) -> std::string& { return x.tag; }));
    fs.push_back(integer<Attrib>(70, b, [](Attrib& x) -> int& { return x.attribFlags; }));
    fs.push_back(integer<Text>(74, b, [](Text& x) -> int& { return x.vAlign; }, [](const Text& x) { return x.vAlign != 0; }));
  } else {
    // TEXT's vertical alignment uses group 73 with no anchor, so a record lacking it gets it at
    // the end.
    fs.push_back(integer<Text>(73, nullptr, [](Text& x) -> int& { return x.vAlign; }, [](const Text& x) { return x.vAlign != 0; }));
  }
  return fs;
}

// Where each vertex of the original record went: to a vertex with the same place and id, else
// (same number of vertices) to the one at its index, else nowhere (-1).
std::vector<int> vertexMap(const std::vector<RawTag>& tags, const std::vector<LwVertex>& now) {
  // Rebuilds the original vertex list (x, y, id) from the record's tags to compare with the edited
  // list.
  std::vector<LwVertex> was;
  bool in102 = false;
  // Starts at 1 to skip the record's 0 group.
  for (size_t i = 1; i < tags.size(); ++i) {
    const RawTag& t = tags[i];
    // Stops at extended data (group 1000 and above).
    if (t.code >= 1000) break;
    // A 102 group whose value starts with '{' opens a bracketed section and any other 102 closes
    // it; everything inside is skipped.
    if (t.code == 102) { in102 = !t.value.empty() && t.value[0] == '{'; continue; }
    if (in102) continue;
    // Each group 10 starts a vertex. Groups 20 and 91 before the first 10 have no vertex to go to
    // and are dropped.
    if (t.code == 10) was.emplace_back();
    if (was.empty()) continue;
    if (t.code == 10) parseDouble(t.value, was.back().x);
    else if (t.code == 20) parseDouble(t.value, was.back().y);
    else if (t.code == 91) parseInt(t.value, was.back().id);
  }
  std::vector<int> map(was.size(), -1);
  std::vector<bool> used(now.size(), false);
  // First pass: each old vertex takes the first unused new vertex with exactly the same x, y and
  // id.
  for (size_t k = 0; k < was.size(); ++k)
    for (size_t j = 0; j < now.size(); ++j)
      if (!used[j] && now[j].x == was[k].x && now[j].y == was[k].y && now[j].id == was[k].id) {
        map[k] = static_cast<int>(j);
        used[j] = true;
        break;
      }
  // Second pass, only when the count is unchanged: an unmatched old vertex k falls back to new
  // index k if that slot is still free. With three vertices where vertex 1 moved, the first pass
  // maps 0→0 and 2→2, and this pass gives 1→1. With a vertex added (3 to 4), the moved vertex
  // stays -1.
  if (was.size() == now.size())
    for (size_t k = 0; k < was.size(); ++k)
      if (map[k] < 0 && !used[k]) {
        map[k] = static_cast<int>(k);
        used[k] = true;
      }
  return map;
}

FieldDef lwVertices(const char* a) {
  // One repeated field owns every per-vertex group, so all occurrences of them come here rather
  // than last-one-wins.
  FieldDef f = field({10, 20, 40, 41, 42, 91}, a);
  f.repeated = true;
  f.read = [](Entity& e, const RawTag& t, FieldReadContext&) {
    auto& vs = as<LwPolyline>(e).vertices;
    // Group 10 opens a new vertex and every other group fills the last one, so a 20/40/41/42/91
    // before the first 10 is ignored.
    if (t.code == 10) {
      vs.push_back({});
      vs.back().x = tagDouble(t);
      return;
    }
    if (vs.empty()) return;
    switch (t.code) {
      case 20: vs.back().y = tagDouble(t); break;
      case 40: vs.back().startWidth = tagDouble(t); break;
      case 41: vs.back().endWidth = tagDouble(t); break;
      case 42: vs.back().bulge = tagDouble(t); break;
      case 91: parseInt(t.value, vs.back().id); break;
    }
  };
  f.want = [](const Entity& e, const Ctx&) { return !as<LwPolyline>(e).vertices.empty(); };
  f.write = [](TagWriter& w, const Entity& e, const Ctx& c) {
    // Vertex ids go out when the record came with them (vertices made here get 0).
    bool ids = false;
    // Ids are written only for version 1024 and later when the original tags have any 91. A record
    // made here has no tags and writes none.
    if (c.version >= 1024 && c.tags)
      for (auto& t : *c.tags)
        if (t.code == 91) { ids = true; break; }
    for (auto& p : as<LwPolyline>(e).vertices) {
      w.point2(10, p.x, p.y);
      if (ids) w.integer(91, p.id);
      // Both widths go out together when either is nonzero, so a vertex with only an end width
      // still writes 40 = 0.
      if (p.startWidth != 0 || p.endWidth != 0) {
        w.tag(40, p.startWidth);
        w.tag(41, p.endWidth);
      }
      // A straight span (bulge 0) writes no 42.
      if (p.bulge != 0) w.tag(42, p.bulge);
    }
  };
  // With no original tags, for example a record made here, the map is empty.
  f.itemMap = [](const Entity& e, const Ctx& c) {
    return c.tags ? vertexMap(*c.tags, as<LwPolyline>(e).vertices) : std::vector<int>{};
  };
  return f;
}

FieldDef mtextString(const char* a) {
  FieldDef f = field({1, 3}, a);
  // Groups 3 and 1 both append in the order read, so the 3 chunks followed by the final 1 rebuild
  // the whole string.
  f.read = [](Entity& e, const RawTag& t, FieldReadContext& c) { as<MText>(e).text += c.decode(t.value); };
  // The text is always written, even when empty, as a single group 1.
  f.want = [](const Entity&, const Ctx&) { return true; };
  f.write = [](TagWriter& w, const Entity& e, const Ctx&) {
    std::string_view t = as<MText>(e).text;
    // Splits the text into group 3 chunks of at most 250 bytes and ends with the rest as group 1.
    while (t.size() > 250) {
      size_t cut = 250;
      while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) --cut;
      w.tag(3, t.substr(0, cut));
      t.remove_prefix(cut);
    }
    w.tag(1, t);
  };
  return f;
}

template <class T> std::unique_ptr<Entity> makeOf() { return std::make_unique<T>(); }

// The marker list does not depend on the entity; Polyline passes its own function instead.
std::function<std::vector<const char*>(const Entity&)> markers(std::vector<const char*> m) {
  return [m](const Entity&) { return m; };
}

EntityDef def(EntityType type, const char* name, std::unique_ptr<Entity> (*make)(),
              std::function<std::vector<const char*>(const Entity&)> subclasses, const char* anchor,
              bool thickness, bool extrusion, std::vector<FieldDef> own, BoundsFn bounds, TransformFn transform) {
  EntityDef d;
  d.type = type;
  d.dxfName = name;
  d.make = make;
  d.subclasses = std::move(subclasses);
  d.anchor = anchor;
  d.thickness = thickness;
  d.extrusion = extrusion;
  // Only the Raw type skips thickness and extrusion among the common fields.
  d.fields = commonFields(type != EntityType::Raw, anchor, thickness, extrusion);
  for (auto& f : own) d.fields.push_back(std::move(f));
  // -1 marks a group code no field reads, which fieldFor reports as nullptr.
  d.byCode.fill(-1);
  // The first field that names a group reads it (the common ones before the type's own).
  for (size_t i = 0; i < d.fields.size(); ++i)
    for (int k = 0; k < d.fields[i].n; ++k) {
      // Group codes must be below 1072 (byCode's size), and field indices must fit in int8_t.
      auto& slot = d.byCode[static_cast<size_t>(d.fields[i].codes[static_cast<size_t>(k)])];
      // The first field wins. For ELLIPSE, the common read-only 210 field comes first and reads
      // the extrusion, while the ellipse's own 210 field only writes it.
      if (slot < 0) slot = static_cast<int8_t>(i);
    }
  d.bounds = bounds;
  d.transform = transform;
  return d;
}

struct Registry {
  // Slots no def fills keep a default EntityDef, whose type is Raw.
  std::vector<EntityDef> defs;  // indexed by EntityType
  std::vector<std::pair<std::string_view, const EntityDef*>> byName;  // the modelled types
  Registry();
};

Registry::Registry() {
  using T = EntityType;
  // Sized so every EntityType up to Raw has a slot.
  defs.resize(static_cast<size_t>(T::Raw) + 1);
  // Stores each entry at the index of its own type, so the order of the put calls does not matter.
  auto put = [&](EntityDef d) { defs[static_cast<size_t>(d.type)] = std::move(d); };

  put(def(T::Line, "LINE", makeOf<Line>, markers({"AcDbLine"}), "AcDbLine", true, true,
          {point<Line>(10, "AcDbLine", [](Line& x) -> Vec3& { return x.start; }),
           point<Line>(11, "AcDbLine", [](Line& x) -> Vec3& { return x.end; })},
          lineBounds, transformLine));

  put(def(T::Circle, "CIRCLE", makeOf<Circle>, markers({"AcDbCircle"}), "AcDbCircle", true, true,
          {point<Circle>(10, "AcDbCircle", [](Circle& x) -> Vec3& { return x.center; }),
           real<Circle>(40, "AcDbCircle", [](Circle& x) -> double& { return x.radius; })},
          circleBounds, transformCircle));

  // The common thickness and extrusion anchor after AcDbCircle, not AcDbArc.
  put(def(T::Arc, "ARC", makeOf<Arc>, markers({"AcDbCircle", "AcDbArc"}), "AcDbCircle", true, true,
          {point<Arc>(10, "AcDbCircle", [](Arc& x) -> Vec3& { return x.center; }),
           real<Arc>(40, "AcDbCircle", [](Arc& x) -> double& { return x.radius; }),
           real<Arc>(50, "AcDbArc", [](Arc& x) -> double& { return x.startAngleDeg; }),
           real<Arc>(51, "AcDbArc", [](Arc& x) -> double& { return x.endAngleDeg; })},
          arcBounds, transformArc));

  {
    const char* a = "AcDbEllipse";
    // The ellipse writes its extrusion always, among its own groups.
    FieldDef ex = point<Entity>(210, a, [](Entity& e) -> Vec3& { return e.extrusion; });
    // thickness and extrusion are false here, so the common 39 and 210 are read but not written.
    // The own ex field writes 210 on every ellipse, between the major axis and the ratio.
    put(def(T::Ellipse, "ELLIPSE", makeOf<Ellipse>, markers({a}), a, false, false,
            {point<Ellipse>(10, a, [](Ellipse& x) -> Vec3& { return x.center; }),
             point<Ellipse>(11, a, [](Ellipse& x) -> Vec3& { return x.majorAxis; }), ex,
             real<Ellipse>(40, a, [](Ellipse& x) -> double& { return x.ratio; }),
             real<Ellipse>(41, a, [](Ellipse& x) -> double& { return x.startParam; }),
             real<Ellipse>(42, a, [](Ellipse& x) -> double& { return x.endParam; })},
            ellipseBounds, transformEllipse));
  }

  {
    const char* a = "AcDbPolyline";
    // Group 90 only reserves space, clamped to 0..65536; the vertices themselves come from the 10
    // groups. A value of -5 reserves 0, and 1000000 reserves 65536.
    FieldDef count = field({90}, a);
    count.read = [](Entity& e, const RawTag& t, FieldReadContext&) {
      as<LwPolyline>(e).vertices.reserve(static_cast<size_t>(std::clamp(tagInt(t), 0, 1 << 16)));
    };
    count.want = [](const Entity&, const Ctx&) { return true; };
    count.write = [](TagWriter& w, const Entity& e, const Ctx&) {
      // The count is written from the actual list, not from the value read.
      w.integer(90, static_cast<int>(as<LwPolyline>(e).vertices.size()));
    };
    put(def(T::LwPolyline, "LWPOLYLINE", makeOf<LwPolyline>, markers({a}), a, true, true,
            {count,
             integer<LwPolyline>(70, a, [](LwPolyline& x) -> int& { return x.flags; }),
             real<LwPolyline>(43, a, [](LwPolyline& x) -> double& { return x.constantWidth; },
                              [](const LwPolyline& x) { return x.constantWidth != 0; }),
             real<LwPolyline>(38, a, [](LwPolyline& x) -> double& { return x.elevation; },
                              [](const LwPolyline& x) { return x.elevation != 0; }),
             lwVertices(a)},
            lwPolylineBounds, transformLwPolyline));
  }

  {
    // Missing groups go after whichever of these four markers the record has.
    const char* a = "AcDb2dPolyline|AcDb3dPolyline|AcDbPolyFaceMesh|AcDbPolygonMesh";
    FieldDef follows = field({66}, a);
    // The vertices-follow flag 66 = 1 is written only for versions before 1012.
    follows.want = [](const Entity&, const Ctx& c) { return c.version < 1012; };
    follows.write = [](TagWriter& w, const Entity&, const Ctx&) { w.integer(66, 1); };
    // The polyline's point only carries its elevation.
    FieldDef elevation = field({10, 20, 30}, a);
    // Only z is kept; the writer puts out 0, 0, elevation in its place.
    elevation.read = [](Entity& e, const RawTag& t, FieldReadContext&) {
      if (t.code == 30) as<Polyline>(e).elevation = tagDouble(t);
    };
    elevation.want = [](const Entity&, const Ctx&) { return true; };
    elevation.write = [](TagWriter& w, const Entity& e, const Ctx&) { w.point(10, 0, 0, as<Polyline>(e).elevation); };
    put(def(T::Polyline, "POLYLINE", makeOf<Polyline>,
            [](const Entity& e) {
              // Meshes (flags 16 or 64) still get the 2D or 3D marker from is3d here, while
              // className below tells them apart.
              return std::vector<const char*>{as<Polyline>(e).is3d() ? "AcDb3dPolyline" : "AcDb2dPolyline"};
            },
            a, true, true,
            {follows, elevation,
             integer<Polyline>(70, a, [](Polyline& x) -> int& { return x.flags; }, [](const Polyline& x) { return x.flags != 0; }),
             real<Polyline>(40, a, [](Polyline& x) -> double& { return x.defaultStartWidth; },
                            [](const Polyline& x) { return x.defaultStartWidth != 0; }),
             real<Polyline>(41, a, [](Polyline& x) -> double& { return x.defaultEndWidth; },
                            [](const Polyline& x) { return x.defaultEndWidth != 0; })},
            polylineBounds, transformPolyline));
  }

  // A TEXT made here gets AcDbText twice.
  put(def(T::Text, "TEXT", makeOf<Text>, markers({"AcDbText", "AcDbText"}), "AcDbText", true, true, textFields(false),
          textBounds, transformText));
  put(def(T::Attrib, "ATTRIB", makeOf<Attrib>, markers({"AcDbText", "AcDbAttribute"}), "AcDbText", true, true,
          textFields(true), textBounds, transformText));

  {
    // An MTEXT from a file keeps its own groups; one made here gets them all.
    const char* a = "AcDbMText";
    // MTEXT is not transformed (nullptr transform). The direction 11 is read but never written,
    // and all the other fields are written only into records made here.
    put(def(T::MText, "MTEXT", makeOf<MText>, markers({a}), a, false, false,
            {newOnly(point<MText>(10, a, [](MText& x) -> Vec3& { return x.insert; })),
             newOnly(real<MText>(40, a, [](MText& x) -> double& { return x.height; })),
             newOnly(real<MText>(41, a, [](MText& x) -> double& { return x.width; })),
             newOnly(integer<MText>(71, a, [](MText& x) -> int& { return x.attachment; })),
             newOnly(mtextString(a)),
             newOnly(text<MText>(7, a, [](MText& x) -> std::string& { return x.style; })),
             newOnly(real<MText>(50, a, [](MText& x) -> double& { return x.rotationDeg; },
                                 [](const MText& x) { return x.rotationDeg != 0; })),
             readOnly(point<MText>(11, a, [](MText& x) -> Vec3& { return x.direction; }))},
            mtextBounds, nullptr));
  }

  {
    const char* a = "AcDbBlockReference|AcDbMInsertBlock";
    FieldDef follows = field({66}, a);
    // The 66 flag is written only when the insert has attributes, so it is then always 1.
    follows.want = [](const Entity& e, const Ctx&) { return !as<Insert>(e).attribs.empty(); };
    follows.write = [](TagWriter& w, const Entity& e, const Ctx&) { w.integer(66, as<Insert>(e).attribs.empty() ? 0 : 1); };
    // Inserts write extrusion but never thickness.
    put(def(T::Insert, "INSERT", makeOf<Insert>, markers({"AcDbBlockReference"}), a, false, true,
            {follows,
             text<Insert>(2, a, [](Insert& x) -> std::string& { return x.blockName; }),
             point<Insert>(10, a, [](Insert& x) -> Vec3& { return x.insert; }),
             real<Insert>(41, a, [](Insert& x) -> double& { return x.scale.x; }, [](const Insert& x) { return x.scale.x != 1; }),
             real<Insert>(42, a, [](Insert& x) -> double& { return x.scale.y; }, [](const Insert& x) { return x.scale.y != 1; }),
             real<Insert>(43, a, [](Insert& x) -> double& { return x.scale.z; }, [](const Insert& x) { return x.scale.z != 1; }),
             real<Insert>(50, a, [](Insert& x) -> double& { return x.rotationDeg; }, [](const Insert& x) { return x.rotationDeg != 0; }),
             integer<Insert>(70, a, [](Insert& x) -> int& { return x.columns; }, [](const Insert& x) { return x.columns != 1; }),
             integer<Insert>(71, a, [](Insert& x) -> int& { return x.rows; }, [](const Insert& x) { return x.rows != 1; }),
             real<Insert>(44, a, [](Insert& x) -> double& { return x.columnSpacing; }, [](const Insert& x) { return x.columnSpacing != 0; }),
             real<Insert>(45, a, [](Insert& x) -> double& { return x.rowSpacing; }, [](const Insert& x) { return x.rowSpacing != 0; })},
            insertBounds, transformInsert));
  }

  put(def(T::Point, "POINT", makeOf<Point>, markers({"AcDbPoint"}), "AcDbPoint", true, true,
          {point<Point>(10, "AcDbPoint", [](Point& x) -> Vec3& { return x.location; })}, pointBounds, transformPoint));

  // Everything else: the common properties of its first part are read, the rest stays as it came.
  put(def(T::Raw, "", nullptr, markers({}), nullptr, false, false, {}, rawBounds, nullptr));

  // Plan shape, anchor, elevation and the automation's class name of each modelled type.
  auto geometry = [&](T t, ShapeFn shape, PickPointFn pickPoint, ElevationFn elevation, SetElevationFn setElevation,
                      ClassNameFn className) {
    // Fills in entries that put already stored, so geometry must run after the put calls.
    EntityDef& d = defs[static_cast<size_t>(t)];
    d.shape = shape;
    d.pickPoint = pickPoint;
    d.elevation = elevation;
    d.setElevation = setElevation;
    d.className = className;
  };
  geometry(T::Line, lineShape, linePickPoint, lineElevation, setLineElevation, [](const Entity&) { return "AcDbLine"; });
  geometry(T::Circle, circleShape, circlePickPoint, circleElevation, setCircleElevation,
           [](const Entity&) { return "AcDbCircle"; });
  geometry(T::Arc, arcShape, arcPickPoint, circleElevation, setCircleElevation, [](const Entity&) { return "AcDbArc"; });
  // Ellipses report no elevation and cannot have one set.
  geometry(T::Ellipse, ellipseShape, ellipsePickPoint, nullptr, nullptr, [](const Entity&) { return "AcDbEllipse"; });
  geometry(T::LwPolyline, lwPolylineShape, lwPolylinePickPoint, lwPolylineElevation, setLwPolylineElevation,
           [](const Entity&) { return "AcDbPolyline"; });
  // Flag 16 is tested before 64: a polyline with both bits set reports AcDbPolygonMesh.
  geometry(T::Polyline, polylineShape, polylinePickPoint, polylineElevation, setPolylineElevation, [](const Entity& e) {
    const auto& p = as<Polyline>(e);
    if (p.flags & 16) return "AcDbPolygonMesh";
    if (p.flags & 64) return "AcDbPolyFaceMesh";
    return p.is3d() ? "AcDb3dPolyline" : "AcDb2dPolyline";
  });
  geometry(T::Text, textShape, textPickPoint, textElevation, setTextElevation, [](const Entity&) { return "AcDbText"; });
  geometry(T::Attrib, textShape, textPickPoint, textElevation, setTextElevation,
           [](const Entity&) { return "AcDbAttribute"; });
  // MTEXT has no shape, pick point or elevation, so it is picked by its bounds and anchored at
  // their centre.
  geometry(T::MText, nullptr, nullptr, nullptr, nullptr, [](const Entity&) { return "AcDbMText"; });
  // An insert has no shape of its own but has its own pick point.
  geometry(T::Insert, nullptr, insertPickPoint, nullptr, nullptr, [](const Entity&) { return "AcDbBlockReference"; });
  geometry(T::Point, pointShape, pointPickPoint, pointElevation, setPointElevation, [](const Entity&) { return "AcDbPoint"; });
  // How each type is drawn.
  for (auto [t, draw] : {std::pair<T, DrawFn>{T::Line, drawLine}, {T::Point, drawPoint}, {T::Circle, drawCircle}, {T::Arc, drawArc},
                         {T::Ellipse, drawEllipse}, {T::LwPolyline, drawLwPolyline}, {T::Polyline, drawPolyline},
                         {T::Text, drawText}, {T::Attrib, drawText}, {T::MText, drawMText}, {T::Raw, drawRaw}})
    defs[static_cast<size_t>(t)].draw = draw;
  // The pointers stay valid because defs is not resized after this. Default slots have type Raw
  // and are skipped with the Raw entry.
  for (const auto& d : defs)
    if (d.type != T::Raw) byName.emplace_back(d.dxfName, &d);
}

const Registry& registry() {
  // Built once, on the first call of either entityDef; later calls share the same registry.
  static const Registry r;
  return r;
}

}  // namespace

// Does no range check: type must be at most Raw.
const EntityDef& entityDef(EntityType type) { return registry().defs[static_cast<size_t>(type)]; }

// A linear, case-sensitive scan of the modelled names. Unknown names, including an empty one, get
// the Raw entry.
const EntityDef& entityDef(std::string_view dxfName) {
  const Registry& r = registry();
  for (const auto& [name, d] : r.byName)
    if (name == dxfName) return *d;
  return r.defs[static_cast<size_t>(EntityType::Raw)];
}

}  // namespace shado::host
