// A spatial index of the model space of a drawing: the plan box of every top-level entity in a
// uniform grid, so that a view draws, picks and snaps among the entities near what it shows
// instead of all of them. The owner forwards the document's changes (changed()); they are
// applied on the next query, an edit or an undo of a few entities touching only those.
#pragma once

#include <QRectF>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/core/Document.h"

namespace shado::host {

class EntityIndex {
 public:
  explicit EntityIndex(const Document& doc);

  struct Hit {
    const Entity* entity;
    QRectF box;  // plan box (x/y ranges, as Renderer::extents)
    uint64_t id = 0;  // the entity's object id and type (a frame reads them without the entity)
    EntityType type = EntityType::Raw;
  };
  // The top-level model-space entities whose box meets the world rectangle (x/y ranges), in
  // drawing order.
  std::vector<Hit> query(const QRectF& world) const;

  // A change of the document (Document::addListener).
  void changed(const Change& change);

  std::size_t size() const;
  // Entities added, removed or changed since the last query (tests).
  std::size_t pending() const { return dirty_.size(); }

 private:
  struct Slot {
    uint64_t id = 0;
    const Entity* entity = nullptr;
    EntityType type = EntityType::Raw;
    QRectF box;
    uint64_t order = 0;
    int c0 = 0, r0 = 0, c1 = -1, r1 = -1;  // grid cells it is listed in; c1 < c0: the large list
    bool live = false;
  };

  void rebuild() const;
  void update() const;
  void place(uint32_t slot) const;
  void unplace(uint32_t slot) const;
  bool indexable(const Entity& e) const;
  std::optional<QRectF> boxOf(const Entity& e) const;
  int column(double x) const;
  int row(double y) const;

  const Document& doc_;
  mutable bool stale_ = true;
  mutable std::unordered_set<uint64_t> dirty_;
  mutable std::vector<Slot> slots_;
  mutable std::vector<uint32_t> free_;
  mutable std::unordered_map<uint64_t, uint32_t> byId_;
  mutable std::vector<std::vector<uint32_t>> cells_;
  mutable std::vector<uint32_t> large_;
  mutable int cols_ = 1, rows_ = 1;
  mutable double x0_ = 0, y0_ = 0, cw_ = 1, ch_ = 1;
  mutable uint64_t nextOrder_ = 0;
  mutable uint64_t maxId_ = 0;  // new entities come after it (and after every entity held)
  mutable std::vector<uint32_t> stamp_;
  mutable uint32_t generation_ = 0;
  // The live slots in drawing order, for a query over most of the grid, which walks them rather
  // than sorting what the cells hold; brought up to date by such a query after edits (the slots
  // placed since are in reordered_).
  mutable std::vector<uint32_t> ordered_;
  mutable std::vector<uint32_t> reordered_;
  mutable bool orderedStale_ = false;
  void reorder() const;
};

}  // namespace shado::host
