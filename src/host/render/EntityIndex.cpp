#include "host/render/EntityIndex.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace shado::host {

namespace {

// An entity listed in more cells than this goes to the list every query looks through.
constexpr long kLargeCells = 256;
constexpr int kMaxGrid = 1024;

}  // namespace

EntityIndex::EntityIndex(const Document& doc) : doc_(doc) {}

bool EntityIndex::indexable(const Entity& e) const {
  return !e.paperSpace && doc_.ownerBlock(e) == &doc_.modelSpace();
}

std::optional<QRectF> EntityIndex::boxOf(const Entity& e) const {
  const Box3 b = doc_.extents(e);
  if (b.empty() || !std::isfinite(b.min.x) || !std::isfinite(b.min.y) || !std::isfinite(b.max.x) ||
      !std::isfinite(b.max.y))
    return std::nullopt;  // draws nothing
  QRectF r(QPointF(b.min.x, b.min.y), QPointF(b.max.x, b.max.y));
  const EntityType t = e.type();
  if (t == EntityType::Text || t == EntityType::MText || t == EntityType::Attrib || t == EntityType::Insert ||
      t == EntityType::Raw) {
    // The document measures texts by an estimate of the font: leave room for wider glyphs.
    const double pad = 0.5 * std::max(r.width(), r.height());
    r.adjust(-pad, -pad, pad, pad);
  }
  return r;
}

int EntityIndex::column(double x) const {
  const double c = std::floor((x - x0_) / cw_);
  return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(cols_ - 1)));
}
int EntityIndex::row(double y) const {
  const double r = std::floor((y - y0_) / ch_);
  return static_cast<int>(std::clamp(r, 0.0, static_cast<double>(rows_ - 1)));
}

void EntityIndex::place(uint32_t s) const {
  Slot& slot = slots_[s];
  const QRectF& b = slot.box;
  slot.c0 = column(b.left());
  slot.c1 = column(b.right());
  slot.r0 = row(b.top());
  slot.r1 = row(b.bottom());
  const long cells = static_cast<long>(slot.c1 - slot.c0 + 1) * (slot.r1 - slot.r0 + 1);
  if (cells > kLargeCells) {
    slot.c1 = slot.c0 - 1;
    large_.push_back(s);
    return;
  }
  for (int r = slot.r0; r <= slot.r1; ++r)
    for (int c = slot.c0; c <= slot.c1; ++c) cells_[static_cast<size_t>(r) * cols_ + c].push_back(s);
}

void EntityIndex::unplace(uint32_t s) const {
  Slot& slot = slots_[s];
  auto drop = [s](std::vector<uint32_t>& v) {
    auto it = std::find(v.begin(), v.end(), s);
    if (it != v.end()) {
      *it = v.back();
      v.pop_back();
    }
  };
  if (slot.c1 < slot.c0) {
    drop(large_);
  } else {
    for (int r = slot.r0; r <= slot.r1; ++r)
      for (int c = slot.c0; c <= slot.c1; ++c) drop(cells_[static_cast<size_t>(r) * cols_ + c]);
  }
}

void EntityIndex::rebuild() const {
  slots_.clear();
  free_.clear();
  byId_.clear();
  large_.clear();
  dirty_.clear();
  nextOrder_ = 0;
  maxId_ = 0;
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const Entity& e : doc_.modelSpace().entities()) {
    if (e.paperSpace) continue;
    Slot slot;
    slot.id = e.objectId();
    slot.entity = &e;
    slot.type = e.type();
    const std::optional<QRectF> box = boxOf(e);
    slot.box = box.value_or(QRectF());
    slot.order = nextOrder_++;
    slot.live = box.has_value();
    if (slot.live) {
      x0 = std::min(x0, slot.box.left());
      y0 = std::min(y0, slot.box.top());
      x1 = std::max(x1, slot.box.right());
      y1 = std::max(y1, slot.box.bottom());
    }
    maxId_ = std::max(maxId_, slot.id);
    byId_[slot.id] = static_cast<uint32_t>(slots_.size());
    slots_.push_back(slot);
  }
  // About four entities per cell over the drawing's extent.
  const double n = static_cast<double>(slots_.size());
  if (x0 > x1) x0 = y0 = 0, x1 = y1 = 1;
  const double w = std::max(x1 - x0, 1e-9), h = std::max(y1 - y0, 1e-9);
  const double cell = std::sqrt(w * h / std::max(1.0, n / 4));
  cols_ = std::clamp(static_cast<int>(std::ceil(w / cell)), 1, kMaxGrid);
  rows_ = std::clamp(static_cast<int>(std::ceil(h / cell)), 1, kMaxGrid);
  x0_ = x0;
  y0_ = y0;
  cw_ = w / cols_;
  ch_ = h / rows_;
  cells_.assign(static_cast<size_t>(cols_) * rows_, {});
  for (uint32_t s = 0; s < slots_.size(); ++s) {
    if (slots_[s].live)
      place(s);
    else
      free_.push_back(s), byId_.erase(slots_[s].id);
  }
  stamp_.assign(slots_.size(), 0);
  generation_ = 0;
  ordered_.clear();
  for (uint32_t s = 0; s < slots_.size(); ++s)
    if (slots_[s].live) ordered_.push_back(s);
  reordered_.clear();
  orderedStale_ = false;
  stale_ = false;
}

void EntityIndex::reorder() const {
  if (!orderedStale_) return;
  // Slots placed again (moved, put back, reused by another entity) leave their old position; the
  // freed ones go; the placed ones are merged in by their order.
  if (++generation_ == 0) {
    std::fill(stamp_.begin(), stamp_.end(), 0);
    generation_ = 1;
  }
  for (uint32_t s : reordered_) stamp_[s] = generation_;
  std::erase_if(ordered_, [&](uint32_t s) { return stamp_[s] == generation_ || !slots_[s].live; });
  std::erase_if(reordered_, [&](uint32_t s) { return !slots_[s].live; });
  auto byOrder = [&](uint32_t a, uint32_t b) { return slots_[a].order < slots_[b].order; };
  std::sort(reordered_.begin(), reordered_.end(), byOrder);
  reordered_.erase(std::unique(reordered_.begin(), reordered_.end()), reordered_.end());
  const size_t mid = ordered_.size();
  ordered_.insert(ordered_.end(), reordered_.begin(), reordered_.end());
  std::inplace_merge(ordered_.begin(), ordered_.begin() + static_cast<std::ptrdiff_t>(mid), ordered_.end(), byOrder);
  reordered_.clear();
  orderedStale_ = false;
}

void EntityIndex::update() const {
  if (stale_) {
    rebuild();
    return;
  }
  // An entity of a block (INSERTs show it: their boxes change), one put back by an undo (it goes
  // back to its place in the drawing order, not to the end), one gone that the index never held:
  // the index is built anew.
  for (uint64_t id : dirty_) {
    const Entity* e = doc_.findById(id);
    const bool held = byId_.count(id) != 0;
    if ((e && !e->paperSpace && doc_.ownerBlock(*e) != &doc_.modelSpace()) || (e && !held && id <= maxId_) ||
        (!e && !held)) {
      rebuild();
      return;
    }
  }
  for (uint64_t id : dirty_) {
    auto it = byId_.find(id);
    uint64_t order = nextOrder_;
    if (it != byId_.end()) {
      const uint32_t s = it->second;
      unplace(s);
      order = slots_[s].order;
      slots_[s].live = false;
      slots_[s].entity = nullptr;
      free_.push_back(s);
      byId_.erase(it);
    }
    const Entity* e = doc_.findById(id);
    if (!e || !indexable(*e)) continue;
    // Is it still (or now) one of the model space's own entities?
    Slot slot;
    slot.id = id;
    slot.entity = e;
    slot.type = e->type();
    const std::optional<QRectF> box = boxOf(*e);
    if (!box) continue;
    slot.box = *box;
    slot.order = order == nextOrder_ ? nextOrder_++ : order;
    slot.live = true;
    uint32_t s;
    if (!free_.empty()) {
      s = free_.back();
      free_.pop_back();
      slots_[s] = slot;
    } else {
      s = static_cast<uint32_t>(slots_.size());
      slots_.push_back(slot);
      stamp_.push_back(0);
    }
    byId_[id] = s;
    maxId_ = std::max(maxId_, id);
    place(s);
    reordered_.push_back(s);
  }
  orderedStale_ = true;
  dirty_.clear();
}

void EntityIndex::changed(const Change& c) {
  switch (c.kind) {
    case Change::Kind::EntityAdded:
    case Change::Kind::EntityRemoved:
    case Change::Kind::EntityModified:
      if (!stale_) dirty_.insert(c.objectId);
      // Many changes at once (a drawing command's hundreds of entities, an undo of them): a
      // new grid fitted to the drawing costs less than keeping the old one.
      if (dirty_.size() > slots_.size() / 2 + 64) stale_ = true, dirty_.clear();
      break;
    case Change::Kind::BlockAdded:
    case Change::Kind::BlockRemoved:
    case Change::Kind::BlockModified:
    case Change::Kind::HeaderChanged:
      // The boxes of INSERTs follow their blocks; a new header may move everything.
      stale_ = true;
      dirty_.clear();
      break;
    default:
      break;  // layers, linetypes, styles: what is drawn, not where
  }
}

std::size_t EntityIndex::size() const {
  update();
  return byId_.size();
}

std::vector<EntityIndex::Hit> EntityIndex::query(const QRectF& world) const {
  update();
  std::vector<Hit> out;
  const double qx0 = world.left(), qx1 = world.right(), qy0 = world.top(), qy1 = world.bottom();
  if (!(qx0 <= qx1) || !(qy0 <= qy1)) return out;
  if (++generation_ == 0) {
    std::fill(stamp_.begin(), stamp_.end(), 0);
    generation_ = 1;
  }
  const int c0 = column(qx0), c1 = column(qx1), r0 = row(qy0), r1 = row(qy1);
  auto hit = [&](uint32_t s) {
    const Slot& slot = slots_[s];
    return Hit{slot.entity, slot.box, slot.id, slot.type};
  };
  if (2L * (c1 - c0 + 1) * (r1 - r0 + 1) >= static_cast<long>(cols_) * rows_) {
    // Most of the drawing: every entity's box tested in drawing order.
    reorder();
    out.reserve(ordered_.size());
    for (uint32_t s : ordered_) {
      const QRectF& b = slots_[s].box;
      if (b.right() < qx0 || b.left() > qx1 || b.bottom() < qy0 || b.top() > qy1) continue;
      out.push_back(hit(s));
    }
    return out;
  }
  std::vector<uint32_t> found;
  auto consider = [&](uint32_t s) {
    if (stamp_[s] == generation_) return;
    stamp_[s] = generation_;
    const Slot& slot = slots_[s];
    if (!slot.live) return;
    const QRectF& b = slot.box;
    if (b.right() < qx0 || b.left() > qx1 || b.bottom() < qy0 || b.top() > qy1) return;
    found.push_back(s);
  };
  for (uint32_t s : large_) consider(s);
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c)
      for (uint32_t s : cells_[static_cast<size_t>(r) * cols_ + c]) consider(s);
  std::sort(found.begin(), found.end(), [&](uint32_t a, uint32_t b) { return slots_[a].order < slots_[b].order; });
  out.reserve(found.size());
  for (uint32_t s : found) out.push_back(hit(s));
  return out;
}

}  // namespace shado::host
