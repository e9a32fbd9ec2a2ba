// The drawing document of the host: a DXF drawing held in memory, loaded and saved without
// losing anything, changed only through this class (every change is undoable and reported).
#pragma once

#include <cstdint>
#include <functional>
#include <iterator>
#include <type_traits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/Dxf.h"
#include "host/core/Entities.h"

namespace shado::host {

// Read-only view of an entity list.
class EntityRange {
 public:
  using Vec = std::vector<std::unique_ptr<Entity>>;
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entity;
    using difference_type = std::ptrdiff_t;
    using pointer = const Entity*;
    using reference = const Entity&;
    iterator() = default;
    explicit iterator(Vec::const_iterator it) : it_(it) {}
    const Entity& operator*() const { return **it_; }
    const Entity* operator->() const { return it_->get(); }
    iterator& operator++() { ++it_; return *this; }
    iterator operator++(int) { auto c = *this; ++it_; return c; }
    bool operator==(const iterator& o) const { return it_ == o.it_; }
   private:
    Vec::const_iterator it_;
  };
  explicit EntityRange(const Vec& v) : v_(&v) {}
  iterator begin() const { return iterator(v_->begin()); }
  iterator end() const { return iterator(v_->end()); }
  size_t size() const { return v_->size(); }
  bool empty() const { return v_->empty(); }
  const Entity& operator[](size_t i) const { return *(*v_)[i]; }

 private:
  const Vec* v_;
};

// An entry of a symbol table (LAYER, LTYPE, STYLE, BLOCK_RECORD, VPORT, DIMSTYLE, ...).
class TableEntry {
 public:
  virtual ~TableEntry() = default;
  std::string name;
  int flags = 0;  // group 70
  const std::string& tableName() const { return table_; }
  uint64_t handle() const { return handle_; }
  uint64_t objectId() const { return objectId_; }
  bool isModified() const { return dirty_; }
  virtual std::unique_ptr<TableEntry> clone() const { return std::make_unique<TableEntry>(*this); }
  template <class T> const T* as() const { return dynamic_cast<const T*>(this); }

  explicit TableEntry(std::string table) : table_(std::move(table)) {}
  TableEntry(const TableEntry&) = default;
  TableEntry& operator=(const TableEntry&) = default;

 private:
  friend class Document;
  friend struct DocumentAccess;
  std::string table_;
  uint64_t handle_ = 0;
  uint64_t objectId_ = 0;
  SourceSpan span_;
  bool dirty_ = true;
};

class Layer : public TableEntry {
 public:
  Layer() : TableEntry("LAYER") {}
  int color = 7;  // ACI; the file stores a negative value for a layer that is off
  bool off = false;
  std::string linetype = "CONTINUOUS";
  bool frozen() const { return flags & 1; }
  bool locked() const { return flags & 4; }
  std::unique_ptr<TableEntry> clone() const override { return std::make_unique<Layer>(*this); }
};

class Linetype : public TableEntry {
 public:
  Linetype() : TableEntry("LTYPE") {}
  std::string description;
  double patternLength = 0;
  // Dash lengths: > 0 dash, < 0 gap, 0 dot. Complex elements (text/shapes) are kept raw.
  std::vector<double> pattern;
  std::unique_ptr<TableEntry> clone() const override { return std::make_unique<Linetype>(*this); }
};

class TextStyle : public TableEntry {
 public:
  TextStyle() : TableEntry("STYLE") {}
  double height = 0, widthFactor = 1, obliqueDeg = 0;
  std::string font, bigFont;
  std::unique_ptr<TableEntry> clone() const override { return std::make_unique<TextStyle>(*this); }
};

// A block definition (BLOCKS section), or the ENTITIES section (Document::modelSpace()).
class Block {
 public:
  const std::string& name() const { return name_; }
  const Vec3& basePoint() const { return base_; }
  int flags() const { return flags_; }
  uint64_t handle() const { return handle_; }              // the BLOCK record
  uint64_t recordHandle() const { return recordHandle_; }  // its BLOCK_RECORD (0 in R12)
  uint64_t objectId() const { return objectId_; }
  EntityRange entities() const { return EntityRange(entities_); }
  bool isEntitiesSection() const { return entitiesSection_; }
  // *Model_Space / *Paper_Space* definitions (their entities live in the ENTITIES section
  // for the model and the active layout).
  bool isLayout() const;
  bool isAnonymous() const { return !name_.empty() && name_[0] == '*'; }

 private:
  friend class Document;
  friend struct DocumentAccess;
  std::string name_;
  Vec3 base_;
  int flags_ = 0;
  uint64_t handle_ = 0, recordHandle_ = 0, endHandle_ = 0, objectId_ = 0;
  std::vector<std::unique_ptr<Entity>> entities_;
  SourceSpan beginSpan_, endSpan_;
  bool entitiesSection_ = false;
  bool dirty_ = true;
};

// An unmodelled record (CLASS, OBJECTS entry): read-only, written back as it came.
struct RawRecord {
  std::string type;
  uint64_t handle = 0;
  SourceSpan span;
};

// What changed, for views that mirror the document.
struct Change {
  enum class Kind {
    EntityAdded, EntityRemoved, EntityModified,
    TableEntryAdded, TableEntryRemoved, TableEntryModified,
    BlockAdded, BlockRemoved, BlockModified,
    HeaderChanged
  };
  Kind kind;
  uint64_t objectId = 0;  // of the entity / table entry / block
};

// One visited entity of Document::walk.
struct WalkItem {
  const Entity& entity;
  // Block transform from the entity's coordinates to the walked space (identity at top level;
  // the entity's own OCS is not included).
  const Transform& toWorld;
  // INSERTs from the walked space down to the entity (innermost last); BYBLOCK properties
  // resolve against path.back().
  const std::vector<const Insert*>& path;
  const Block& block;  // the block (or space) holding the entity
};

class Document {
 public:
  // A new, empty drawing (AC1027 unless said otherwise; "AC1009" makes an R12 drawing).
  // codepage is the $DWGCODEPAGE of drawings before AC1021 ("ANSI_932" for Shift-JIS).
  static std::unique_ptr<Document> create(std::string_view acadver = "AC1027",
                                          std::string_view codepage = "ANSI_1252");
  // Loads a drawing. Throws DxfError (with the line number) on anything it cannot read;
  // no document is produced then.
  static std::unique_ptr<Document> load(const std::string& path);
  static std::unique_ptr<Document> fromBuffer(std::string data, std::string sourceName = "<memory>");
  // How a drawing is read. The entities of an ENTITIES section of splitEntitiesFrom bytes or more
  // are read in two halves at once, one on a helper thread; the document (and any failure) is the
  // same as from one pass.
  struct LoadOptions {
    size_t splitEntitiesFrom = size_t{1} << 20;
  };
  static std::unique_ptr<Document> fromBuffer(std::string data, std::string sourceName, const LoadOptions& options);

  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Saves in the drawing's own version. Written to a temporary file in the same folder then
  // renamed over the target: a failed save leaves an existing file untouched.
  void save(const std::string& path) const;
  std::string toDxf() const;
  // Writes the given entities (with the layers, linetypes, text styles and blocks they use)
  // as a new standalone drawing of the given version; precision = significant digits of
  // numbers (<= 0: as many as needed to read back exactly).
  void saveEntities(const std::string& path, const std::vector<const Entity*>& which,
                    std::string_view acadver = "AC1015", int precision = 16) const;

  // ---- drawing information
  const std::string& sourcePath() const;
  const std::string& acadver() const;
  int versionNumber() const;         // 1009, 1015, 1032, ...
  const std::string& codepage() const;  // $DWGCODEPAGE as in the file ("" when absent)
  const TextCodec& codec() const;
  bool usesHandles() const;

  // ---- header variables ("$INSUNITS", ...): tags after the 9 group, decoded
  std::vector<Tag> headerVar(std::string_view name) const;  // empty when absent
  std::string headerString(std::string_view name, std::string_view fallback = {}) const;
  double headerDouble(std::string_view name, double fallback = 0) const;
  void setHeaderVar(std::string_view name, std::vector<Tag> tags);

  // ---- tables
  std::vector<std::string> tableNames() const;
  std::vector<const TableEntry*> tableEntries(std::string_view table) const;
  const TableEntry* findTableEntry(std::string_view table, std::string_view name) const;  // case-insensitive
  std::vector<const Layer*> layers() const;
  const Layer* findLayer(std::string_view name) const;
  std::vector<const Linetype*> linetypes() const;
  const Linetype* findLinetype(std::string_view name) const;
  std::vector<const TextStyle*> textStyles() const;
  const TextStyle* findTextStyle(std::string_view name) const;

  // Adds a layer, or returns the existing one of that name.
  const Layer& addLayer(std::string_view name, int color = 7, std::string_view linetype = "CONTINUOUS");
  // Adds a linetype, or returns the existing one of that name.
  const Linetype& addLinetype(std::string_view name, std::string_view description,
                              std::vector<double> pattern);
  const TextStyle& addTextStyle(std::string_view name, std::string_view font = "txt");
  void modifyTableEntry(const TableEntry& entry, const std::function<void(TableEntry&)>& change);
  template <class T, class F> void modify(const T& entry, F change)
    requires std::is_base_of_v<TableEntry, T> {
    modifyTableEntry(entry, [&](TableEntry& e) { change(static_cast<T&>(e)); });
  }
  void deleteTableEntry(const TableEntry& entry);

  // ---- blocks and spaces
  const Block& modelSpace() const;  // the ENTITIES section (model space, and the active layout's paper space entities)
  std::vector<const Block*> blocks() const;  // the BLOCKS section, in file order
  const Block* findBlock(std::string_view name) const;  // case-insensitive
  // Adds a block definition (with its BLOCK_RECORD where the version has one). Throws
  // std::invalid_argument if the name exists.
  const Block& addBlock(std::string_view name, Vec3 basePoint = {});
  void setBlockBase(const Block& block, Vec3 basePoint);
  // Deletes a block definition with its entities (INSERTs of it are left alone).
  void deleteBlock(const Block& block);
  const Block* ownerBlock(const Entity& e) const;

  // ---- entities
  // Adds an entity to a space or block; it gets a fresh handle, an object id and its owner.
  const Entity& addEntity(const Block& where, std::unique_ptr<Entity> entity);
  template <class T> const T& add(const Block& where, T entity) {
    return static_cast<const T&>(addEntity(where, std::make_unique<T>(std::move(entity))));
  }
  // Adds a copy of an entity (new handles and object id; a transform applied first, false from
  // the type's placement throws std::invalid_argument) to a space or block.
  const Entity& addCopy(const Block& where, const Entity& e, const Transform& t = {});
  // Applies a transform to an entity in place; false (nothing changed) when its type cannot be
  // placed that way.
  bool transformEntity(const Entity& e, const Transform& t);
  void deleteEntity(const Entity& e);
  // Changes an entity through a callback on a working copy (handle, owner and id stay).
  void modifyEntity(const Entity& e, const std::function<void(Entity&)>& change);
  template <class T, class F> void modify(const T& e, F change)
    requires std::is_base_of_v<Entity, T> {
    modifyEntity(e, [&](Entity& x) { change(static_cast<T&>(x)); });
  }
  void setLayer(const Entity& e, std::string_view layer);
  void setColor(const Entity& e, int aci);
  void setLinetype(const Entity& e, std::string_view linetype);

  const Entity* findByHandle(uint64_t handle) const;
  const Entity* findByHandle(std::string_view hex) const;
  const Entity* findById(uint64_t objectId) const;
  const Block* findBlockById(uint64_t objectId) const;
  const TableEntry* findTableEntryById(uint64_t objectId) const;

  // Replaces an INSERT by copies of its block's entities placed in the INSERT's space
  // (attributes become TEXT). Returns the new entities.
  std::vector<const Entity*> explode(const Insert& insert);

  // The tags of an entity as they would be written now (decoded to UTF-8).
  std::vector<Tag> tags(const Entity& e) const;
  std::vector<Tag> tags(const RawRecord& r) const;
  const std::vector<RawRecord>& classes() const;
  const std::vector<RawRecord>& objects() const;

  // ---- geometry
  // Visits every entity of a space or block; for an INSERT, visit returns true to descend
  // into its block (nested transforms applied; recursion is cut at a depth of 32).
  void walk(const Block& space, const std::function<bool(const WalkItem&)>& visit) const;
  Transform insertTransform(const Insert& insert) const;  // block coordinates -> INSERT's space
  Box3 extents(const Entity& e) const;  // world bounding box (INSERTs through their blocks)
  Box3 extents(const Block& space) const;
  // Entities of a space inside (window) or touching (crossing) the rectangle of two corners.
  std::vector<const Entity*> selectWindow(const Block& space, Vec3 corner1, Vec3 corner2,
                                          bool crossing) const;

  // ---- undo: every change above is logged; a group is undone in one step
  void beginUndoGroup();
  void endUndoGroup();
  // An undo group open for the guard's lifetime: closed on every way out, a throw included.
  class UndoGroup {
   public:
    explicit UndoGroup(Document& doc) : doc_(doc) { doc_.beginUndoGroup(); }
    ~UndoGroup() { doc_.endUndoGroup(); }
    UndoGroup(const UndoGroup&) = delete;
    UndoGroup& operator=(const UndoGroup&) = delete;

   private:
    Document& doc_;
  };
  bool canUndo() const;
  bool canRedo() const;
  bool undo();
  bool redo();
  void clearUndo();
  bool isModified() const;  // changed since load or the last save

  // ---- views
  using Listener = std::function<void(const Change&)>;
  int addListener(Listener listener);
  void removeListener(int id);

  struct Impl;

 private:
  Document();
  std::unique_ptr<Impl> d_;
  friend struct DocumentAccess;
};

}  // namespace shado::host
