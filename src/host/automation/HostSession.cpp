/*
 * Holds the host's current document and turns interactive input into model-space entities. Picks
 * and selection specs are resolved against the document through handle or id lookups, layer
 * matches, window queries, or a nearest-entity search within an aperture, and results are
 * restricted to model space. ReplaceDocument swaps the document, clears all selection state and
 * sends a regen event to view listeners. Ask forwards prompts to the input provider while counting
 * pending asks. It also stamps new entities with the current layer, color and linetype, and tests
 * entities against type filters.
 */
#include "host/automation/HostSession.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "host/automation/Parse.h"
#include "host/core/EntityDefs.h"
#include "base/Angles.h"

namespace shado::host {

using automation::GcadError;
using automation::GcadPoint;

namespace {

// Each axis contributes zero inside the box's range, e.g. point (5,1) against x 0..2, y 0..4 gives
// dx 3, dy 0, distance 3; an empty box is infinitely far, so it is never picked.
double distToBox(double px, double py, const Box3& b) {
  if (b.empty()) return std::numeric_limits<double>::infinity();
  const double dx = std::max({b.min.x - px, 0.0, px - b.max.x});
  const double dy = std::max({b.min.y - py, 0.0, py - b.max.y});
  return std::hypot(dx, dy);
}

// Plan distance from a point to an entity (world coordinates): to its shape, else to its bounds.
double distanceTo(const Document& doc, const Entity& e, double px, double py) {
  Shape shape;
  if (entityShape(e, shape)) return shapeDistance(shape, px, py);
  return distToBox(px, py, doc.extents(e));
}

}  // namespace

// vars_ reads the document through doc_ on every call, so it still sees the right drawing after
// ReplaceDocument.
HostSession::HostSession(std::unique_ptr<Document> doc, std::vector<std::string> supportPath)
    : doc_(std::move(doc)),
      supportPath_(std::move(supportPath)),
      vars_([this]() -> Document& { return *doc_; }),
      commandLine_(std::make_unique<CommandLine>(*this)) {}

HostSession::~HostSession() = default;

void HostSession::ReplaceDocument(std::unique_ptr<Document> doc) {
  doc_ = std::move(doc);
  // The counter changes with each replacement, so a holder that recorded an earlier value can tell
  // that the drawing changed.
  ++generation_;
  // Selection state points into the old document, so it must be dropped before anything uses it
  // again.
  selectionSets.clear();
  previousSelection.clear();
  highlighted.clear();
  explodedAway.clear();
  Notify({ViewEvent::Kind::Regen});
}

InputAnswer HostSession::Ask(const InputRequest& request) {
  // Without an input provider every request is answered as a cancel.
  if (!input_) return InputAnswer::Of(InputAnswer::Kind::Cancel);
  ++asking_;
  // The guard decrements asking_ on every exit, including when input_->Ask throws, so the pending
  // count stays balanced.
  struct Done {
    int& n;
    ~Done() { --n; }
  } done{asking_};
  Notify({ViewEvent::Kind::Prompt});
  return input_->Ask(request);
}

std::vector<const Entity*> HostSession::ModelEntities() {
  std::vector<const Entity*> out;
  for (const Entity& e : doc_->modelSpace().entities()) {
    // Entities flagged paperSpace are skipped even though they sit in the model-space block.
    if (!e.paperSpace) out.push_back(&e);
  }
  return out;
}

GcadPoint HostSession::PointOn(const Document& doc, const Entity& e) {
  // Types with a pickPoint report it; others use the centre of their bounds, and empty bounds give
  // the origin.
  if (const auto at = entityDef(e.type()).pickPoint) {
    const Vec3 p = at(e);
    return {p.x, p.y, p.z};
  }
  const Box3 b = doc.extents(e);
  if (b.empty()) return {0, 0, 0};
  return {(b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2, (b.min.z + b.max.z) / 2};
}

const Entity* HostSession::ResolvePick(const InputAnswer& answer, GcadPoint* at) {
  if (answer.kind == InputAnswer::Kind::Selection) {
    auto found = ResolveSelection(answer.selection);
    // A selection answer counts as a pick only when it resolves to exactly one entity.
    if (found.size() != 1) return nullptr;
    if (at) *at = PointOn(*doc_, *found.front());
    return found.front();
  }
  if (answer.kind == InputAnswer::Kind::Pick && !answer.handle.empty()) {
    const Entity* e = doc_->findByHandle(std::string_view(answer.handle));
    // The handle must name an entity owned by model space and not flagged paperSpace.
    if (!e || e->paperSpace || doc_->ownerBlock(*e) != &doc_->modelSpace()) return nullptr;
    if (at) *at = PointOn(*doc_, *e);
    return e;
  }
  if (answer.kind != InputAnswer::Kind::Pick && answer.kind != InputAnswer::Kind::Point) return nullptr;
  // A zero or negative aperture falls back to 1 drawing unit.
  const double aperture = answer.aperture > 0 ? answer.aperture : 1.0;
  const Entity* best = nullptr;
  double bestDist = std::numeric_limits<double>::infinity();
  // The entity drawn last wins a tie, as it lies on top.
  for (const Entity* e : ModelEntities()) {
    const double d = distanceTo(*doc_, *e, answer.point[0], answer.point[1]);
    if (d <= aperture && d <= bestDist) {
      best = e;
      bestDist = d;
    }
  }
  // For a proximity pick the reported point is the clicked point, not a point on the entity.
  if (best && at) *at = answer.point;
  return best;
}

std::vector<const Entity*> HostSession::ResolveSelection(const SelectionSpec& spec) {
  using How = SelectionSpec::How;
  std::vector<const Entity*> out;
  switch (spec.how) {
    case How::All:
      return ModelEntities();
    case How::Layer:
      for (const Entity* e : ModelEntities()) {
        // Layer names are compared ignoring case.
        if (IEquals(e->layer, spec.layer)) out.push_back(e);
      }
      return out;
    case How::Window:
    case How::Crossing: {
      const Vec3 c1{spec.corner1[0], spec.corner1[1], spec.corner1[2]};
      const Vec3 c2{spec.corner2[0], spec.corner2[1], spec.corner2[2]};
      for (const Entity* e : doc_->selectWindow(doc_->modelSpace(), c1, c2, spec.how == How::Crossing)) {
        if (!e->paperSpace) out.push_back(e);
      }
      return out;
    }
    case How::Handles:
    case How::Objects: {
      std::vector<const Entity*> wanted;
      if (spec.how == How::Handles) {
        for (const auto& h : spec.handles) {
          // Unknown handles or ids are skipped without error.
          if (const Entity* e = doc_->findByHandle(std::string_view(h))) wanted.push_back(e);
        }
      } else {
        for (auto id : spec.objectIds) {
          if (const Entity* e = doc_->findById(id)) wanted.push_back(e);
        }
      }
      // Only model-space entities, each once, in drawing order.
      for (const Entity* e : ModelEntities()) {
        if (std::find(wanted.begin(), wanted.end(), e) != wanted.end()) out.push_back(e);
      }
      return out;
    }
  }
  return out;
}

void HostSession::ApplyCurrentProperties(Entity& e) {
  // These variables must hold strings, since std::get throws otherwise.
  e.layer = std::get<std::string>(vars_.Get("CLAYER"));
  const std::string color = std::get<std::string>(vars_.Get("CECOLOR"));
  if (color == "BYLAYER") e.color = kColorByLayer;
  else if (color == "BYBLOCK") e.color = kColorByBlock;
  else e.color = ParseInt(color).value_or(kColorByLayer);
  const std::string lt = std::get<std::string>(vars_.Get("CELTYPE"));
  // An empty linetype stands for by-layer; the comparison ignores case, unlike the color keywords.
  e.linetype = IEquals(lt, "BYLAYER") ? std::string() : lt;
  // A current layer that no longer exists in the document falls back to layer "0".
  if (doc_->findLayer(e.layer) == nullptr) e.layer = "0";
}

bool HostSession::PassesFilter(const Entity& e, const automation::GcadFilter& filter) {
  for (const auto& item : filter) {
    // Only group code 0, matched against the entity's DXF name, is supported; any other code
    // throws.
    if (item.code != 0) {
      throw GcadError("選択フィルタのグループコード " + std::to_string(item.code) + " には対応していません");
    }
    bool any = false;
    // The value is a comma-separated list of trimmed wildcard patterns, e.g. "LINE, CIRCLE" lets a
    // CIRCLE through; every item must match, so an empty filter passes all.
    std::stringstream list(item.value);
    std::string name;
    while (std::getline(list, name, ',')) {
      while (!name.empty() && name.front() == ' ') name.erase(0, 1);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      if (!name.empty() && WildMatch(name, e.dxfName())) any = true;
    }
    if (!any) return false;
  }
  return true;
}

void HostSession::Notify(const ViewEvent& event) {
  // Iterating a copy lets a listener add or remove listeners during notification.
  auto copy = viewListeners_;
  for (auto& [id, fn] : copy) fn(event);
}

int HostSession::AddViewListener(std::function<void(const ViewEvent&)> listener) {
  // Ids come from a counter that only increases here, so removing one id cannot drop a listener
  // added later.
  const int id = nextListener_++;
  viewListeners_.emplace_back(id, std::move(listener));
  return id;
}

void HostSession::RemoveViewListener(int id) {
  std::erase_if(viewListeners_, [id](const auto& p) { return p.first == id; });
}

}  // namespace shado::host
