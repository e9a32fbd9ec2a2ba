// Writing entities into the drawing: output layers, the dashed linetype,
// numbered blocks and their placement, the scratch selection set and the
// undo bracket. Everything goes through the automation interfaces passed in;
// nothing is cached between calls.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "automation/Automation.h"
#include "cad/Platform.h"

namespace shado::cad {

inline constexpr const char* kTempSelSetName = "ssTemp";
inline constexpr const char* kDashedLinetype = "HIDDEN2";
inline constexpr const char* kLinetypeFile = "gcadiso.lin";
inline constexpr const char* kShadowBlockPrefix = "SHADO_";
inline constexpr const char* kSkyBlockPrefix = "TENKU_";

// Makes sure the linetype `name` (upper case) is loaded, loading it from
// `fileName` when no linetype of that name (ignoring case) exists. True when
// it is present afterwards; a missing file or linetype throws GcadError.
bool LoadLinetype(automation::IGcadApplication& app, const std::string& name, const std::string& fileName);

// Makes sure the layer exists (an existing layer is left unchanged). Always
// true.
bool AddLayer(automation::IGcadApplication& app, const std::string& name);

// A new block with base point 0,0,0 named `prefix` (in its own case) followed
// by one more than the largest number any block named prefix + number
// carries (prefix compared ignoring case; a suffix that is no integer counts
// as 0).
std::shared_ptr<automation::IGcadBlock> AddNumberedBlock(automation::IGcadDocument& doc, const std::string& prefix);

// The selection set `name`, emptied (added when missing).
std::shared_ptr<automation::IGcadSelectionSet> GetSelSet(automation::IGcadDocument& doc, const std::string& name);

// The selection set "ssTemp", emptied (added when missing).
std::shared_ptr<automation::IGcadSelectionSet> GetTempSelSet(automation::IGcadDocument& doc);

// Deletes a scratch selection set when it goes out of scope, an error
// included; a failure to delete it is not reported.
class TSelectionSetDeleter {
 public:
  explicit TSelectionSetDeleter(std::shared_ptr<automation::IGcadSelectionSet> set) : set_(std::move(set)) {}
  ~TSelectionSetDeleter() {
    if (!set_) return;
    try {
      set_->Delete();
    } catch (const std::exception&) {
    }
  }
  TSelectionSetDeleter(const TSelectionSetDeleter&) = delete;
  TSelectionSetDeleter& operator=(const TSelectionSetDeleter&) = delete;

 private:
  std::shared_ptr<automation::IGcadSelectionSet> set_;
};

// Object id of the entity added to the drawing last; 0 when there is none or
// anything fails. Never throws; the scratch set is deleted.
automation::GcadObjectId GetLastEntityId(automation::IGcadDocument& doc);

// When the entity added last is a reference to the block `blockName`
// (compared exactly): explodes it, deletes the reference, stores its
// insertion point in *insertion (when given) and returns true. Otherwise, or
// on any failure, false. Never throws; the scratch set is deleted.
bool ExplodeLastInsert(automation::IGcadDocument& doc, const std::string& blockName,
                       automation::GcadPoint* insertion = nullptr);

// Deletes the first block whose name equals `blockName` ignoring case. Never
// throws (a block still referenced stays).
void DeleteBlockDef(automation::IGcadDocument& doc, const std::string& blockName);

// The command string that lets the user place `blockName` with scale 1 and
// the rotation text (degrees) given.
std::string InsertCommand(const std::string& blockName, const std::string& rotationText);

// Lets the user place `block` in the CAD: minimizes the tool's window, sends
// the insert command, waits (letting the host run) until the CAD is idle,
// restores the window. Unless `keepAsBlock`, a reference that was placed is
// exploded and the block definition deleted. A cancelled placement leaves the
// definition unreferenced.
void InsertNewBlock(const CadPlatform& platform, automation::IGcadApplication& app, automation::IGcadDocument& doc,
                    automation::IGcadBlock& block, const std::string& rotationText, bool keepAsBlock);

// The wall drawing's form: after the placement the drawing is regenerated and
// the placed reference is taken by its object id. Returns false when
// exploding or purging it failed (the caller shows
// ExplodePurgeFailedMessage); true otherwise.
bool InsertNewBlockById(const CadPlatform& platform, automation::IGcadApplication& app, automation::IGcadDocument& doc,
                        automation::IGcadBlock& block, const std::string& rotationText, bool keepAsBlock);
// block name + " の分解、パージに失敗しました．"
std::string ExplodePurgeFailedMessage(const std::string& blockName);

// Places `block` in model space at `insertion`, scale 1, rotated by
// `rotation` radians; unless `keepAsBlock`, explodes the reference and
// deletes the reference and the block definition. Failures throw.
void InsertBlockAt(automation::IGcadDocument& doc, const automation::GcadPoint& insertion, automation::IGcadBlock& block,
                   double rotation, bool keepAsBlock);

// The sky maps and their tables: lets the user place `block` as
// InsertNewBlock does, then explodes the placed reference and deletes the
// block definition. True when it was placed (its insertion point in
// *insertion when given). A cancelled placement deletes the definition too,
// so no unreferenced block stays behind.
bool PlaceNewBlock(const CadPlatform& platform, automation::IGcadApplication& app, automation::IGcadDocument& doc, automation::IGcadBlock& block,
                   const std::string& rotationText, automation::GcadPoint* insertion = nullptr);

// The undo bracket of a drawing command: begins an undo group on
// construction; End() ends it and regenerates the drawing. When the command
// ends by an error before End(), the destructor still ends the group (and
// regenerates), so the user's undo history is never left with an open group.
class UndoBracket {
 public:
  explicit UndoBracket(automation::IGcadDocument& doc);
  ~UndoBracket();
  UndoBracket(const UndoBracket&) = delete;
  UndoBracket& operator=(const UndoBracket&) = delete;
  void End();

 private:
  automation::IGcadDocument& doc_;
  bool open_ = true;
};

}  // namespace shado::cad
