// Writing the document as DXF: untouched records are copied byte for byte; changed and new
// records are written from their original tags with the changed groups replaced.
#include <array>
#include <cmath>
#include <cstring>

#include "host/core/DocumentImpl.h"
#include "host/core/EntityDefs.h"

namespace shado::host {

namespace {

using A = DocumentAccess;

// A group or set of groups, up to eight codes, that patch() writes from current values instead of
// copying from the original tags. The flags present, done and anchorFound and the mask consumed
// are filled in while one patch() call runs, so a Slot serves one record only.
struct Slot {
  std::array<int, 8> codes{};
  int n = 0;
  bool repeated = false;     // every occurrence belongs to the slot (vertex lists)
  // Repeated slots: where each original item (counted by codes[0]) went, -1 when it is gone;
  // empty: items stay where they were. Places the comments that stood among the items.
  std::vector<int> itemMap;
  const char* anchor = nullptr;  // subclass marker(s) "A|B" after which a missing slot goes
  bool atStart = false;      // right after the 0 group
  bool want = false;         // write even when the original has none
  std::function<void(TagWriter&)> emit;
  // present: the original has one of the codes outside 102 groups and before the extended data.
  // done: the slot has been emitted, or settled as missing. anchorFound: one of the anchor's
  // markers is in the original.
  bool present = false, done = false, anchorFound = false;
  // Bit k is set once the first occurrence of codes[k] has been replaced. In a non-repeated slot,
  // a later tag with the same code is copied as it stands.
  uint32_t consumed = 0;
  // Linear search over the first n codes. Returns the position within codes, or -1 when the slot
  // does not own the code.
  int index(int c) const {
    for (int i = 0; i < n; ++i)
      if (codes[i] == c) return i;
    return -1;
  }
};

// Splits the anchor at '|' and compares each piece exactly. For example,
// "AcDb2dVertex|AcDb3dPolylineVertex" matches v = "AcDb3dPolylineVertex" on its second piece. A
// null anchor matches nothing.
bool anchorMatches(const char* anchor, std::string_view v) {
  if (!anchor) return false;
  std::string_view a(anchor);
  while (!a.empty()) {
    size_t bar = a.find('|');
    std::string_view one = a.substr(0, bar);
    if (one == v) return true;
    if (bar == std::string_view::npos) break;
    a.remove_prefix(bar + 1);
  }
  return false;
}

// Strips leading blanks and tabs, and trailing blanks, tabs and carriage returns, so
// "AcDbEntity\r" compares equal to "AcDbEntity".
std::string_view trimv(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The tags of a record; with comments, its 999 comment lines stay among them where they stand.
std::vector<RawTag> tokenize(const SourceSpan& s, bool comments = false) {
  // An invalid span gives an empty vector, and callers take that to mean the record has no
  // original. The reader's text is cut at s.end so that it stops at the record's end.
  std::vector<RawTag> tags;
  if (!s.valid()) return tags;
  TagReader rd(std::string_view(s.src->data).substr(0, s.end), s.begin, s.line);
  RawTag t;
  while (comments ? rd.nextWithComments(t) : rd.next(t)) tags.push_back(t);
  return tags;
}

// A bare record: the 0 group, plus the 100 subclass markers for version 1012 and later. Slots fill
// in everything else, and their anchors find these markers.
std::vector<RawTag> skeleton(std::string_view type, std::initializer_list<const char*> subclasses, int version) {
  std::vector<RawTag> tags;
  tags.push_back({0, 0, type, 0});
  if (version >= 1012)
    for (const char* s : subclasses) tags.push_back({100, 0, s, 0});
  return tags;
}

// Collects output in out_ through w_. With a sink it hands the text on in chunks. nextHandle_
// starts at the document's nextHandle, and each extraHandle() call advances it, so the value after
// a pass tells how many handles that pass gave out.
class Writer {
 public:
  Writer(const Document::Impl& d, int precision)
      : d_(d), w_(out_, d.codec(), d.crlf, precision), version_(d.version), nextHandle_(d.nextHandle) {}

  std::string& out() { return out_; }
  TagWriter& w() { return w_; }
  // Pieces of the text go to the sink as they fill up (without one, everything stays in out()).
  void setSink(TextSink* sink) { sink_ = sink; }
  // Called between records, so a chunk handed to the sink always ends on a record boundary.
  void maybeFlush() {
    if (sink_ && out_.size() >= kChunk) flush();
  }
  void flush() {
    if (!sink_ || out_.empty()) return;
    sink_->write(out_);
    out_.clear();
  }
  int version() const { return version_; }
  uint64_t nextHandle() const { return nextHandle_; }
  // Post-increment: the first call returns the document's nextHandle itself.
  uint64_t extraHandle() { return nextHandle_++; }

  // Copies a record as it came. finalRecord: the EOF record, which may end the file without a line end.
  void span(const SourceSpan& s, bool finalRecord = false) {
    if (!s.valid()) return;
    // Bytes are copied verbatim only when the charsets match and a version 1012 or later source is
    // not going into an older output. Otherwise the record is rewritten tag by tag through raw().
    if (s.src->codec.charset() == d_.codec().charset() && !(version_ < 1012 && s.src->version >= 1012)) {
      std::string_view bytes = std::string_view(s.src->data).substr(s.begin, s.end - s.begin);
      // Stretches of 256 KiB and up (kChunk / 4) skip the buffer. The buffer is flushed first so
      // the sink still receives the text in order.
      if (sink_ && bytes.size() >= kChunk / 4) {
        // Long stretches (a section copied whole) go out without passing through the buffer.
        flush();
        sink_->writeLasting(bytes);
      } else {
        out_.append(bytes);
      }
      // A record at the very end of a file without a final line end is followed by more here.
      const char last = bytes.back();
      // Example: the source ends in "...EOF" with no line end and the document uses CRLF, so
      // "\r\n" is appended. A lone trailing '\r' only needs its "\n".
      if (!finalRecord && s.end == s.src->data.size() && last != '\n')
        out_.append(last == '\r' || !d_.crlf ? "\n" : "\r\n");
      maybeFlush();
      return;
    }
    // Comments are tokenized too, so 999 lines survive the conversion. in102 is local, because a
    // 102 group never spans two records.
    auto tags = tokenize(s, true);
    bool in102 = false;
    for (auto& t : tags) raw(t, *s.src, in102);
  }

  // Writes one original tag, converting its text when it comes from a drawing of another
  // encoding, and leaving out groups an R12 drawing does not have.
  void raw(const RawTag& t, const SourceBuffer& src, bool& in102) {
    // Going from a version 1012 or later source to older output drops subclass markers, 330 and
    // 360 groups, and whole 102 groups. A 102 value starting with '{' opens a group and any other
    // 102 closes it; both 102 tags are dropped as well.
    if (version_ < 1012 && src.version >= 1012) {
      if (t.code == 102) { in102 = !t.value.empty() && t.value[0] == '{'; return; }
      if (in102 || t.code == 100 || t.code == 330 || t.code == 360) return;
    }
    // Only string tags are re-encoded. They are decoded with the source's codec and written
    // through tag(). Numeric values are copied raw.
    if (src.codec.charset() == d_.codec().charset() || tagKind(t.code) != TagKind::String)
      w_.rawTag(t.code, t.value);
    else
      w_.tag(t.code, src.codec.decode(t.value));
  }

  // Writes a record from its original tags (comments included), the slots' groups replaced by
  // what the slots emit. A comment stays in front of the tag it preceded: a copied tag, or the
  // same group of the same item (vertex) in what its slot writes; when the slot no longer writes
  // that group, the comment goes with it. Comments at the end of the record stay at the end.
  void patch(std::string_view type, const std::vector<RawTag>& tags, const SourceBuffer* src,
             std::vector<Slot>& slots) {
    // Which slots the original has, and whether their anchors exist.
    bool in102 = false;
    // First scan. It skips the 0 group at index 0, ignores comments and 102 groups, and stops at
    // the first extended-data code (1000 and up), since slots never replace those.
    for (size_t i = 1; i < tags.size(); ++i) {
      const RawTag& t = tags[i];
      if (t.code == 999) continue;
      if (t.code >= 1000) break;
      if (t.code == 102) { in102 = !t.value.empty() && t.value[0] == '{'; continue; }
      if (in102) continue;
      for (auto& s : slots) {
        if (s.index(t.code) >= 0) s.present = true;
        if (t.code == 100 && anchorMatches(s.anchor, trimv(t.value))) s.anchorFound = true;
      }
    }
    // A missing slot is marked done even when want is false. That way it is settled once and not
    // offered again at a later anchor or at the end.
    auto emitMissing = [&](auto pred) {
      for (auto& s : slots)
        if (!s.done && !s.present && pred(s)) {
          s.done = true;
          if (s.want) s.emit(w_);
        }
    };
    SourceBuffer dummy;
    // The buffer that raw() compares codecs against: the record's own source, else the document's
    // source, else an empty buffer for a record built from nothing.
    const SourceBuffer& sb = src ? *src : d_.src ? *d_.src : dummy;
    // rin102 is shared by every raw() call for this record, including comments written from inside
    // a slot's hook.
    bool rin102 = false;
    // Comments in front of tags a slot replaces: which slot, which code, which occurrence.
    struct Placed {
      size_t slot;
      int code, occurrence;
      size_t first, last;  // the comment tags [first, last)
    };
    std::vector<Placed> placed;
    // The comment-placement pass below runs only when the record has at least one 999 tag.
    bool anyComment = false;
    for (auto& t : tags)
      if (t.code == 999) { anyComment = true; break; }
    if (anyComment) {
      std::vector<uint32_t> consumed(slots.size(), 0);
      std::vector<int> items(slots.size(), 0);
      bool pin102 = false;
      size_t firstComment = 1;
      // firstComment marks where the run of comments just before tag i starts; [commentsFrom, i)
      // is that run.
      for (size_t i = 1; i < tags.size(); ++i) {
        const RawTag& t = tags[i];
        if (t.code == 999) continue;
        size_t commentsFrom = firstComment;
        firstComment = i + 1;
        if (t.code >= 1000) break;
        if (t.code == 102) { pin102 = !t.value.empty() && t.value[0] == '{'; continue; }
        if (pin102) continue;
        for (size_t k = 0; k < slots.size(); ++k) {
          int c = slots[k].index(t.code);
          if (c < 0) continue;
          int occurrence = 1;
          if (!slots[k].repeated) {
            // Only the first occurrence of a code belongs to a non-repeated slot. Comments before
            // a second occurrence are not placed, and the main loop copies them in front of that
            // copied tag.
            if (consumed[k] & (1u << c)) break;
            consumed[k] |= 1u << c;
          } else {
            // In a repeated slot, codes[0] opens the next item and occurrence is its 1-based
            // number. A slot code seen before any codes[0] gets occurrence 0.
            if (c == 0) ++items[k];
            occurrence = items[k];
            const auto& map = slots[k].itemMap;
            if (!map.empty())
              occurrence = occurrence >= 1 && static_cast<size_t>(occurrence) <= map.size() ? map[static_cast<size_t>(occurrence - 1)] + 1 : 0;
            // No Placed entry is made here, and the main loop skips comments before replaced tags,
            // so these comments are dropped.
            if (occurrence <= 0 && items[k] > 0) break;  // that item is gone, its comments with it
          }
          // Only non-empty comment runs are recorded.
          if (commentsFrom < i) placed.push_back({k, t.code, occurrence, commentsFrom, i});
          break;
        }
      }
    }
    // While the slot emits, a code hook writes the comments recorded for this slot, code and
    // occurrence. It is installed only when the slot has any.
    auto emitSlot = [&](size_t k) {
      bool hooked = false;
      std::array<int, 8> written{};
      int item = 0;
      for (auto& p : placed)
        if (p.slot == k) hooked = true;
      if (hooked)
        w_.setCodeHook([&](int code) {
          int c = slots[k].index(code);
          if (c < 0) return;
          if (c == 0) ++item;
          // The count must match the one used when placing. For a non-repeated slot it is how
          // often the slot has written this code, so only the first write (occurrence 1) gets
          // comments. For a repeated slot it is the item number.
          int occurrence = slots[k].repeated ? item : ++written[static_cast<size_t>(c)];
          for (auto& p : placed)
            if (p.slot == k && p.code == code && p.occurrence == occurrence)
              for (size_t j = p.first; j < p.last; ++j) raw(tags[j], sb, rin102);
        });
      slots[k].emit(w_);
      // The hook is cleared so that tags written later for other slots or copied tags do not
      // trigger it.
      if (hooked) w_.setCodeHook({});
    };
    size_t commentsFrom = 1;  // comments in front of the current tag: [commentsFrom, i)
    auto flushComments = [&](size_t i) {
      for (size_t j = commentsFrom; j < i; ++j) raw(tags[j], sb, rin102);
    };
    // The type comes from the parameter, not from tags[0].
    w_.tag(0, type);
    // Slots marked atStart go right after the 0 group. So do slots anchored on "AcDbEntity" when
    // the original lacks that marker, as records written without subclass markers do.
    emitMissing([](const Slot& s) { return s.atStart || (!s.anchorFound && s.anchor && std::strcmp(s.anchor, "AcDbEntity") == 0); });
    // Reset for the second walk; the first scan left in102 at its last value.
    in102 = false;
    bool xdata = false;
    for (size_t i = 1; i < tags.size(); ++i) {
      const RawTag& t = tags[i];
      if (t.code == 999) continue;
      // At the first extended-data tag, every slot still missing is written, so new groups stay in
      // the record body ahead of the extended data.
      if (!xdata && t.code >= 1000) {
        xdata = true;
        emitMissing([](const Slot&) { return true; });
      }
      // Extended data, 102 groups and everything inside them are always copied with their
      // comments, never replaced.
      if (xdata || t.code == 102 || in102) {
        if (t.code == 102 && !xdata) in102 = !t.value.empty() && t.value[0] == '{';
        flushComments(i);
        commentsFrom = i + 1;
        raw(t, sb, rin102);
        continue;
      }
      bool skip = false;
      // A code is handled by the first slot that lists it; the break stops later slots from
      // claiming it.
      for (size_t si = 0; si < slots.size(); ++si) {
        auto& s = slots[si];
        int k = s.index(t.code);
        if (k < 0) continue;
        // A repeated slot drops every occurrence of its codes and writes all its items when the
        // first one is met.
        if (s.repeated) {
          if (!s.done) { s.done = true; emitSlot(si); }
          skip = true;
        } else if (!(s.consumed & (1u << k))) {
          s.consumed |= 1u << k;
          if (!s.done) { s.done = true; emitSlot(si); }
          skip = true;
        }
        break;
      }
      if (skip) {
        commentsFrom = i + 1;  // written with the slot, or gone with the tag
        continue;
      }
      flushComments(i);
      commentsFrom = i + 1;
      raw(t, sb, rin102);
      // After a subclass marker is copied, missing slots anchored on it follow it directly.
      if (t.code == 100) {
        std::string_view v = trimv(t.value);
        emitMissing([&](const Slot& s) { return anchorMatches(s.anchor, v); });
      }
    }
    // Without extended data, leftover slots go at the end, before the comments that ended the
    // record.
    if (!xdata) emitMissing([](const Slot&) { return true; });
    flushComments(tags.size());
  }

  // Public so that the free writing functions can read handles, crlf and the document's source.
  const Document::Impl& d_;

 private:
  // 1 MiB, the buffer size at which maybeFlush() passes text to the sink.
  static constexpr size_t kChunk = size_t(1) << 20;
  std::string out_;
  TagWriter w_;
  int version_;
  uint64_t nextHandle_;
  TextSink* sink_ = nullptr;
};

// Copies the codes into the fixed array in order; codes[0] is the one that opens an item in
// repeated slots.
Slot slot(std::initializer_list<int> codes, const char* anchor, bool want, std::function<void(TagWriter&)> emit) {
  Slot s;
  for (int c : codes) s.codes[s.n++] = c;
  s.anchor = anchor;
  s.want = want;
  s.emit = std::move(emit);
  return s;
}

Slot startSlot(std::initializer_list<int> codes, bool want, std::function<void(TagWriter&)> emit) {
  Slot s = slot(codes, nullptr, want, std::move(emit));
  s.atStart = true;
  return s;
}

// An exact comparison with (0, 0, 1); the polyline writer below writes group 210 only when this is
// false.
bool isDefaultExtrusion(const Vec3& v) { return v.x == 0 && v.y == 0 && v.z == 1; }

// Owns code, code + 10 and code + 20, for example 10/20/30. The point is captured by reference, so
// it must outlive the patch() call.
Slot pointSlot(int code, const char* anchor, const Vec3& p, bool want = true) {
  return slot({code, code + 10, code + 20}, anchor, want, [&p, code](TagWriter& w) { w.point(code, p.x, p.y, p.z); });
}
Slot numSlot(int code, const char* anchor, const double& v, bool want) {
  return slot({code}, anchor, want, [&v, code](TagWriter& w) { w.tag(code, v); });
}
// The value is captured by copy. numSlot and strSlot capture by reference and depend on their
// source outliving the patch.
Slot intSlot(int code, const char* anchor, int v, bool want) {
  return slot({code}, anchor, want, [v, code](TagWriter& w) { w.integer(code, v); });
}
Slot strSlot(int code, const char* anchor, const std::string& v, bool want) {
  return slot({code}, anchor, want, [&v, code](TagWriter& w) { w.tag(code, v); });
}

// A valid span is copied. Otherwise a SEQEND is built, using the given handle when it is nonzero
// and a new one from extraHandle() when it is zero. An empty layer becomes "0".
void writeSeqend(Writer& wr, const SourceSpan& span, uint64_t handle, uint64_t owner, const std::string& layer) {
  if (span.valid()) {
    wr.span(span);
    return;
  }
  TagWriter& w = wr.w();
  w.tag(0, "SEQEND");
  if (wr.d_.handles) w.handle(5, handle ? handle : wr.extraHandle());
  if (wr.version() >= 1012) {
    w.handle(330, owner);
    w.tag(100, "AcDbEntity");
  }
  w.tag(8, layer.empty() ? std::string("0") : layer);
}

// A polyline made up here (R12 stand-in for LWPOLYLINE and ELLIPSE).
void writeSynthPolyline(Writer& wr, const Entity& e, const std::vector<PolyVertex>& verts, int flags,
                        double elevation, double width) {
  // Header first, with 66 = 1 and the elevation as the z of group 10, then one VERTEX per entry,
  // then a SEQEND. Vertices and the SEQEND get new handles, which advances the seed that
  // writeDocument checks.
  TagWriter& w = wr.w();
  w.tag(0, "POLYLINE");
  uint64_t h = e.handle();
  if (wr.d_.handles) w.handle(5, h);
  w.tag(8, e.layer.empty() ? std::string("0") : e.layer);
  if (!e.linetype.empty()) w.tag(6, e.linetype);
  if (e.color != kColorByLayer) w.integer(62, e.color);
  w.integer(66, 1);
  w.point(10, 0, 0, elevation);
  if (e.thickness != 0) w.tag(39, e.thickness);
  w.integer(70, flags);
  if (width != 0) { w.tag(40, width); w.tag(41, width); }
  if (!isDefaultExtrusion(e.extrusion)) w.point(210, e.extrusion.x, e.extrusion.y, e.extrusion.z);
  for (auto& v : verts) {
    w.tag(0, "VERTEX");
    if (wr.d_.handles) w.handle(5, wr.extraHandle());
    w.tag(8, e.layer.empty() ? std::string("0") : e.layer);
    w.point(10, v.location.x, v.location.y, v.location.z);
    if (v.startWidth != 0) w.tag(40, v.startWidth);
    if (v.endWidth != 0) w.tag(41, v.endWidth);
    if (v.bulge != 0) w.tag(42, v.bulge);
    if (v.flags) w.integer(70, v.flags);
  }
  w.tag(0, "SEQEND");
  if (wr.d_.handles) w.handle(5, wr.extraHandle());
  w.tag(8, e.layer.empty() ? std::string("0") : e.layer);
}

void writeEntity(Writer& wr, const Entity& e);

// Three paths. An unchanged record from the document's own source is copied byte for byte. For
// output below version 1012, LWPOLYLINE and ELLIPSE become polylines. Anything else is patched
// from its original tags, or a minimal record, with the entity definition's fields as slots.
void writeEntity(Writer& wr, const Entity& e) {
  wr.maybeFlush();
  const SourceSpan& sp = A::span(A::mut(e));
  const int version = wr.version();
  // Spans from another source buffer are patched rather than copied, so raw() converts their
  // encoding and version.
  if (!e.isModified() && sp.valid() && sp.src == wr.d_.src.get()) {
    wr.span(sp);
    if (auto* pl = e.as<Polyline>()) {
      // An unchanged polyline's vertices and SEQEND, and an insert's attributes and SEQEND, follow
      // as their own spans.
      for (auto& v : pl->vertices) wr.span(A::span(const_cast<PolyVertex&>(v)));
      wr.span(A::seqendSpan(const_cast<Polyline&>(*pl)));
    } else if (auto* ins = e.as<Insert>()) {
      for (auto& a : ins->attribs) writeEntity(wr, a);
      wr.span(A::seqendSpan(const_cast<Insert&>(*ins)));
    }
    return;
  }
  if (version < 1012) {
    if (auto* lw = e.as<LwPolyline>()) {
      std::vector<PolyVertex> vs;
      for (auto& v : lw->vertices) {
        PolyVertex p;
        p.location = {v.x, v.y, lw->elevation};
        p.startWidth = v.startWidth;
        p.endWidth = v.endWidth;
        p.bulge = v.bulge;
        vs.push_back(p);
      }
      // Only bits 1 and 128 of the lightweight flags are kept. The constant width goes on the
      // polyline and the per-vertex widths on the vertices.
      writeSynthPolyline(wr, e, vs, lw->flags & 129, lw->elevation, lw->constantWidth);
      return;
    }
    if (auto* el = e.as<Ellipse>()) {
      // R12 has no ellipse: a 3D polyline through the curve.
      std::vector<PolyVertex> vs;
      Vec3 major = el->majorAxis;
      Vec3 n = el->extrusion;
      // minor = unit normal × major × ratio; the 1e-300 floor avoids a division by zero for a zero
      // normal. Example: normal (0, 0, 1), major (2, 0, 0), ratio 0.5 give minor (0, 1, 0).
      Vec3 minor = cross(n * (1.0 / std::max(length(n), 1e-300)), major) * el->ratio;
      double a0 = el->startParam, a1 = el->endParam;
      // An end not after the start wraps once. For example, start 0 and end 0 give end 2π, a full
      // ellipse.
      if (a1 <= a0) a1 += 2 * M_PI;
      bool full = std::fabs(a1 - a0 - 2 * M_PI) < 1e-9;
      int steps = 72;
      // 72 steps. An open arc gets 73 vertices, both ends included. A full ellipse gets 72,
      // because its last point would repeat the first and flag bit 1 closes it instead.
      for (int i = 0; i <= steps - (full ? 1 : 0); ++i) {
        double t = a0 + (a1 - a0) * i / steps;
        PolyVertex p;
        p.location = el->center + major * std::cos(t) + minor * std::sin(t);
        p.flags = 32;
        vs.push_back(p);
      }
      writeSynthPolyline(wr, e, vs, 8 | (full ? 1 : 0), 0, 0);
      return;
    }
  }

  // Original tags are used even when they come from another source. Otherwise, or when the span
  // yields no tags, a minimal record is built.
  std::vector<RawTag> tags;
  const SourceBuffer* src = nullptr;
  if (sp.valid()) {
    tags = tokenize(sp, true);
    src = sp.src;
  }
  const EntityDef& def = entityDef(e.type());
  if (tags.empty()) {
    tags.push_back({0, 0, e.dxfName(), 0});
    if (version >= 1012) {
      tags.push_back({100, 0, "AcDbEntity", 0});
      for (const char* x : def.subclasses(e)) tags.push_back({100, 0, x, 0});
    }
  }
  // Lets each field decide by output version, handle use and whether the record has original tags,
  // which it can inspect through ctx.tags.
  FieldWriteContext ctx;
  ctx.version = version;
  ctx.handles = wr.d_.handles;
  ctx.fromFile = sp.valid();
  ctx.tags = &tags;
  std::vector<Slot> s;
  for (const FieldDef& f : def.fields) {
    // Fields with no writer are skipped, and fields for new records only are skipped when an
    // original exists.
    if (!f.write || (f.newRecordsOnly && ctx.fromFile)) continue;
    Slot x;
    for (int k = 0; k < f.n; ++k) x.codes[static_cast<size_t>(x.n++)] = f.codes[static_cast<size_t>(k)];
    x.anchor = f.anchor;
    x.atStart = f.atStart;
    x.repeated = f.repeated;
    x.want = f.want(e, ctx);
    // Captures f, e and ctx by reference. All of them live until patch() below returns.
    x.emit = [&f, &e, &ctx](TagWriter& w) { f.write(w, e, ctx); };
    if (f.itemMap) x.itemMap = f.itemMap(e, ctx);
    s.push_back(std::move(x));
  }
  wr.patch(e.dxfName(), tags, src, s);

  if (auto* pl = e.as<Polyline>()) {
    // Any one of these vertex subclass markers anchors the vertex slots.
    const char* va = "AcDb2dVertex|AcDb3dPolylineVertex|AcDbPolyFaceMeshVertex|AcDbPolygonMeshVertex|AcDbFaceRecord";
    for (auto& v : pl->vertices) {
      auto& mv = const_cast<PolyVertex&>(v);
      std::vector<RawTag> vt;
      const SourceBuffer* vsrc = nullptr;
      if (A::span(mv).valid()) {
        vt = tokenize(A::span(mv), true);
        vsrc = A::span(mv).src;
      } else {
        // A new vertex gets a skeleton whose last subclass follows whether the polyline is 3D.
        vt = skeleton("VERTEX", {"AcDbEntity", "AcDbVertex", pl->is3d() ? "AcDb3dPolylineVertex" : "AcDb2dVertex"}, version);
      }
      std::vector<Slot> vs;
      uint64_t vh = A::handle(mv);
      uint64_t owner = e.handle();
      // A vertex without a layer of its own takes the polyline's.
      const std::string& layer = v.layer.empty() ? e.layer : v.layer;
      // The handle slot is wanted only when handles are used and the vertex has a nonzero handle.
      vs.push_back(startSlot({5}, wr.d_.handles && vh, [vh](TagWriter& w) { w.handle(5, vh); }));
      vs.push_back(startSlot({330}, version >= 1012, [owner](TagWriter& w) { w.handle(330, owner); }));
      vs.push_back(slot({8}, "AcDbEntity", true, [&layer](TagWriter& w) { w.tag(8, layer); }));
      vs.push_back(pointSlot(10, va, v.location));
      vs.push_back(numSlot(40, va, v.startWidth, v.startWidth != 0));
      vs.push_back(numSlot(41, va, v.endWidth, v.endWidth != 0));
      vs.push_back(numSlot(42, va, v.bulge, v.bulge != 0));
      // Flags are written when nonzero, and always for 3D polylines.
      vs.push_back(intSlot(70, va, v.flags, v.flags != 0 || pl->is3d()));
      wr.patch("VERTEX", vt, vsrc, vs);
    }
    auto& mp = const_cast<Polyline&>(*pl);
    const SourceSpan& ss = A::seqendSpan(mp);
    // The SEQEND is copied only from the document's own source; otherwise it is built fresh with
    // the polyline as owner.
    writeSeqend(wr, ss.valid() && ss.src == wr.d_.src.get() ? ss : SourceSpan{}, A::seqendHandle(mp), e.handle(), e.layer);
  } else if (auto* ins = e.as<Insert>()) {
    // Attributes go through writeEntity recursively. A SEQEND follows only when there is at least
    // one attribute.
    for (auto& a : ins->attribs) writeEntity(wr, a);
    auto& mi = const_cast<Insert&>(*ins);
    const SourceSpan& ss = A::seqendSpan(mi);
    if (!ins->attribs.empty())
      writeSeqend(wr, ss.valid() && ss.src == wr.d_.src.get() ? ss : SourceSpan{}, A::seqendHandle(mi), e.handle(), e.layer);
  }
}

// Any table not listed falls back to the generic "AcDbSymbolTableRecord".
const char* recordSubclass(std::string_view table) {
  if (table == "LAYER") return "AcDbLayerTableRecord";
  if (table == "LTYPE") return "AcDbLinetypeTableRecord";
  if (table == "STYLE") return "AcDbTextStyleTableRecord";
  if (table == "BLOCK_RECORD") return "AcDbBlockTableRecord";
  if (table == "APPID") return "AcDbRegAppTableRecord";
  if (table == "VPORT") return "AcDbViewportTableRecord";
  if (table == "VIEW") return "AcDbViewTableRecord";
  if (table == "UCS") return "AcDbUCSTableRecord";
  if (table == "DIMSTYLE") return "AcDbDimStyleTableRecord";
  return "AcDbSymbolTableRecord";
}

// Same copy-or-patch choice as for entities. The type-specific slots depend on which table record
// type e is.
void writeTableEntry(Writer& wr, const Table& t, const TableEntry& e) {
  wr.maybeFlush();
  auto& me = A::mut(e);
  const SourceSpan& sp = A::span(me);
  if (!e.isModified() && sp.valid() && sp.src == wr.d_.src.get()) {
    wr.span(sp);
    return;
  }
  const int version = wr.version();
  std::vector<RawTag> tags;
  const SourceBuffer* src = nullptr;
  if (sp.valid()) {
    tags = tokenize(sp, true);
    src = sp.src;
  } else {
    tags = skeleton(e.tableName(), {"AcDbSymbolTableRecord", recordSubclass(e.tableName())}, version);
  }
  const char* a = recordSubclass(e.tableName());
  std::vector<Slot> s;
  uint64_t h = e.handle();
  // DIMSTYLE records carry their handle in 105. The slot owns both 5 and 105, so either one is
  // replaced.
  int hcode = e.tableName() == "DIMSTYLE" ? 105 : 5;
  s.push_back(startSlot({5, 105}, wr.d_.handles && h, [h, hcode](TagWriter& w) { w.handle(hcode, h); }));
  uint64_t owner = t.handle;
  s.push_back(startSlot({330}, version >= 1012, [owner](TagWriter& w) { w.handle(330, owner); }));
  s.push_back(strSlot(2, a, e.name, true));
  s.push_back(intSlot(70, a, e.flags, true));
  if (auto* l = e.as<Layer>()) {
    // An off layer is written with a negative color. Example: color 3 switched off gives -3, and a
    // stored -3 that is on gives 3.
    int c = l->off ? -std::abs(l->color) : std::abs(l->color);
    s.push_back(intSlot(62, a, c, true));
    s.push_back(strSlot(6, a, l->linetype, true));
  } else if (auto* lt = e.as<Linetype>()) {
    s.push_back(strSlot(3, a, lt->description, true));
    s.push_back(intSlot(72, a, 65, true));
    bool complex = false;
    // A nonzero 74 anywhere in the original marks a complex pattern. The pattern slots are then
    // left out and the original pattern groups are copied unchanged.
    for (auto& t2 : tags)
      if (t2.code == 74 && trimv(t2.value) != "0") complex = true;
    if (!complex) {
      s.push_back(intSlot(73, a, static_cast<int>(lt->pattern.size()), true));
      s.push_back(numSlot(40, a, lt->patternLength, true));
      // One repeated slot for the whole dash list: each 49 is followed by a 74 of 0 for version
      // 1012 and later.
      Slot p = slot({49, 74}, a, !lt->pattern.empty(), [lt, version](TagWriter& w) {
        for (double v : lt->pattern) {
          w.tag(49, v);
          if (version >= 1012) w.integer(74, 0);
        }
      });
      p.repeated = true;
      s.push_back(std::move(p));
    }
  } else if (auto* st = e.as<TextStyle>()) {
    s.push_back(numSlot(40, a, st->height, true));
    s.push_back(numSlot(41, a, st->widthFactor, true));
    s.push_back(numSlot(50, a, st->obliqueDeg, true));
    s.push_back(intSlot(71, a, 0, true));
    // want only decides whether a missing group is added. A record with original tags keeps a 42
    // only where it already had one; new records get the height, or 2.5 when the height is 0.
    s.push_back(numSlot(42, a, st->height == 0 ? 2.5 : st->height, !sp.valid()));
    s.push_back(strSlot(3, a, st->font, true));
    s.push_back(strSlot(4, a, st->bigFont, !st->bigFont.empty()));
  }
  wr.patch(e.tableName(), tags, src, s);
}

void writeTable(Writer& wr, const Table& t) {
  const int version = wr.version();
  // The head is copied only when the entry count is unchanged and it comes from the document's own
  // source.
  if (!t.countDirty && t.head.valid() && t.head.src == wr.d_.src.get()) {
    wr.span(t.head);
  } else {
    std::vector<RawTag> tags = t.head.valid() ? tokenize(t.head, true) : skeleton("TABLE", {}, version);
    const SourceBuffer* src = t.head.valid() ? t.head.src : nullptr;
    std::vector<Slot> s;
    const std::string& name = t.name;
    s.push_back(startSlot({2}, true, [&name](TagWriter& w) { w.tag(2, name); }));
    uint64_t h = t.handle;
    s.push_back(startSlot({5}, wr.d_.handles && h, [h](TagWriter& w) { w.handle(5, h); }));
    // The 330 and 100 groups are added only to a new head for version 1012 and later; an existing
    // head keeps its own.
    s.push_back(startSlot({330}, version >= 1012 && !t.head.valid(), [](TagWriter& w) { w.tag(330, "0"); }));
    if (version >= 1012 && !t.head.valid())
      s.push_back(startSlot({100}, true, [](TagWriter& w) { w.tag(100, "AcDbSymbolTable"); }));
    // With no anchor, a missing 70 goes at the end of the head; it always carries the current
    // entry count.
    s.push_back(intSlot(70, nullptr, static_cast<int>(t.entries.size()), true));
    wr.patch("TABLE", tags, src, s);
  }
  for (auto& e : t.entries) writeTableEntry(wr, t, *e);
  // The tail is copied only from the document's own source; otherwise an ENDTAB is written.
  if (t.tail.valid() && t.tail.src == wr.d_.src.get()) wr.span(t.tail);
  else wr.w().tag(0, "ENDTAB");
}

void writeBlock(Writer& wr, const Block& b) {
  auto& mb = A::block(b);
  const int version = wr.version();
  bool same = A::beginSpan(mb).valid() && A::beginSpan(mb).src == wr.d_.src.get();
  if (!A::dirty(mb) && same) {
    wr.span(A::beginSpan(mb));
  } else {
    // A begin record from another source is not reused; a skeleton is built and filled from the
    // slots.
    std::vector<RawTag> tags = same ? tokenize(A::beginSpan(mb), true) : skeleton("BLOCK", {"AcDbEntity", "AcDbBlockBegin"}, version);
    std::vector<Slot> s;
    uint64_t h = b.handle(), rh = b.recordHandle();
    s.push_back(startSlot({5}, wr.d_.handles && h, [h](TagWriter& w) { w.handle(5, h); }));
    s.push_back(startSlot({330}, version >= 1012 && rh, [rh](TagWriter& w) { w.handle(330, rh); }));
    s.push_back(slot({8}, "AcDbEntity", true, [](TagWriter& w) { w.tag(8, "0"); }));
    const char* a = "AcDbBlockBegin";
    s.push_back(strSlot(2, a, A::name(mb), true));
    s.push_back(intSlot(70, a, b.flags(), true));
    s.push_back(pointSlot(10, a, A::base(mb)));
    s.push_back(strSlot(3, a, A::name(mb), true));
    // Group 1 is written empty, and only for new begin records at version 1012 and later.
    s.push_back(slot({1}, a, !same && version >= 1012, [](TagWriter& w) { w.tag(1, ""); }));
    wr.patch("BLOCK", tags, same ? A::beginSpan(mb).src : nullptr, s);
  }
  for (auto& e : A::entities(mb)) writeEntity(wr, *e);
  bool sameEnd = A::endSpan(mb).valid() && A::endSpan(mb).src == wr.d_.src.get();
  // An end record from the document's own source is copied. Otherwise ENDBLK is built, taking a
  // new handle when the stored one is 0.
  if (sameEnd) {
    wr.span(A::endSpan(mb));
  } else {
    TagWriter& w = wr.w();
    w.tag(0, "ENDBLK");
    if (wr.d_.handles) w.handle(5, A::endHandle(mb) ? A::endHandle(mb) : wr.extraHandle());
    if (version >= 1012) {
      w.handle(330, b.recordHandle());
      w.tag(100, "AcDbEntity");
    }
    w.tag(8, "0");
    if (version >= 1012) w.tag(100, "AcDbBlockEnd");
  }
}

// Copied from the document's own source; otherwise a plain SECTION with its name.
void sectionHead(Writer& wr, const Section& s) {
  if (s.head.valid() && s.head.src == wr.d_.src.get()) {
    wr.span(s.head);
  } else {
    wr.w().tag(0, "SECTION");
    wr.w().tag(2, s.name);
  }
}

void sectionTail(Writer& wr, const Section& s) {
  if (s.tail.valid() && s.tail.src == wr.d_.src.get()) wr.span(s.tail);
  else wr.w().tag(0, "ENDSEC");
}

}  // namespace

namespace {

// Writes the header section; seed is the $HANDSEED when handles were handed out.
void writeHeader(Writer& hwr, const Document::Impl& d, const Section& headerSec, uint64_t seed) {
  sectionHead(hwr, headerSec);
  bool seedWritten = false;
  // A seed is written when handles are used and either some were allocated before writing or the
  // caller passes a seed other than nextHandle, as the second pass does.
  bool newSeed = d.handles && (d.handlesAllocated || seed != d.nextHandle);
  for (const HeaderVar& v : d.header) {
    // An existing $HANDSEED is replaced where it stands. Other overridden variables are written
    // from their tags, and the rest are copied.
    if (v.name == "$HANDSEED" && newSeed) {
      hwr.w().tag(9, v.name);
      hwr.w().handle(5, seed);
      seedWritten = true;
    } else if (v.overridden) {
      hwr.w().tag(9, v.name);
      for (auto& t : v.tags) {
        if (tagKind(t.code) == TagKind::String) hwr.w().tag(t.code, t.value);
        else hwr.w().rawTag(t.code, t.value);
      }
    } else {
      hwr.span(v.span);
    }
  }
  // With no $HANDSEED in the header, one is appended at the end of the section.
  if (newSeed && !seedWritten) {
    hwr.w().tag(9, "$HANDSEED");
    hwr.w().handle(5, seed);
  }
  sectionTail(hwr, headerSec);
}

// One pass in file order, the header written with the given seed; returns the seed the pass
// ended with (handles handed out to records that had none while they were written).
uint64_t writePass(const Document::Impl& d, int precision, TextSink& sink, uint64_t seed) {
  Writer w(d, precision);
  w.setSink(&sink);
  // The text before the first section is copied only when it comes from the document's own source.
  if (d.preamble.valid() && d.preamble.src == d.src.get())
    w.out().append(d.preamble.src->data, 0, d.preamble.end);
  for (const Section& s : d.sections) {
    if (s.kind == SectionKind::Header) {
      writeHeader(w, d, s, seed);
      continue;
    }
    sectionHead(w, s);
    switch (s.kind) {
      case SectionKind::Tables:
        for (auto& t : d.tables) writeTable(w, *t);
        break;
      case SectionKind::Blocks:
        for (auto& b : d.blocks) writeBlock(w, *b);
        break;
      case SectionKind::Entities:
        // The ENTITIES section holds the model block's entities.
        for (auto& e : A::entities(A::block(d.model))) writeEntity(w, *e);
        break;
      default:
        // Other sections are copied whole from their body span.
        w.span(s.body);
        break;
    }
    sectionTail(w, s);
  }
  // The original trailer is copied with finalRecord set, so no line end is added after it;
  // otherwise "EOF" is written.
  if (d.hadEof && d.trailer.valid()) w.span(d.trailer, true);
  else w.w().tag(0, "EOF");
  w.flush();
  return w.nextHandle();
}

// Holds the text in memory. restart() empties it, so a second pass replaces the first.
struct StringSink : TextSink {
  std::string text;
  void write(std::string_view bytes) override { text.append(bytes); }
  void restart() override { text.clear(); }
};

}  // namespace

void writeDocument(const Document::Impl& d, int precision, TextSink& sink) {
  // The header comes first but its $HANDSEED covers every handle handed out while the records
  // after it are written: most drawings hand out none; the others are written a second time with
  // the seed the first pass ended with (the same handles go to the same records).
  uint64_t seed = writePass(d, precision, sink, d.nextHandle);
  // No handles were given out, so the header written in the first pass is already right.
  if (seed == d.nextHandle) return;
  bool hasHeader = false;
  for (const Section& s : d.sections) hasHeader = hasHeader || s.kind == SectionKind::Header;
  // Without a header there is no seed to correct, so the first pass stands.
  if (!hasHeader) return;
  // Each pass builds a new Writer from d.nextHandle, so the same records get the same handles.
  // Example: nextHandle 0x100 and three new handles give seed 0x103, and the second pass writes
  // 0x103 while reusing 0x100 to 0x102.
  sink.restart();
  writePass(d, precision, sink, seed);
}

std::string writeDocument(const Document::Impl& d, int precision) {
  StringSink sink;
  writeDocument(d, precision, sink);
  return std::move(sink.text);
}

std::string writeEntityText(const Document::Impl& d, const Entity& e) {
  // Precision 0 and no sink, so the whole text stays in out(). Handles given out here stay in this
  // Writer.
  Writer wr(d, 0);
  writeEntity(wr, e);
  return std::move(wr.out());
}

std::vector<Tag> spanTags(const SourceSpan& s) {
  std::vector<Tag> out;
  // Comments are not included. String values are decoded with the source's codec, and other values
  // are kept as their raw text.
  for (auto& t : tokenize(s)) out.push_back({t.code, tagKind(t.code) == TagKind::String ? s.src->codec.decode(t.value) : std::string(t.value)});
  return out;
}

}  // namespace shado::host
