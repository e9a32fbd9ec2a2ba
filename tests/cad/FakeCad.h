// A small in-memory CAD behind the automation interfaces, for testing the
// routines that draw through them. It keeps entities in blocks, layers,
// linetypes (loaded from a real linetype file), selection sets, undo marks,
// and runs "-INSERT" commands when the test pumps it, placing the block at a
// scripted point or cancelling when there is none.
#pragma once

#include <algorithm>
#include <cctype>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "automation/Automation.h"

namespace fake {

using namespace shado::automation;

// Used for case-insensitive name matching. The cast to unsigned char keeps bytes above 0x7F out of
// std::toupper's undefined range.
inline std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Entity and Block refer to these before they are defined; every body that needs their members is
// defined at the bottom of the file.
struct Drawing;
struct Block;

// ---------------------------------------------------------------- entities

class Entity : public virtual IGcadEntity {
 public:
  Entity(Drawing& d, std::string cls) : drawing(d), className(std::move(cls)) {}
  // Handle and ObjectID skip check(), so they still work after Delete; the first id, 0x100, gives
  // the handle "256".
  std::string Handle() override { return std::to_string(id); }
  GcadObjectId ObjectID() override { return id; }
  // Most getters and setters call check(), so using an entity after Delete throws GcadError.
  std::string ObjectName() override { check(); return className; }
  void Delete() override;
  void SetLayer(const std::string& l) override { check(); layer = l; }
  void SetLinetype(const std::string& l) override { check(); linetype = l; }
  void SetColor(int c) override { check(); color = c; }
  void Highlight(bool on) override { check(); highlighted = on; }
  void Update() override { check(); }
  // Builds a copy offset by `by` with default id, owner, layer, linetype and colour; Explode adds
  // it to a block to give it an id.
  virtual std::shared_ptr<Entity> CloneMoved(const GcadPoint& by) = 0;
  void check() const {
    if (deleted) throw GcadError("オブジェクトは削除されています");
  }

  Drawing& drawing;
  std::string className;
  // Stays 0 until Block::add assigns the next drawing-wide id.
  GcadObjectId id = 0;
  // Set by Block::add; Explode adds its copies to this block.
  Block* owner = nullptr;
  // Deleted entities stay in their block's list; Block::live skips them.
  bool deleted = false;
  std::string layer = "0";
  std::string linetype = "BYLAYER";
  int color = 256;
  bool highlighted = false;
};

inline GcadPoint Moved(GcadPoint p, const GcadPoint& by) {
  // Adds the offset coordinate by coordinate to the copy taken by value.
  for (int i = 0; i < 3; ++i) p[i] += by[i];
  return p;
}

class Line : public Entity, public IGcadLine {
 public:
  Line(Drawing& d, GcadPoint s, GcadPoint e) : Entity(d, "AcDbLine"), start(s), end(e) {}
  GcadPoint StartPoint() override { return start; }
  GcadPoint EndPoint() override { return end; }
  GcadPoint Normal() override { return {0, 0, 1}; }
  double Thickness() override { return 0; }
  std::shared_ptr<Entity> CloneMoved(const GcadPoint& by) override {
    return std::make_shared<Line>(drawing, Moved(start, by), Moved(end, by));
  }
  GcadPoint start, end;
};

class Text : public Entity, public IGcadText {
 public:
  Text(Drawing& d, std::string s, GcadPoint at, double h) : Entity(d, "AcDbText"), text(std::move(s)), insertion(at), height(h) {}
  std::string TextString() override { return text; }
  GcadPoint InsertionPoint() override { return insertion; }
  // The Text setters don't call check(), so they still succeed on a deleted text.
  void SetScaleFactor(double w) override { widthFactor = w; }
  void SetHorizontalAlignment(GcadHorizontalAlignment a) override { hAlign = a; }
  void SetVerticalAlignment(GcadVerticalAlignment a) override { vAlign = a; }
  void SetTextAlignmentPoint(const GcadPoint& p) override { alignPoint = p; }
  void SetRotation(double r) override { rotation = r; }
  std::shared_ptr<Entity> CloneMoved(const GcadPoint& by) override {
    // Only text, insertion and height are copied; width factor, alignment and rotation go back to
    // their defaults.
    return std::make_shared<Text>(drawing, text, Moved(insertion, by), height);
  }
  std::string text;
  GcadPoint insertion;
  double height;
  double widthFactor = 1;
  GcadHorizontalAlignment hAlign = GcadHorizontalAlignment::Left;
  GcadVerticalAlignment vAlign = GcadVerticalAlignment::Baseline;
  GcadPoint alignPoint{0, 0, 0};
  double rotation = 0;
};

class BlockRef : public Entity, public IGcadBlockReference {
 public:
  BlockRef(Drawing& d, std::string n, GcadPoint at) : Entity(d, "AcDbBlockReference"), name(std::move(n)), insertion(at) {}
  GcadPoint InsertionPoint() override { check(); return insertion; }
  std::string Name() override { check(); return name; }
  std::vector<std::shared_ptr<IGcadEntity>> Explode() override;
  std::shared_ptr<Entity> CloneMoved(const GcadPoint& by) override {
    return std::make_shared<BlockRef>(drawing, name, Moved(insertion, by));
  }
  std::string name;
  GcadPoint insertion;
  // Test switch: when set, Explode throws instead of copying.
  bool failExplode = false;
};

// ---------------------------------------------------------------- blocks

struct Block : public IGcadBlock, public std::enable_shared_from_this<Block> {
  // Only the model-space block (flag true) refuses Delete; blocks made by BlockTable::Add pass
  // false.
  Block(Drawing& d, std::string n, bool model = false) : drawing(d), name(std::move(n)), isModelSpace(model) {}
  std::string Name() override { return name; }
  std::shared_ptr<IGcadLine> AddLine(const GcadPoint& s, const GcadPoint& e) override;
  // Unsupported calls throw GcadError, so code under test sees the same error type the interface
  // uses.
  std::shared_ptr<IGcadCircle> AddCircle(const GcadPoint&, double) override { throw GcadError("not in the fake"); }
  std::shared_ptr<IGcadLWPolyline> AddLightWeightPolyline(const GcadVertexList&) override {
    throw GcadError("not in the fake");
  }
  std::shared_ptr<IGcadText> AddText(const std::string& s, const GcadPoint& at, double h) override;
  std::shared_ptr<IGcadBlockReference> InsertBlock(const GcadPoint& at, const std::string& n, double, double, double,
                                                   double) override;
  void Delete() override;

  template <class E>
  std::shared_ptr<E> add(std::shared_ptr<E> e);
  // Keeps insertion order without deleted entities; SelectionSet::Select takes the last one as the
  // newest.
  std::vector<std::shared_ptr<Entity>> live() const {
    std::vector<std::shared_ptr<Entity>> out;
    for (auto& e : entities) if (!e->deleted) out.push_back(e);
    return out;
  }

  Drawing& drawing;
  std::string name;
  bool isModelSpace;
  std::vector<std::shared_ptr<Entity>> entities;
};

// A view over Drawing::blockList, which does not contain model space, so Count and Item never
// return it.
struct BlockTable : IGcadBlocks {
  explicit BlockTable(Drawing& d) : drawing(d) {}
  int Count() override;
  std::shared_ptr<IGcadBlock> Item(int i) override;
  std::shared_ptr<IGcadBlock> Add(const GcadPoint&, const std::string& name) override;
  Drawing& drawing;
};

// ---------------------------------------------------------------- tables

struct Named : IGcadLayer, IGcadLineType {
  // One type serves as both layer and linetype entry, holding only a name.
  explicit Named(std::string n) : name(std::move(n)) {}
  std::string Name() override { return name; }
  std::string name;
};

struct LayerTable : IGcadLayers {
  int Count() override { return static_cast<int>(items.size()); }
  std::shared_ptr<IGcadLayer> Item(int i) override { return items.at(static_cast<std::size_t>(i)); }
  std::shared_ptr<IGcadLayer> Add(const std::string& name) override {
    // Adding a name that differs only in case returns the existing layer with its original
    // spelling.
    for (auto& l : items) if (Upper(l->name) == Upper(name)) return l;
    items.push_back(std::make_shared<Named>(name));
    return items.back();
  }
  // Layer "0" exists from the start, as in a new drawing.
  std::vector<std::shared_ptr<Named>> items{std::make_shared<Named>("0")};
};

struct LinetypeTable : IGcadLineTypes {
  int Count() override { return static_cast<int>(items.size()); }
  std::shared_ptr<IGcadLineType> Item(int i) override { return items.at(static_cast<std::size_t>(i)); }
  // Reads the pattern names ("*NAME,description") of the file in `dir`.
  void Load(const std::string& name, const std::string& fileName) override {
    // Counted before any check, so failing loads are counted too.
    ++loads;
    // `dir` must be set by the test; with it empty the path becomes "/" plus the file name.
    std::ifstream in(dir + "/" + fileName);
    // A missing file is reported before a duplicate, so the file must exist even for an
    // already-loaded name.
    if (!in) throw GcadError("線種ファイルが見つかりません: " + fileName);
    for (auto& t : items) if (Upper(t->name) == Upper(name)) throw GcadError("線種は既にロードされています");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] != '*') continue;
      // "*DASHED,desc" gives find=7 and length 6, so "DASHED"; without a comma, npos-1 takes the
      // rest of the line.
      const std::string n = line.substr(1, line.find(',') - 1);
      if (Upper(n) == Upper(name)) {
        // Stored with the file's spelling, not the caller's.
        items.push_back(std::make_shared<Named>(n));
        return;
      }
    }
    throw GcadError("線種が見つかりません: " + name);
  }
  std::vector<std::shared_ptr<Named>> items;
  std::string dir;
  int loads = 0;
};

// ---------------------------------------------------------------- selection

struct SelectionSet : IGcadSelectionSet {
  SelectionSet(Drawing& d, std::string n) : drawing(d), name(std::move(n)) {}
  std::string Name() override { return name; }
  // Only empties the set; the entities stay in the drawing.
  void Clear() override { items.clear(); }
  int Count() override { return static_cast<int>(items.size()); }
  std::shared_ptr<IGcadEntity> Item(int i) override { return items.at(static_cast<std::size_t>(i)); }
  void Select(GcadSelectMode mode, const GcadPoint&, const GcadPoint&, const GcadFilter&) override;
  void SelectOnScreen(const GcadFilter&) override { throw GcadError("not in the fake"); }
  void Delete() override;
  Drawing& drawing;
  std::string name;
  std::vector<std::shared_ptr<IGcadEntity>> items;
};

struct SetTable : IGcadSelectionSets {
  explicit SetTable(Drawing& d) : drawing(d) {}
  int Count() override { return static_cast<int>(items.size()); }
  std::shared_ptr<IGcadSelectionSet> Item(int i) override { return items.at(static_cast<std::size_t>(i)); }
  std::shared_ptr<IGcadSelectionSet> Add(const std::string& name) override {
    // Names must differ exactly here, unlike layers and blocks, which are matched without case.
    for (auto& s : items) if (s->name == name) throw GcadError("選択セットは既にあります");
    items.push_back(std::make_shared<SelectionSet>(drawing, name));
    ++added;
    return items.back();
  }
  Drawing& drawing;
  std::vector<std::shared_ptr<SelectionSet>> items;
  // Counts successful adds only, so tests can tell whether a set was reused or made anew.
  int added = 0;
};

// ---------------------------------------------------------------- drawing

struct Drawing : IGcadDocument, IGcadState, IGcadApplication, std::enable_shared_from_this<Drawing> {
  // Each member keeps only a reference to this object, so nothing reads the half-built drawing
  // here.
  Drawing()
      : modelSpace(std::make_shared<Block>(*this, "*Model_Space", true)),
        blocks(std::make_shared<BlockTable>(*this)),
        layers(std::make_shared<LayerTable>()),
        linetypes(std::make_shared<LinetypeTable>()),
        sets(std::make_shared<SetTable>(*this)) {}

  // application
  std::shared_ptr<IGcadDocument> ActiveDocument() override { return self(); }
  WindowHandle MainWindow() override { return 0; }
  // Counts reads so tests can see how often the routine polled the host state.
  std::shared_ptr<IGcadState> GetAcadState() override { ++stateReads; return self(); }
  // Stays false from SendCommand until Pump has emptied the queue.
  bool IsQuiescent() override { return pending.empty(); }

  // database
  std::shared_ptr<IGcadBlock> ModelSpace() override { return modelSpace; }
  std::shared_ptr<IGcadBlocks> Blocks() override { return blocks; }
  std::shared_ptr<IGcadLayers> Layers() override { return layers; }
  std::shared_ptr<IGcadLineTypes> Linetypes() override { return linetypes; }
  // Searches only live model-space entities; ids in other blocks or deleted ones throw.
  std::shared_ptr<IGcadObject> ObjectIdToObject(GcadObjectId id) override {
    for (auto& e : modelSpace->live()) if (e->id == id) return e;
    throw GcadError("オブジェクト ID が無効です");
  }

  // document
  std::shared_ptr<IGcadSelectionSets> SelectionSets() override { return sets; }
  std::shared_ptr<IGcadUtility> Utility() override { throw GcadError("not in the fake"); }
  // Names are upper-cased on both get and set; an unset name throws std::out_of_range from
  // map::at, not GcadError.
  GcadValue GetVariable(const std::string& n) override { return vars.at(Upper(n)); }
  void SetVariable(const std::string& n, const GcadValue& v) override { vars[Upper(n)] = v; }
  // Kept in `sent` for good, and queued in `pending` until Pump; nothing runs at call time.
  void SendCommand(const std::string& c) override { sent.push_back(c); pending.push_back(c); }
  // Undo marks and regens go into one log, so tests can check their order against cancelled
  // inserts.
  void StartUndoMark() override { log.push_back("undo-begin"); }
  void EndUndoMark() override { log.push_back("undo-end"); }
  void Regen() override { log.push_back("regen"); }

  // Runs the queued commands, as the host does when it gets control. An
  // "-INSERT" places its block at the next scripted point, or is cancelled
  // when no point is left.
  void Pump() {
    // Counted even when nothing is queued.
    ++pumps;
    while (!pending.empty()) {
      const std::string cmd = pending.front();
      pending.pop_front();
      // Commands that don't start with "-INSERT\r" are dropped without effect.
      if (cmd.rfind("-INSERT\r", 0) != 0) continue;
      // "-INSERT\r" is 8 characters, so "-INSERT\rB1\r…" gives "B1"; without a second '\r' the
      // rest of the string is taken.
      const std::string name = cmd.substr(8, cmd.find('\r', 8) - 8);
      if (insertionPoints.empty()) {
        log.push_back("insert-cancelled");
        continue;
      }
      // InsertBlock throws for an unknown block; the command is already popped and the point is
      // not, so the next insert uses that point.
      modelSpace->InsertBlock(insertionPoints.front(), name, 1, 1, 1, 0);
      insertionPoints.pop_front();
    }
  }

  std::shared_ptr<Block> FindBlock(const std::string& n) {
    // Searches blockList only, so model space is never found and cannot be inserted.
    for (auto& b : blockList) if (Upper(b->name) == Upper(n)) return b;
    return nullptr;
  }
  bool Referenced(const std::string& n) {
    for (auto& e : modelSpace->live()) {
      // Only live references in model space count; references inside other blocks or deleted ones
      // don't keep a block.
      if (auto r = std::dynamic_pointer_cast<BlockRef>(e); r && Upper(r->name) == Upper(n)) return true;
    }
    return false;
  }
  // shared_from_this needs the drawing to be owned by a shared_ptr, which is why tests build it
  // with Make.
  std::shared_ptr<Drawing> self() { return shared_from_this(); }

  std::shared_ptr<Block> modelSpace;
  std::vector<std::shared_ptr<Block>> blockList;
  std::shared_ptr<BlockTable> blocks;
  std::shared_ptr<LayerTable> layers;
  std::shared_ptr<LinetypeTable> linetypes;
  std::shared_ptr<SetTable> sets;
  std::map<std::string, GcadValue> vars;
  std::deque<std::string> pending;
  std::vector<std::string> sent;
  std::deque<GcadPoint> insertionPoints;
  std::vector<std::string> log;
  // Ids are handed out from here upwards, one per added entity.
  GcadObjectId nextId = 0x100;
  int pumps = 0;
  int stateReads = 0;
  // Test switch: makes every Select throw before its mode is checked.
  bool failSelect = false;
};

inline std::shared_ptr<Drawing> Make() { return std::make_shared<Drawing>(); }

// ---------------------------------------------------------------- bodies

inline void Entity::Delete() {
  // Deleting an already deleted entity throws through check(); the entity stays in its block's
  // list.
  check();
  deleted = true;
}

template <class E>
std::shared_ptr<E> Block::add(std::shared_ptr<E> e) {
  e->id = drawing.nextId++;
  e->owner = this;
  entities.push_back(e);
  return e;
}

inline std::shared_ptr<IGcadLine> Block::AddLine(const GcadPoint& s, const GcadPoint& e) {
  return add(std::make_shared<Line>(drawing, s, e));
}
inline std::shared_ptr<IGcadText> Block::AddText(const std::string& s, const GcadPoint& at, double h) {
  return add(std::make_shared<Text>(drawing, s, at, h));
}
inline std::shared_ptr<IGcadBlockReference> Block::InsertBlock(const GcadPoint& at, const std::string& n, double,
                                                               double, double, double) {
  // The reference takes the definition's spelling, so inserting "b1" for block "B1" gives a
  // reference named "B1".
  if (!drawing.FindBlock(n)) throw GcadError("ブロックがありません: " + n);
  return add(std::make_shared<BlockRef>(drawing, drawing.FindBlock(n)->name, at));
}
inline void Block::Delete() {
  if (isModelSpace) throw GcadError("モデル空間は削除できません");
  // A block with a live model-space reference cannot be removed; shared_ptrs handed out earlier
  // keep a removed block alive.
  if (drawing.Referenced(name)) throw GcadError("参照されているブロックは削除できません");
  std::erase_if(drawing.blockList, [this](auto& b) { return b.get() == this; });
}

inline std::vector<std::shared_ptr<IGcadEntity>> BlockRef::Explode() {
  check();
  if (failExplode) throw GcadError("分解できません");
  std::vector<std::shared_ptr<IGcadEntity>> out;
  auto def = drawing.FindBlock(name);
  // Copies are only offset by the insertion point, not scaled or rotated, and go into the
  // reference's own block with new ids; the reference itself is kept.
  for (auto& e : def->live()) out.push_back(owner->add(e->CloneMoved(insertion)));
  return out;
}

inline int BlockTable::Count() { return static_cast<int>(drawing.blockList.size()); }
inline std::shared_ptr<IGcadBlock> BlockTable::Item(int i) { return drawing.blockList.at(static_cast<std::size_t>(i)); }
inline std::shared_ptr<IGcadBlock> BlockTable::Add(const GcadPoint&, const std::string& name) {
  // Names clash without regard to case; the base point is ignored.
  if (drawing.FindBlock(name)) throw GcadError("ブロックは既にあります: " + name);
  drawing.blockList.push_back(std::make_shared<Block>(drawing, name));
  return drawing.blockList.back();
}

inline void SelectionSet::Select(GcadSelectMode mode, const GcadPoint&, const GcadPoint&, const GcadFilter&) {
  // failSelect is checked first, so it fails every mode.
  if (drawing.failSelect) throw GcadError("選択に失敗しました");
  if (mode != GcadSelectMode::Last) throw GcadError("not in the fake");
  auto live = drawing.modelSpace->live();
  // Appends without clearing, so repeated selections pile up; an empty model space adds nothing.
  if (!live.empty()) items.push_back(live.back());
}

inline void SelectionSet::Delete() {
  // Removes this set from the table, so its name can be added again.
  std::erase_if(drawing.sets->items, [this](auto& s) { return s.get() == this; });
}

}  // namespace fake
