// Internal state of Document, shared by the loader, the writer and the editing code.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/Text.h"
#include "host/core/Document.h"

namespace shado::host {

// A loaded file: its bytes and how its text is encoded. The bytes are a text handed over or a
// block a file was read into (not zero-filled first); the buffer stays where it was made, as
// records keep spans of it.
struct SourceBuffer {
  std::string_view data;
  TextCodec codec;
  int version = 1009;

  SourceBuffer() = default;
  SourceBuffer(const SourceBuffer&) = delete;
  SourceBuffer& operator=(const SourceBuffer&) = delete;
  void adopt(std::string text) {
    text_ = std::move(text);
    bytes_.reset();
    data = text_;
  }
  void adopt(std::unique_ptr<char[]> bytes, size_t size) {
    text_.clear();
    bytes_ = std::move(bytes);
    data = std::string_view(bytes_.get(), size);
  }

 private:
  std::string text_;
  std::unique_ptr<char[]> bytes_;
};

struct HeaderVar {
  std::string name;
  SourceSpan span;          // from its 9 group up to the next variable
  bool overridden = false;  // tags below replace the span
  std::vector<Tag> tags;
};

struct Table {
  std::string name;
  uint64_t handle = 0;
  SourceSpan head, tail;  // 0 TABLE ... / 0 ENDTAB; invalid for tables made here
  std::vector<std::unique_ptr<TableEntry>> entries;
  bool countDirty = false;
};

enum class SectionKind { Header, Classes, Tables, Blocks, Entities, Objects, Other };

struct Section {
  std::string name;
  SectionKind kind = SectionKind::Other;
  SourceSpan head, tail, body;  // head: 0 SECTION 2 NAME; body: raw contents (Classes/Objects/Other)
  bool hasTail = true;
};

struct UndoStep {
  std::function<void()> undo, redo;
  // The entity a step added, deleted or changed (0: another kind of change): a group that adds
  // entities and deletes them again leaves the drawing as it was and is no step of its own.
  uint64_t added = 0, deleted = 0, changed = 0;
};

// One undo step of the user: the changes of a group, and the number that names the drawing's state after it.
struct UndoGroupSteps : std::vector<UndoStep> {
  uint64_t state = 0;
};

// Entities by a nonzero 64-bit key (a handle or an object id): open addressing in one array, kept
// at most half full; a removal moves the entries after it back into the gap, so that a lookup
// stops at the first empty slot. Key 0 is never held.
class EntityMap {
 public:
  Entity* find(uint64_t key) const {
    if (key == 0 || slots_.empty()) return nullptr;
    for (size_t i = home(key);; i = (i + 1) & mask()) {
      if (slots_[i].key == key) return slots_[i].value;
      if (slots_[i].key == 0) return nullptr;
    }
  }
  bool contains(uint64_t key) const { return find(key) != nullptr; }
  // Adds the entry unless the key is held already (false then).
  bool insert(uint64_t key, Entity* value) { return put(key, value, false); }
  // Adds the entry or replaces the value of the key.
  void set(uint64_t key, Entity* value) { put(key, value, true); }
  // Removes the key's entry, only where it is value when value is given; false when nothing went.
  bool erase(uint64_t key, const Entity* value = nullptr) {
    if (key == 0 || slots_.empty()) return false;
    size_t i = home(key);
    for (;; i = (i + 1) & mask()) {
      if (slots_[i].key == 0) return false;
      if (slots_[i].key == key) break;
    }
    if (value && slots_[i].value != value) return false;
    // Later entries of the run that may sit in the gap move back into it.
    for (size_t j = (i + 1) & mask();; j = (j + 1) & mask()) {
      if (slots_[j].key == 0) break;
      const size_t h = home(slots_[j].key);
      // The entry at j can move to i when its home is not in (i, j] (cyclically).
      if (((j - h) & mask()) >= ((j - i) & mask())) {
        slots_[i] = slots_[j];
        i = j;
      }
    }
    slots_[i] = Slot();
    --size_;
    return true;
  }
  void reserve(size_t n) {
    if (2 * n > slots_.size()) rehash(2 * n);
  }
  size_t size() const { return size_; }

 private:
  struct Slot {
    uint64_t key = 0;
    Entity* value = nullptr;
  };
  size_t mask() const { return slots_.size() - 1; }
  size_t home(uint64_t key) const {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask();
  }
  bool put(uint64_t key, Entity* value, bool replace) {
    if (key == 0) return false;
    if (2 * (size_ + 1) > slots_.size()) rehash(2 * (size_ + 1));
    for (size_t i = home(key);; i = (i + 1) & mask()) {
      if (slots_[i].key == key) {
        if (replace) slots_[i].value = value;
        return false;
      }
      if (slots_[i].key == 0) {
        slots_[i] = {key, value};
        ++size_;
        return true;
      }
    }
  }
  void rehash(size_t atLeast) {
    size_t n = 16;
    while (n < atLeast) n *= 2;
    std::vector<Slot> old(n);
    old.swap(slots_);
    size_ = 0;
    for (const Slot& s : old)
      if (s.key) put(s.key, s.value, false);
  }
  std::vector<Slot> slots_;
  size_t size_ = 0;
};

struct Document::Impl {
  std::shared_ptr<SourceBuffer> src;
  std::vector<std::shared_ptr<SourceBuffer>> foreign;  // buffers of entities copied in from elsewhere
  std::string path;
  std::string acadver = "AC1009";
  std::string codepage;
  int version = 1009;
  bool crlf = false;
  bool handles = false;
  bool handlesAllocated = false;
  bool hadEof = false;
  SourceSpan trailer;
  SourceSpan preamble;  // comments before the first section  // 0 EOF and whatever followed it

  std::vector<Section> sections;
  std::vector<HeaderVar> header;
  std::vector<std::unique_ptr<Table>> tables;
  std::vector<std::unique_ptr<Block>> blocks;
  Block model;
  std::vector<RawRecord> classes, objects;

  uint64_t nextHandle = 1;
  EntityMap byHandle;
  EntityMap byId;

  std::vector<UndoGroupSteps> undoStack, redoStack;
  int groupDepth = 0;
  bool modified = false;
  mutable bool savedClean = true;
  // The state of the drawing when it was loaded or saved (0: before any step), and the last one handed out.
  mutable uint64_t savedState = 0;
  uint64_t lastState = 0;
  uint64_t state() const { return undoStack.empty() ? 0 : undoStack.back().state; }
  void openGroup() {
    undoStack.emplace_back();
    undoStack.back().state = ++lastState;
  }
  // After an undo, a redo or a closed group: unmodified exactly when back at the saved state.
  void settleSaved() { savedClean = state() == savedState; }
  std::vector<std::pair<int, Listener>> listeners;
  int nextListener = 1;

  uint64_t newHandle() {
    handlesAllocated = true;
    return nextHandle++;
  }
  const TextCodec& codec() const { return src->codec; }
  Table* table(std::string_view name) const;
  Table& ensureTable(std::string_view name);
  uint64_t blockRecordHandle(std::string_view name) const;
  void index(Entity& e);
  void unindex(Entity& e);
  void notify(Change::Kind k, uint64_t id);
  void record(UndoStep step);
  void prepareEntity(Entity& e, const Block& where);
};

uint64_t nextObjectId();
inline bool iequals(std::string_view a, std::string_view b) { return base::EqualsIgnoreCase(a, b); }

// Builds the document structure from a buffer; throws DxfError. An ENTITIES section of
// splitEntitiesFrom bytes or more is read in two halves at once (see Document::LoadOptions).
void loadInto(Document::Impl& d, std::shared_ptr<SourceBuffer> src,
              size_t splitEntitiesFrom = Document::LoadOptions().splitEntitiesFrom);
// Takes the text of a drawing piece by piece as it is written; restart() drops what came so far
// (the writer starts over).
struct TextSink {
  virtual ~TextSink() = default;
  virtual void write(std::string_view bytes) = 0;
  // Bytes that stay where they are until the writing is over (a loaded file's own).
  virtual void writeLasting(std::string_view bytes) { write(bytes); }
  virtual void restart() = 0;
};
// Writes the document as DXF text, in pieces of about a megabyte.
void writeDocument(const Document::Impl& d, int precision, TextSink& sink);
std::string writeDocument(const Document::Impl& d, int precision);
// Tags of a record as stored (decoded).
std::vector<Tag> spanTags(const SourceSpan& s);
// Writes one entity as the document would (used for tags()).
std::string writeEntityText(const Document::Impl& d, const Entity& e);

struct DocumentAccess {
  static SourceSpan& span(Entity& e) { return e.span_; }
  static SourceSpan& span(TableEntry& e) { return e.span_; }
  static bool& dirty(Entity& e) { return e.dirty_; }
  static bool& dirty(TableEntry& e) { return e.dirty_; }
  static bool& dirty(Block& b) { return b.dirty_; }
  static uint64_t& handle(Entity& e) { return e.handle_; }
  static uint64_t& handle(TableEntry& e) { return e.handle_; }
  static uint64_t& handle(PolyVertex& v) { return v.handle_; }
  static SourceSpan& span(PolyVertex& v) { return v.span_; }
  static uint64_t& objectId(Entity& e) { return e.objectId_; }
  static uint64_t& objectId(TableEntry& e) { return e.objectId_; }
  static uint64_t& owner(Entity& e) { return e.owner_; }
  static bool& handleInFile(Entity& e) { return e.handleInFile_; }
  static const Block*& container(Entity& e) { return e.container_; }
  static uint64_t& seqendHandle(Polyline& p) { return p.seqendHandle_; }
  static SourceSpan& seqendSpan(Polyline& p) { return p.seqendSpan_; }
  static uint64_t& seqendHandle(Insert& p) { return p.seqendHandle_; }
  static SourceSpan& seqendSpan(Insert& p) { return p.seqendSpan_; }
  static std::string& dxfName(Entity& e) { return e.dxfName_; }
  static Block& block(const Block& b) { return const_cast<Block&>(b); }
  static std::string& name(Block& b) { return b.name_; }
  static Vec3& base(Block& b) { return b.base_; }
  static int& flags(Block& b) { return b.flags_; }
  static uint64_t& handle(Block& b) { return b.handle_; }
  static uint64_t& recordHandle(Block& b) { return b.recordHandle_; }
  static uint64_t& endHandle(Block& b) { return b.endHandle_; }
  static uint64_t& objectId(Block& b) { return b.objectId_; }
  static std::vector<std::unique_ptr<Entity>>& entities(Block& b) { return b.entities_; }
  static SourceSpan& beginSpan(Block& b) { return b.beginSpan_; }
  static SourceSpan& endSpan(Block& b) { return b.endSpan_; }
  static bool& entitiesSection(Block& b) { return b.entitiesSection_; }
  static Entity& mut(const Entity& e) { return const_cast<Entity&>(e); }
  static TableEntry& mut(const TableEntry& e) { return const_cast<TableEntry&>(e); }
};

}  // namespace shado::host
