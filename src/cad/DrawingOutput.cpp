/*
 * Implements the drawing-output helpers declared in the header. Every call goes through the
 * automation interfaces passed in. Block placement follows one path. placeByUser reads the last
 * entity's id, minimizes the tool window and sends an -INSERT command string. It then pumps
 * messages and settles the clock until the CAD reports quiescent, and reads the last id again. The
 * three public placement functions compare the two ids to decide whether a reference was placed
 * and whether to explode it and delete its definition. The scratch set "ssTemp" is fetched
 * emptied, used and deleted within a single call. UndoBracket pairs StartUndoMark with at most one
 * EndUndoMark, issued by End() or by its destructor.
 */
#include "cad/DrawingOutput.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace shado::cad {

namespace {

// Subtracting 32 maps 'a'..'z' onto 'A'..'Z'. Bytes of 0x80 and above pass unchanged, so multibyte
// names compare byte for byte.
std::string upper(std::string s) {
  // ASCII letters only; names are compared the way the CAD compares them.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
  return s;
}

// A decimal 32-bit integer with an optional sign; 0 for anything else.
std::int64_t toIntOrZero(std::string_view s) {
  // from_chars rejects a leading '+', so it is stripped first. "12" gives 12, "+12" gives 12, "-2"
  // gives -2, and "", "+", "3a" or a value beyond 32 bits give 0.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  std::int32_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return 0;
  return v;
}

// Both names are upper-cased on every comparison, so "hidden2" matches "HIDDEN2".
bool hasLinetype(automation::IGcadLineTypes& types, const std::string& wanted) {
  const int n = types.Count();
  for (int i = 0; i < n; ++i) {
    if (upper(types.Item(i)->Name()) == upper(wanted)) return true;
  }
  return false;
}

// Selects the entity added last into a fresh scratch set.
std::shared_ptr<automation::IGcadSelectionSet> selectLast(automation::IGcadDocument& doc) {
  // GetTempSelSet hands back an emptied set, so after this Select the set holds only what the Last
  // mode adds.
  auto set = GetTempSelSet(doc);
  const automation::GcadPoint origin{0, 0, 0};
  set->Select(automation::GcadSelectMode::Last, origin, origin, {});
  return set;
}

// The set is null when GetTempSelSet threw before assignment. A failing delete is swallowed so
// that cleanup cannot replace the caller's result with an exception.
void deleteQuietly(const std::shared_ptr<automation::IGcadSelectionSet>& set) {
  if (!set) return;
  try {
    set->Delete();
  } catch (const std::exception&) {
  }
}

// Restores the tool's window however the placement ends.
class RestoreMainWindow {
 public:
  // The window is minimized for the lifetime of this object. The destructor swallows every
  // exception because it may run while an exception from SendCommand or the wait loop is
  // unwinding.
  explicit RestoreMainWindow(const CadPlatform& p) : p_(p) { p_.MinimizeMainWindow(); }
  ~RestoreMainWindow() {
    try {
      p_.RestoreMainWindow();
    } catch (...) {
    }
  }
  RestoreMainWindow(const RestoreMainWindow&) = delete;
  RestoreMainWindow& operator=(const RestoreMainWindow&) = delete;

 private:
  const CadPlatform& p_;
};

// Steps 1 to 5 of a placement by the user; returns the last entity's id
// before and after.
std::pair<automation::GcadObjectId, automation::GcadObjectId> placeByUser(const CadPlatform& platform, automation::IGcadApplication& app,
                                                  automation::IGcadDocument& doc, automation::IGcadBlock& block,
                                                  const std::string& rotationText) {
  // Read before the command so that a cancelled insert, which adds nothing, leaves before and
  // after equal.
  const automation::GcadObjectId before = GetLastEntityId(doc);
  {
    // The scope closes before the second GetLastEntityId, so the window is restored before the
    // result is read.
    RestoreMainWindow minimized(platform);
    doc.SendCommand(InsertCommand(block.Name(), rotationText));
    // The CAD asks for the insertion point now. It runs in this thread, so
    // the wait lets it take its input instead of blocking it.
    platform.ProcessMessages();
    platform.clock.Settle(100);
    // The loop ends only when the CAD reports quiescent. Each round pumps messages and settles for
    // up to 100 ms. That is a plain sleep on SystemClock, and an early return on HostIdleClock
    // once the host is idle.
    for (;;) {
      if (app.GetAcadState()->IsQuiescent()) break;
      platform.ProcessMessages();
      platform.clock.Settle(100);
    }
  }
  return {before, GetLastEntityId(doc)};
}

}  // namespace

bool LoadLinetype(automation::IGcadApplication& app, const std::string& name, const std::string& fileName) {
  auto types = app.ActiveDocument()->Linetypes();
  // The Count() check skips the scan on an empty collection. The scan after Load decides the
  // result, so a Load that returns without adding the name yields false.
  if (types->Count() > 0 && hasLinetype(*types, name)) return true;
  types->Load(name, fileName);
  return hasLinetype(*types, name);
}

bool AddLayer(automation::IGcadApplication& app, const std::string& name) {
  // The result is fixed at true; a failing Add can only surface as an exception.
  app.ActiveDocument()->Layers()->Add(name);
  return true;
}

// Example with prefix "SHADO_" and blocks "SHADO_3", "shado_7" and "SHADO_X": the suffixes give 3,
// 7 and 0, so n = 7 and the new block is "SHADO_8". A block named exactly "SHADO_" counts as 0,
// and a suffix like "-2" never lowers n below its start of 0.
std::shared_ptr<automation::IGcadBlock> AddNumberedBlock(automation::IGcadDocument& doc, const std::string& prefix) {
  auto blocks = doc.Blocks();
  const std::string up = upper(prefix);
  std::int64_t n = 0;
  const int count = blocks->Count();
  for (int i = 0; i < count; ++i) {
    const std::string name = upper(blocks->Item(i)->Name());
    if (name.compare(0, up.size(), up) != 0) continue;
    n = std::max(n, toIntOrZero(std::string_view(name).substr(up.size())));
  }
  return blocks->Add({0, 0, 0}, prefix + std::to_string(n + 1));
}

// Set names are compared case-sensitively, unlike block and linetype names. A found set is
// cleared, so callers get an empty set either way.
std::shared_ptr<automation::IGcadSelectionSet> GetSelSet(automation::IGcadDocument& doc, const std::string& name) {
  auto sets = doc.SelectionSets();
  const int count = sets->Count();
  for (int i = 0; i < count; ++i) {
    auto set = sets->Item(i);
    if (set->Name() == name) {
      set->Clear();
      return set;
    }
  }
  return sets->Add(name);
}

std::shared_ptr<automation::IGcadSelectionSet> GetTempSelSet(automation::IGcadDocument& doc) { return GetSelSet(doc, kTempSelSetName); }

// id stays 0 when the set comes back empty or any step throws. deleteQuietly runs on both paths.
automation::GcadObjectId GetLastEntityId(automation::IGcadDocument& doc) {
  std::shared_ptr<automation::IGcadSelectionSet> set;
  automation::GcadObjectId id = 0;
  try {
    set = GetTempSelSet(doc);
    const automation::GcadPoint origin{0, 0, 0};
    set->Select(automation::GcadSelectMode::Last, origin, origin, {});
    if (set->Count() > 0) id = set->Item(0)->ObjectID();
  } catch (const std::exception&) {
    id = 0;
  }
  deleteQuietly(set);
  return id;
}

// The ObjectName test comes before the cast, so only block references are cast. The block name is
// compared with its exact case.
bool ExplodeLastInsert(automation::IGcadDocument& doc, const std::string& blockName, automation::GcadPoint* insertion) {
  std::shared_ptr<automation::IGcadSelectionSet> set;
  bool done = false;
  try {
    set = selectLast(doc);
    if (set->Count() > 0) {
      auto entity = set->Item(0);
      if (entity->ObjectName() == "AcDbBlockReference") {
        auto ref = std::dynamic_pointer_cast<automation::IGcadBlockReference>(entity);
        if (ref && ref->Name() == blockName) {
          // The insertion point is read before Explode and Delete remove the reference. *insertion
          // is written only on success.
          const automation::GcadPoint at = ref->InsertionPoint();
          ref->Explode();
          ref->Delete();
          if (insertion != nullptr) *insertion = at;
          done = true;
        }
      }
    }
  } catch (const std::exception&) {
    done = false;
  }
  deleteQuietly(set);
  return done;
}

// Stops at the first match. Any exception, including one from deleting a block still referenced,
// ends the loop without a report.
void DeleteBlockDef(automation::IGcadDocument& doc, const std::string& blockName) {
  try {
    auto blocks = doc.Blocks();
    const std::string wanted = upper(blockName);
    const int count = blocks->Count();
    for (int i = 0; i < count; ++i) {
      auto block = blocks->Item(i);
      if (upper(block->Name()) == wanted) {
        block->Delete();
        return;
      }
    }
  } catch (const std::exception&) {
    // a block still referenced stays
  }
}

// Example: block "SHADO_4" with rotation "90" gives "-INSERT\rSHADO_4\rS\r1.0\rR\r90\r". Each \r
// answers one prompt, and the insertion point is left for the user to pick.
std::string InsertCommand(const std::string& blockName, const std::string& rotationText) {
  return "-INSERT\r" + blockName + "\rS\r1.0\rR\r" + rotationText + "\r";
}

void InsertNewBlock(const CadPlatform& platform, automation::IGcadApplication& app, automation::IGcadDocument& doc,
                    automation::IGcadBlock& block, const std::string& rotationText, bool keepAsBlock) {
  const std::string name = block.Name();
  const auto [before, after] = placeByUser(platform, app, doc, block, rotationText);
  if (after != before && !keepAsBlock) {
    // The definition is deleted only after its reference was exploded. A placement that added
    // nothing keeps both the definition and whatever was drawn last.
    if (ExplodeLastInsert(doc, name)) DeleteBlockDef(doc, name);
  }
}

bool InsertNewBlockById(const CadPlatform& platform, automation::IGcadApplication& app, automation::IGcadDocument& doc,
                        automation::IGcadBlock& block, const std::string& rotationText, bool keepAsBlock) {
  const std::string name = block.Name();
  const auto [before, after] = placeByUser(platform, app, doc, block, rotationText);
  // Only a reference that this placement made is touched: when the user
  // cancelled, the last entity is whatever was drawn before, possibly a
  // reference of the user's own.
  if (keepAsBlock || after == 0 || after == before) return true;
  // Only Regen, the id lookup, Explode and Delete can lead to false. An object that is not this
  // block's reference returns true with nothing touched.
  try {
    doc.Regen();
    auto object = doc.ObjectIdToObject(after);
    if (object->ObjectName() != "AcDbBlockReference") return true;
    auto ref = std::dynamic_pointer_cast<automation::IGcadBlockReference>(object);
    if (!ref || ref->Name() != name) return true;
    ref->Explode();
    ref->Delete();
  } catch (const std::exception&) {
    return false;
  }
  DeleteBlockDef(doc, name);
  return true;
}

std::string ExplodePurgeFailedMessage(const std::string& blockName) {
  return blockName + " の分解、パージに失敗しました．";
}

void InsertBlockAt(automation::IGcadDocument& doc, const automation::GcadPoint& insertion, automation::IGcadBlock& block, double rotation,
                   bool keepAsBlock) {
  // The reference is exploded and deleted before block.Delete(), so the definition is no longer
  // referenced by this insert when it is removed.
  auto ref = doc.ModelSpace()->InsertBlock(insertion, block.Name(), 1.0, 1.0, 1.0, rotation);
  if (keepAsBlock) return;
  ref->Explode();
  ref->Delete();
  block.Delete();
}

bool PlaceNewBlock(const CadPlatform& platform, automation::IGcadApplication& app, automation::IGcadDocument& doc, automation::IGcadBlock& block,
                   const std::string& rotationText, automation::GcadPoint* insertion) {
  const std::string name = block.Name();
  const auto [before, after] = placeByUser(platform, app, doc, block, rotationText);
  // The && short-circuits, so ExplodeLastInsert runs only when an entity was added. DeleteBlockDef
  // runs whether or not the block was placed.
  const bool placed = after != before && ExplodeLastInsert(doc, name, insertion);
  DeleteBlockDef(doc, name);
  return placed;
}

// If StartUndoMark throws, no object exists and no destructor will try to end the group.
UndoBracket::UndoBracket(automation::IGcadDocument& doc) : doc_(doc) { doc_.StartUndoMark(); }

// open_ is cleared before EndUndoMark, so a throwing EndUndoMark is not retried by the destructor.
// Unlike the destructor, End lets such an exception propagate.
void UndoBracket::End() {
  if (!open_) return;
  open_ = false;
  doc_.EndUndoMark();
  doc_.Regen();
}

// Each call has its own try, so a failing EndUndoMark still lets Regen run.
UndoBracket::~UndoBracket() {
  if (!open_) return;
  open_ = false;
  try {
    doc_.EndUndoMark();
  } catch (...) {
  }
  try {
    doc_.Regen();
  } catch (...) {
  }
}

}  // namespace shado::cad
