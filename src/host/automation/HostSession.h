// The state one drawing host shares among its automation objects, its
// command line and its prompts. Internal to the host; front ends use Host.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "automation/Automation.h"
#include "host/automation/CommandLine.h"
#include "host/automation/InputSource.h"
#include "host/automation/SystemVariables.h"
#include "host/core/Document.h"

namespace shado::host {

// What views of the host are told besides the document's own changes.
struct ViewEvent {
  enum class Kind { Regen, Highlight, Update, Prompt, Zoom };
  Kind kind = Kind::Regen;
  std::uint64_t objectId = 0;  // Highlight, Update
  bool on = false;             // Highlight
  // Zoom: what the view shows next; Window takes the rectangle of the corners, Pan moves the
  // drawing by corner2 - corner1.
  enum class ZoomTo { Extents, Window, Previous, Pan };
  ZoomTo zoom = ZoomTo::Extents;
  automation::GcadPoint corner1{0, 0, 0}, corner2{0, 0, 0};
};

struct SelectionSetData {
  std::string name;
  std::vector<std::uint64_t> ids;
  bool deleted = false;
};

class HostSession {
 public:
  HostSession(std::unique_ptr<Document> doc, std::vector<std::string> supportPath);
  ~HostSession();
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  // ---- the drawing (replaced as a whole by opening another one)
  Document& doc() { return *doc_; }
  std::uint64_t generation() const { return generation_; }
  void ReplaceDocument(std::unique_ptr<Document> doc);

  SystemVariables& vars() { return vars_; }
  CommandLine& commandLine() { return *commandLine_; }
  const std::vector<std::string>& supportPath() const { return supportPath_; }
  void SetSupportPath(std::vector<std::string> path) { supportPath_ = std::move(path); }

  // ---- input
  void SetInput(std::shared_ptr<InputSource> input) { input_ = std::move(input); }
  InputSource& input() { return *input_; }
  // Asks the input source; while it waits, IsAsking() is true.
  InputAnswer Ask(const InputRequest& request);
  bool IsAsking() const { return asking_ > 0; }

  // The entity an answer picks (a Pick, a Point used as a pick, or a
  // one-entity selection): null when it hits nothing. `at` receives the
  // point picked (an entity's own point for a pick by handle).
  const Entity* ResolvePick(const InputAnswer& answer, automation::GcadPoint* at = nullptr);
  // Model-space entities a selection names, in drawing order.
  std::vector<const Entity*> ResolveSelection(const SelectionSpec& spec);
  // A point on the entity (where a pick by handle is taken to be).
  static automation::GcadPoint PointOn(const Document& doc, const Entity& e);

  // ---- entity helpers
  // Model-space entities of the drawing (paper space excluded), in order.
  std::vector<const Entity*> ModelEntities();
  // Layer, color and linetype of a new entity from CLAYER, CECOLOR, CELTYPE.
  void ApplyCurrentProperties(Entity& e);
  // Throws automation::GcadError when no such filter can be applied; true when the
  // entity passes it.
  static bool PassesFilter(const Entity& e, const automation::GcadFilter& filter);

  // ---- selection sets of the automation interface, previous selection
  std::vector<std::shared_ptr<SelectionSetData>> selectionSets;
  std::vector<std::uint64_t> previousSelection;

  // The host's main window in the window registry, and what wakes the host
  // to run queued command-line input (set by Host).
  automation::WindowHandle mainWindow = 0;
  std::function<void()> wake;
  // The colour index of a layer the automation adds (0 or unset: 7).
  std::function<int(const std::string& name)> newLayerColor;

  // ---- display state
  std::set<std::uint64_t> highlighted;
  // References removed from the drawing by their explosion: deleting them
  // afterwards succeeds (the automation explode leaves deleting to callers).
  std::set<std::uint64_t> explodedAway;
  void Notify(const ViewEvent& event);
  int AddViewListener(std::function<void(const ViewEvent&)> listener);
  void RemoveViewListener(int id);

 private:
  std::unique_ptr<Document> doc_;
  std::uint64_t generation_ = 1;
  std::vector<std::string> supportPath_;
  SystemVariables vars_;
  std::shared_ptr<InputSource> input_;
  std::unique_ptr<CommandLine> commandLine_;
  int asking_ = 0;
  std::vector<std::pair<int, std::function<void(const ViewEvent&)>>> viewListeners_;
  int nextListener_ = 1;
};

}  // namespace shado::host
