// Reading a DXF buffer into the document structure.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/core/DocumentImpl.h"
#include "host/core/DxfCheck.h"
#include "host/core/EntityDefs.h"

namespace shado::host {

namespace {

struct Rec {
  std::vector<RawTag> tags;
  size_t begin = 0, end = 0;
  uint32_t line = 0;
  std::string_view type() const { return tags.empty() ? std::string_view() : tags[0].value; }
};

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

class Parser {
 public:
  // Reads records from start (the first line of a group code, on line firstLine) on; codec:
  // the decoding of a parser running beside another (its own converter), else the buffer's.
  Parser(Document::Impl& d, SourceBuffer& sb, size_t start = 0, uint32_t firstLine = 1, const TextCodec* codec = nullptr)
      : d_(d), sb_(sb), codec_(codec ? codec : &sb.codec), nextHandle_(&d.nextHandle), rd_(sb.data, start, firstLine) {
    pendingOk_ = rd_.next(pending_);
    advance();
  }

  bool have() const { return have_; }
  Rec& cur() { return cur_; }
  std::string_view type() const { return cur_.type(); }
  SourceSpan span() const { return {&sb_, cur_.begin, cur_.end, cur_.line}; }

  void advance() {
    cur_.tags.clear();
    if (!pendingOk_) {
      have_ = false;
      return;
    }
    if (pending_.code != 0)
      throw DxfError("group code 0 expected, found " + std::to_string(pending_.code), static_cast<int>(pending_.line));
    cur_.begin = pending_.offset;
    cur_.line = pending_.line;
    cur_.tags.push_back(pending_);
    cur_.tags.back().value = trim(pending_.value);
    if (cur_.tags.back().value == "EOF") {
      // Whatever follows the end marker is not part of the drawing.
      cur_.end = sb_.data.size();
      pendingOk_ = false;
      have_ = true;
      return;
    }
    for (;;) {
      pendingOk_ = rd_.next(pending_);
      if (!pendingOk_) {
        cur_.end = rd_.position();
        break;
      }
      if (pending_.code == 0) {
        cur_.end = pending_.offset;
        break;
      }
      validate(pending_);
      cur_.tags.push_back(pending_);
    }
    have_ = true;
  }

  [[noreturn]] void fail(const std::string& what) const { throw DxfError(what, static_cast<int>(cur_.line)); }

  void expectMore(std::string_view where) const {
    if (!have_) throw DxfError("unexpected end of file in " + printableText(where) + " (ENDSEC missing)", static_cast<int>(rd_.line()));
  }

  std::string decode(std::string_view raw) const { return codec_->decode(raw); }
  const TextCodec& codec() const { return *codec_; }

  // Carries on where other stopped (other read the records that follow this one's).
  void takeOver(Parser& other) {
    rd_ = other.rd_;
    pending_ = other.pending_;
    pendingOk_ = other.pendingOk_;
    cur_ = std::move(other.cur_);
    have_ = other.have_;
  }

  Document::Impl& d_;
  SourceBuffer& sb_;
  const TextCodec* codec_;
  // Raised past every handle read; a parser running beside another keeps its own.
  uint64_t* nextHandle_;
  // Object ids are given once the records of both halves are in order.
  bool deferIds_ = false;
  std::unordered_map<std::string_view, std::string> names_;

 private:
  static void validate(RawTag& t) {
    const char* needs = nullptr;
    if (!tagValueFits(t, needs)) throw badTagValue(t.code, t.value, needs, t.line);
  }

  TagReader rd_;
  RawTag pending_;
  bool pendingOk_ = false;
  Rec cur_;
  bool have_ = false;
};


using A = DocumentAccess;

void noteHandle(uint64_t& next, uint64_t h) {
  if (h >= next) next = h + 1;
}
void noteHandle(Document::Impl& d, uint64_t h) { noteHandle(d.nextHandle, h); }

uint64_t recHandle(uint64_t& next, const Rec& r, int code = 5) {
  for (size_t i = 1; i < r.tags.size(); ++i) {
    if (r.tags[i].code == code || (code == 5 && r.tags[i].code == 105)) {
      uint64_t h = 0;
      if (parseHandle(r.tags[i].value, h)) {
        noteHandle(next, h);
        return h;
      }
      return 0;
    }
  }
  return 0;
}
uint64_t recHandle(Document::Impl& d, const Rec& r, int code = 5) { return recHandle(d.nextHandle, r, code); }

std::unique_ptr<Entity> makeEntity(Parser& p) {
  Rec& r = p.cur();
  std::string_view type = r.type();
  const EntityDef& def = entityDef(type);
  std::unique_ptr<Entity> e = def.make ? def.make() : std::make_unique<RawEntity>(std::string(type));
  FieldReadContext ctx{p.codec(), p.nextHandle_};
  ctx.names = &p.names_;
  if (auto* lw = e->as<LwPolyline>()) {
    size_t n = 0;
    for (size_t i = 1; i < r.tags.size(); ++i) n += r.tags[i].code == 10;
    lw->vertices.reserve(n);
  }
  bool in102 = false;
  for (size_t i = 1; i < r.tags.size(); ++i) {
    const RawTag& t = r.tags[i];
    if (t.code >= 1000 || t.code == 101) break;  // xdata / embedded objects: kept raw
    if (t.code == 102) {
      in102 = !t.value.empty() && t.value[0] == '{';
      continue;
    }
    if (in102) continue;
    const FieldDef* f = def.fieldFor(t.code);
    if (f && f->read) f->read(*e, t, ctx);
  }
  A::span(*e) = p.span();
  A::dirty(*e) = false;
  if (!p.deferIds_) A::objectId(*e) = nextObjectId();
  return e;
}

uint64_t seqend(Parser& p) { return recHandle(*p.nextHandle_, p.cur()); }

// Reads an entity with its VERTEX/ATTRIB/SEQEND followers; leaves the parser on the next record.
std::unique_ptr<Entity> readEntity(Parser& p) {
  auto e = makeEntity(p);
  p.advance();
  if (auto* pl = e->as<Polyline>()) {
    while (p.have() && p.type() == "VERTEX") {
      PolyVertex v;
      bool in102 = false;
      for (size_t i = 1; i < p.cur().tags.size(); ++i) {
        const RawTag& t = p.cur().tags[i];
        if (t.code >= 1000) break;
        if (t.code == 102) { in102 = !t.value.empty() && t.value[0] == '{'; continue; }
        if (in102) continue;
        switch (t.code) {
          case 5: { uint64_t h; if (parseHandle(t.value, h)) { A::handle(v) = h; noteHandle(*p.nextHandle_, h); } break; }
          case 8: v.layer = p.decode(t.value); break;
          case 10: v.location.x = tagDouble(t); break;
          case 20: v.location.y = tagDouble(t); break;
          case 30: v.location.z = tagDouble(t); break;
          case 40: v.startWidth = tagDouble(t); break;
          case 41: v.endWidth = tagDouble(t); break;
          case 42: v.bulge = tagDouble(t); break;
          case 70: v.flags = tagInt(t); break;
        }
      }
      A::span(v) = p.span();
      pl->vertices.push_back(std::move(v));
      p.advance();
    }
    if (p.have() && p.type() == "SEQEND") {
      A::seqendHandle(*pl) = seqend(p);
      A::seqendSpan(*pl) = p.span();
      p.advance();
    }
  } else if (auto* ins = e->as<Insert>()) {
    while (p.have() && p.type() == "ATTRIB") {
      auto a = makeEntity(p);
      ins->attribs.push_back(static_cast<Attrib&>(*a));
      p.advance();
    }
    if (p.have() && p.type() == "SEQEND") {
      A::seqendHandle(*ins) = seqend(p);
      A::seqendSpan(*ins) = p.span();
      p.advance();
    }
  }
  return e;
}

std::unique_ptr<TableEntry> makeTableEntry(Parser& p) {
  Rec& r = p.cur();
  std::string_view type = r.type();
  std::unique_ptr<TableEntry> e;
  if (type == "LAYER") e = std::make_unique<Layer>();
  else if (type == "LTYPE") e = std::make_unique<Linetype>();
  else if (type == "STYLE") e = std::make_unique<TextStyle>();
  else e = std::make_unique<TableEntry>(std::string(type));
  bool in102 = false;
  for (size_t i = 1; i < r.tags.size(); ++i) {
    const RawTag& t = r.tags[i];
    if (t.code >= 1000) break;
    if (t.code == 102) { in102 = !t.value.empty() && t.value[0] == '{'; continue; }
    if (in102) continue;
    if (t.code == 5 || t.code == 105) {
      uint64_t h;
      if (parseHandle(t.value, h)) { A::handle(*e) = h; noteHandle(p.d_, h); }
      continue;
    }
    if (t.code == 2) { e->name = p.decode(t.value); continue; }
    if (t.code == 70) { e->flags = tagInt(t); continue; }
    if (auto* l = dynamic_cast<Layer*>(e.get())) {
      if (t.code == 62) { int c = tagInt(t); l->off = c < 0; l->color = c < 0 ? -c : c; }
      else if (t.code == 6) l->linetype = p.decode(t.value);
    } else if (auto* lt = dynamic_cast<Linetype*>(e.get())) {
      if (t.code == 3) lt->description = p.decode(t.value);
      else if (t.code == 40) lt->patternLength = tagDouble(t);
      else if (t.code == 49) lt->pattern.push_back(tagDouble(t));
    } else if (auto* st = dynamic_cast<TextStyle*>(e.get())) {
      if (t.code == 40) st->height = tagDouble(t);
      else if (t.code == 41) st->widthFactor = tagDouble(t);
      else if (t.code == 50) st->obliqueDeg = tagDouble(t);
      else if (t.code == 3) st->font = p.decode(t.value);
      else if (t.code == 4) st->bigFont = p.decode(t.value);
    }
  }
  A::span(*e) = p.span();
  A::dirty(*e) = false;
  A::objectId(*e) = nextObjectId();
  return e;
}

std::string_view tagValue(const Rec& r, int code) {
  for (size_t i = 1; i < r.tags.size(); ++i)
    if (r.tags[i].code == code) return trim(r.tags[i].value);
  return {};
}

void readHeader(Parser& p, Section& s) {
  Document::Impl& d = p.d_;
  Rec& r = p.cur();
  // The whole header is one record: 0 SECTION, 2 HEADER, then 9 $NAME groups.
  size_t firstVar = r.end;
  for (size_t i = 1; i < r.tags.size(); ++i) {
    const RawTag& t = r.tags[i];
    if (t.code == 9) {
      if (d.header.empty()) firstVar = t.offset;
      if (!d.header.empty()) d.header.back().span.end = t.offset;
      HeaderVar v;
      v.name = std::string(trim(t.value));
      v.span = {&p.sb_, t.offset, r.end, t.line};
      d.header.push_back(std::move(v));
    } else if (!d.header.empty()) {
      auto& name = d.header.back().name;
      if (name == "$ACADVER" && t.code == 1) d.acadver = std::string(trim(t.value));
      else if (name == "$DWGCODEPAGE" && t.code == 3) d.codepage = std::string(trim(t.value));
      else if (name == "$HANDSEED" && t.code == 5) {
        uint64_t h;
        if (parseHandle(t.value, h)) noteHandle(d, h - (h > 0 ? 1 : 0));
        d.handles = true;
      } else if (name == "$HANDLING" && t.code == 70 && tagInt(t) != 0) d.handles = true;
    }
  }
  s.head = {&p.sb_, r.begin, firstVar, r.line};
  p.advance();
}

void readRawSection(Parser& p, Section& s, std::vector<RawRecord>* records) {
  size_t bodyBegin = p.have() ? p.cur().begin : p.sb_.data.size();
  uint32_t line = p.have() ? p.cur().line : 0;
  while (true) {
    p.expectMore(s.name);
    if (p.type() == "ENDSEC" || p.type() == "EOF") break;
    if (records) {
      RawRecord rr;
      rr.type = std::string(p.type());
      rr.handle = recHandle(p.d_, p.cur());
      rr.span = p.span();
      records->push_back(std::move(rr));
    } else {
      recHandle(p.d_, p.cur());
    }
    p.advance();
  }
  s.body = {&p.sb_, bodyBegin, p.cur().begin, line};
}

void readTables(Parser& p, const std::string& secName) {
  Document::Impl& d = p.d_;
  while (true) {
    p.expectMore(secName);
    if (p.type() == "ENDSEC" || p.type() == "EOF") return;
    if (p.type() != "TABLE") p.fail("TABLE expected in the TABLES section, found '" + printableText(p.type()) + "'");
    auto t = std::make_unique<Table>();
    t->name = std::string(tagValue(p.cur(), 2));
    t->handle = recHandle(d, p.cur());
    t->head = p.span();
    p.advance();
    while (true) {
      p.expectMore(secName);
      if (p.type() == "ENDTAB") {
        t->tail = p.span();
        p.advance();
        break;
      }
      if (p.type() == "ENDSEC" || p.type() == "TABLE" || p.type() == "EOF")
        p.fail("ENDTAB missing at the end of table " + printableText(t->name));
      t->entries.push_back(makeTableEntry(p));
      p.advance();
    }
    d.tables.push_back(std::move(t));
  }
}

void readBlocks(Parser& p, const std::string& secName) {
  Document::Impl& d = p.d_;
  while (true) {
    p.expectMore(secName);
    if (p.type() == "ENDSEC" || p.type() == "EOF") return;
    if (p.type() != "BLOCK") p.fail("BLOCK expected in the BLOCKS section, found '" + printableText(p.type()) + "'");
    auto b = std::make_unique<Block>();
    Rec& r = p.cur();
    bool in102 = false, ownerSeen = false;
    for (size_t i = 1; i < r.tags.size(); ++i) {
      const RawTag& t = r.tags[i];
      if (t.code >= 1000) break;
      if (t.code == 102) { in102 = !t.value.empty() && t.value[0] == '{'; continue; }
      if (in102) continue;
      switch (t.code) {
        case 2: A::name(*b) = p.decode(t.value); break;
        case 10: A::base(*b).x = tagDouble(t); break;
        case 20: A::base(*b).y = tagDouble(t); break;
        case 30: A::base(*b).z = tagDouble(t); break;
        case 70: A::flags(*b) = tagInt(t); break;
        case 5: { uint64_t h; if (parseHandle(t.value, h)) { A::handle(*b) = h; noteHandle(d, h); } break; }
        case 330: if (!ownerSeen) { uint64_t h; if (parseHandle(t.value, h)) A::recordHandle(*b) = h; ownerSeen = true; } break;
      }
    }
    A::beginSpan(*b) = p.span();
    A::objectId(*b) = nextObjectId();
    A::dirty(*b) = false;
    p.advance();
    while (true) {
      p.expectMore(secName);
      if (p.type() == "ENDBLK") {
        A::endHandle(*b) = recHandle(d, p.cur());
        A::endSpan(*b) = p.span();
        p.advance();
        break;
      }
      if (p.type() == "ENDSEC" || p.type() == "BLOCK" || p.type() == "EOF")
        p.fail("ENDBLK missing at the end of block '" + printableText(b->name()) + "'");
      auto e = readEntity(p);
      A::container(*e) = b.get();
      A::entities(*b).push_back(std::move(e));
    }
    d.blocks.push_back(std::move(b));
  }
}

// The handle and object id of each entity of a list, in its order, noted while the entity is at
// hand: the indexes are filled from them without going back to every entity.
struct IndexNotes {
  std::vector<uint64_t> handles, ids;
  bool handleInFile = false;
  void note(Entity& e) {
    handles.push_back(e.handle());
    ids.push_back(e.objectId());
    handleInFile = handleInFile || A::handleInFile(e);
  }
};

// Reads entity records up to the end of the section, or up to the record that starts at stopAt
// (true then). A record starting past stopAt means stopAt was no record's start.
bool readEntitiesUpTo(Parser& p, const std::string& secName, std::vector<std::unique_ptr<Entity>>& list,
                      IndexNotes& notes, const Block* container, size_t stopAt,
                      const std::atomic<bool>* cancel = nullptr) {
  while (true) {
    p.expectMore(secName);
    if (p.type() == "ENDSEC" || p.type() == "EOF") return false;
    if (p.cur().begin >= stopAt) return p.cur().begin == stopAt;
    if (cancel && cancel->load(std::memory_order_relaxed)) return false;
    auto e = readEntity(p);
    A::container(*e) = container;
    notes.note(*e);
    list.push_back(std::move(e));
  }
}

// The number of line ends in [p, end): sixteen bytes at a time where the processor has the
// instructions for it, each byte's count kept in a lane until 255 blocks have gone by.
size_t countLineEnds(const char* p, const char* end) {
  size_t n = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  while (end - p >= 16) {
    __m128i lanes = _mm_setzero_si128();
    const size_t blocks = std::min<size_t>(static_cast<size_t>(end - p) / 16, 255);
    for (size_t b = 0; b < blocks; ++b, p += 16)
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), lf));
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    n += static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
  }
#endif
  for (; p < end; ++p) n += *p == '\n';
  return n;
}

std::string_view lineAt(std::string_view data, size_t at) {
  size_t nl = data.find('\n', at);
  std::string_view line = data.substr(at, (nl == data.npos ? data.size() : nl) - at);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Where the second half of an entities section starting at begin may start: the first line past
// its middle that reads "0" followed by a line starting with a letter, an entity's type that starts
// an entity of its own (not a vertex, attribute or end of sequence, which belong to the entity
// before them). Were the "0" a value, the line after it would be a group code, and no group code
// starts with a letter: the file is broken there, and the first half stops at that before it gets
// to the split. It checks that it meets a record there all the same. npos: no split (a section
// under minBytes, or no such line).
// The first line at or past from that starts with ENDSEC (its line end before it), else npos. An
// upper-case S is rare among entities, so looking for it and checking around it is the quicker way.
size_t findEndsec(std::string_view data, size_t from) {
  const char* const base = data.data();
  const char* const end = base + data.size();
  for (const char* s = base + from + 4; s < end; ++s) {
    s = static_cast<const char*>(std::memchr(s, 'S', static_cast<size_t>(end - s)));
    if (!s) break;
    if (end - s >= 3 && std::memcmp(s - 4, "\nENDSEC", 7) == 0) return static_cast<size_t>(s - 4 - base);
  }
  return std::string_view::npos;
}

size_t splitPoint(std::string_view data, size_t begin, size_t minBytes) {
  size_t end = std::min(findEndsec(data, begin), data.size());
  if (end - begin < std::max<size_t>(minBytes, 1)) return std::string_view::npos;
  size_t q = data.find('\n', begin + (end - begin) / 2);
  while (q != data.npos && q < end) {
    size_t line = q + 1;
    std::string_view code = trim(lineAt(data, line));
    size_t next = data.find('\n', line);
    if (code == "0" && next != data.npos) {
      std::string_view type = trim(lineAt(data, next + 1));
      if (type == "ENDSEC" || type == "EOF") return std::string_view::npos;
      const bool letter = !type.empty() && ((type[0] >= 'A' && type[0] <= 'Z') || (type[0] >= 'a' && type[0] <= 'z'));
      if (letter && type != "VERTEX" && type != "ATTRIB" && type != "SEQEND") return line;
    }
    q = next;
  }
  return std::string_view::npos;
}

// The entities of a large section are read in two halves at once: a helper thread reads from a
// record boundary near the middle while this one reads up to it. What comes out is what one pass
// gives: the same entities in the same order, the same handles and object ids in the same order,
// and of the failures the first in the file.
void readEntities(Parser& p, const std::string& secName, size_t splitFrom, IndexNotes& notes) {
  Document::Impl& d = p.d_;
  SourceBuffer& sb = p.sb_;
  auto& list = A::entities(d.model);
  const size_t split = p.have() ? splitPoint(sb.data, p.cur().begin, splitFrom) : std::string_view::npos;
  if (split == std::string_view::npos) {
    readEntitiesUpTo(p, secName, list, notes, &d.model, std::string_view::npos);
    return;
  }
  std::vector<std::unique_ptr<Entity>> second;
  IndexNotes secondNotes;
  std::unique_ptr<Parser> tail;
  uint64_t tailNextHandle = 1;
  std::exception_ptr tailError;
  std::atomic<bool> cancel{false};
  const TextCodec tailCodec(sb.version, d.codepage);
  std::thread helper;
  try {
    helper = std::thread([&] {
      try {
        const size_t lines = countLineEnds(sb.data.data(), sb.data.data() + split);
        tail = std::make_unique<Parser>(d, sb, split, static_cast<uint32_t>(lines + 1), &tailCodec);
        tail->nextHandle_ = &tailNextHandle;
        tail->deferIds_ = true;
        readEntitiesUpTo(*tail, secName, second, secondNotes, &d.model, std::string_view::npos, &cancel);
      } catch (...) {
        tailError = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    // No thread to be had: one pass.
    readEntitiesUpTo(p, secName, list, notes, &d.model, std::string_view::npos);
    return;
  }
  bool met = false;
  try {
    met = readEntitiesUpTo(p, secName, list, notes, &d.model, split);
  } catch (...) {
    cancel = true;
    helper.join();
    throw;
  }
  if (!met) cancel = true;
  helper.join();
  if (!met) {
    // The line was a value, not a group code: read on as one pass.
    readEntitiesUpTo(p, secName, list, notes, &d.model, std::string_view::npos);
    return;
  }
  if (tailError) std::rethrow_exception(tailError);
  noteHandle(d, tailNextHandle - 1);
  list.reserve(list.size() + second.size());
  notes.handles.insert(notes.handles.end(), secondNotes.handles.begin(), secondNotes.handles.end());
  notes.handleInFile = notes.handleInFile || secondNotes.handleInFile;
  notes.ids.reserve(notes.ids.size() + second.size());
  for (auto& e : second) {
    A::objectId(*e) = nextObjectId();
    notes.ids.push_back(e->objectId());
    if (auto* ins = e->as<Insert>())
      for (auto& a : ins->attribs) A::objectId(a) = nextObjectId();
    list.push_back(std::move(e));
  }
  p.takeOver(*tail);
}

}  // namespace

// Entities from which the handle and id indexes of a loaded drawing are filled at once.
constexpr size_t kIndexApartFrom = 20000;

void loadInto(Document::Impl& d, std::shared_ptr<SourceBuffer> sbp, size_t splitEntitiesFrom) {
  SourceBuffer& sb = *sbp;
  d.src = sbp;
  if (isBinaryDxf(sb.data))
    throw DxfError("binary DXF is not supported: save the drawing as ASCII DXF and open that");
  {
    size_t nl = sb.data.find('\n');
    d.crlf = nl != std::string::npos && nl > 0 && sb.data[nl - 1] == '\r';
  }
  sb.codec = TextCodec(1009, "");
  Parser p(d, sb);
  if (!p.have()) throw DxfError("the file is empty or has no DXF group codes", 1);
  d.preamble = {&sb, 0, p.cur().begin, 1};
  A::entitiesSection(d.model) = true;
  A::name(d.model) = "*Model_Space";
  A::objectId(d.model) = nextObjectId();
  A::dirty(d.model) = false;
  IndexNotes modelNotes;
  bool codecSet = false;
  auto setCodec = [&] {
    if (codecSet) return;
    d.version = acadVersionNumber(d.acadver);
    if (d.version == 0) d.version = 1009;
    sb.version = d.version;
    sb.codec = TextCodec(d.version, d.codepage);
    codecSet = true;
  };
  while (p.have()) {
    std::string_view type = p.type();
    if (type == "EOF") {
      d.hadEof = true;
      d.trailer = {&sb, p.cur().begin, sb.data.size(), p.cur().line};
      break;
    }
    if (type != "SECTION") p.fail("SECTION expected, found '" + printableText(type) + "'");
    Section s;
    s.name = std::string(tagValue(p.cur(), 2));
    if (s.name.empty()) p.fail("SECTION without a name (group 2)");
    for (const auto& other : d.sections)
      if (other.name == s.name && s.name != "THUMBNAILIMAGE") p.fail("section " + printableText(s.name) + " appears twice");
    if (s.name == "HEADER") {
      s.kind = SectionKind::Header;
      readHeader(p, s);
      setCodec();
    } else {
      setCodec();
      s.head = p.span();
      p.advance();
      if (s.name == "CLASSES") { s.kind = SectionKind::Classes; readRawSection(p, s, &d.classes); }
      else if (s.name == "TABLES") { s.kind = SectionKind::Tables; readTables(p, s.name); }
      else if (s.name == "BLOCKS") { s.kind = SectionKind::Blocks; readBlocks(p, s.name); }
      else if (s.name == "ENTITIES") { s.kind = SectionKind::Entities; readEntities(p, s.name, splitEntitiesFrom, modelNotes); }
      else if (s.name == "OBJECTS") { s.kind = SectionKind::Objects; readRawSection(p, s, &d.objects); }
      else { s.kind = SectionKind::Other; readRawSection(p, s, nullptr); }
    }
    p.expectMore(s.name);
    if (p.type() != "ENDSEC") p.fail("ENDSEC missing at the end of section " + printableText(s.name) + ", found '" + printableText(p.type()) + "'");
    s.tail = p.span();
    d.sections.push_back(std::move(s));
    p.advance();
  }
  setCodec();
  auto& model = A::entities(d.model);
  if (modelNotes.handles.size() != model.size()) {
    // Not all of the model space came from its section: noted again, one by one.
    modelNotes = IndexNotes();
    for (auto& e : model) modelNotes.note(*e);
  }
  // Records without a handle get one in memory (written only if they change).
  bool anyHandle = d.handles || modelNotes.handleInFile;
  size_t count = model.size();
  for (auto& b : d.blocks)
    for (auto& e : A::entities(*b)) {
      anyHandle = anyHandle || A::handleInFile(*e);
      ++count;
    }
  d.handles = anyHandle || d.version >= 1012;
  d.byHandle.reserve(count);
  d.byId.reserve(count);
  // The two indexes are apart: a large drawing fills them at once, the ids on a helper thread.
  auto byId = [&d, &model, &modelNotes] {
    for (size_t i = 0; i < model.size(); ++i) d.byId.set(modelNotes.ids[i], model[i].get());
    for (auto& b : d.blocks)
      for (auto& e : A::entities(*b)) d.byId.set(e->objectId(), e.get());
  };
  std::thread ids;
  if (count >= kIndexApartFrom) {
    try {
      ids = std::thread(byId);
    } catch (const std::system_error&) {
      // No thread to be had: one after the other.
    }
  }
  auto give = [&](Entity& e) {
    if (A::handle(e) == 0) A::handle(e) = d.nextHandle++;
    if (e.handle()) d.byHandle.insert(e.handle(), &e);
  };
  try {
    for (size_t i = 0; i < model.size(); ++i) {
      if (modelNotes.handles[i] == 0) modelNotes.handles[i] = A::handle(*model[i]) = d.nextHandle++;
      if (modelNotes.handles[i]) d.byHandle.insert(modelNotes.handles[i], model[i].get());
    }
    for (auto& b : d.blocks)
      for (auto& e : A::entities(*b)) give(*e);
  } catch (...) {
    if (ids.joinable()) ids.join();
    throw;
  }
  if (ids.joinable()) ids.join();
  else byId();
}

}  // namespace shado::host
