// Spatial indexes of the outline routines: a uniform grid of cells with the
// segments (or points) listed per cell, an index of segment ends by position
// for the end-point comparisons within kPointTol, a hash index of keys, seen
// marks, and a sort by key.
#pragma once

#include "geometry/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace shado::outline_detail {

// A uniform grid over a box; cells are numbered row by row.
class TCellGrid {
 public:
  // Sized for about `items` entries per `scale`^2 cells over the box.
  void Setup(double x0, double y0, double x1, double y1, std::size_t items, double scale = 1) {
    x0_ = x0;
    y0_ = y0;
    const double w = std::max(x1 - x0, 1e-3), h = std::max(y1 - y0, 1e-3);
    double size = std::sqrt(w * h / static_cast<double>(std::max<std::size_t>(items, 1))) * scale;
    size = std::max({size, w / 2048, h / 2048, 1e-3});
    size_ = size;
    inv_ = 1 / size;
    nx_ = static_cast<int>(w * inv_) + 1;
    ny_ = static_cast<int>(h * inv_) + 1;
  }

  std::size_t Count() const { return static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_); }
  int Cols() const { return nx_; }
  int Col(double x) const { return Clamp((x - x0_) * inv_, nx_); }
  int Row(double y) const { return Clamp((y - y0_) * inv_, ny_); }
  int Cell(double x, double y) const { return Row(y) * nx_ + Col(x); }

  // Calls f(cell) for every cell holding a point within about m of the
  // segment a-b (a superset: the segment's slab per column, widened by m).
  template <class F>
  void ForCells(double ax, double ay, double bx, double by, double m, F&& f) const {
    const double minx = std::min(ax, bx), maxx = std::max(ax, bx);
    const double miny = std::min(ay, by), maxy = std::max(ay, by);
    const int c0 = Col(minx - m), c1 = Col(maxx + m);
    const double dx = bx - ax, dy = by - ay;
    const bool steep = std::fabs(dx) <= 1e-9 * std::fabs(dy) || dx == 0;
    const double slope = steep ? 0 : dy / dx;
    for (int c = c0; c <= c1; ++c) {
      double ylo = miny, yhi = maxy;
      if (!steep && c0 != c1) {
        const double lo = std::max(x0_ + c * size_ - m, minx);
        const double hi = std::min(x0_ + (c + 1) * size_ + m, maxx);
        const double ya = ay + (lo - ax) * slope, yb = ay + (hi - ax) * slope;
        ylo = std::clamp(std::min(ya, yb), miny, maxy);
        yhi = std::clamp(std::max(ya, yb), miny, maxy);
      }
      const int r0 = Row(ylo - m), r1 = Row(yhi + m);
      for (int r = r0; r <= r1; ++r) f(r * nx_ + c);
    }
  }

  // Calls f(cell) for every cell meeting the box.
  template <class F>
  void ForBox(double x0, double y0, double x1, double y1, F&& f) const {
    const int c0 = Col(x0), c1 = Col(x1), r0 = Row(y0), r1 = Row(y1);
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) f(r * nx_ + c);
  }

 private:
  static int Clamp(double v, int n) {
    if (!(v > 0)) return 0;
    if (v >= n - 1) return n - 1;
    return static_cast<int>(v);
  }
  double x0_ = 0, y0_ = 0, size_ = 1, inv_ = 1;
  int nx_ = 1, ny_ = 1;
};

// Item numbers listed per cell, in ascending order within each cell.
struct TCellLists {
  std::vector<std::uint32_t> start;
  std::vector<std::uint32_t> items;

  // visit(i, emit) calls emit(cell) for each cell of item i.
  template <class Visit>
  void Build(std::size_t cells, std::size_t n, Visit&& visit) {
    start.assign(cells + 1, 0);
    for (std::size_t i = 0; i < n; ++i) visit(i, [&](int c) { ++start[static_cast<std::size_t>(c) + 1]; });
    for (std::size_t c = 0; c < cells; ++c) start[c + 1] += start[c];
    items.resize(start[cells]);
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < n; ++i)
      visit(i, [&](int c) { items[fill[static_cast<std::size_t>(c)]++] = static_cast<std::uint32_t>(i); });
  }

  template <class F>
  void ForItems(int cell, F&& f) const {
    const std::size_t c = static_cast<std::size_t>(cell);
    for (std::uint32_t k = start[c]; k < start[c + 1]; ++k) f(items[k]);
  }
};

// Bounding box of the ends of a segment list (false when empty).
inline bool Extents(const TLineList& list, double& x0, double& y0, double& x1, double& y1) {
  if (list.empty()) return false;
  x0 = y0 = 1e300;
  x1 = y1 = -1e300;
  for (const TLineEnt& e : list)
    for (const TAcadPoint* p : {&e.st, &e.ed}) {
      const double x = static_cast<double>(p->x), y = static_cast<double>(p->y);
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  return true;
}

// The ends of a segment list by position. Entry 2i is the start of segment i,
// 2i+1 its end. Near(p) reports every entry that may lie within kPointTol of p
// (a superset; callers compare the points themselves), each cell's entries in
// ascending order. Cells of 0.01 are hashed into buckets listed in one array.
class TPointIndex {
 public:
  explicit TPointIndex(const TLineList& list) {
    const std::size_t n = 2 * list.size();
    std::size_t buckets = 16;
    while (buckets < 2 * n) buckets <<= 1;
    mask_ = buckets - 1;
    std::vector<std::uint32_t> of(n);
    for (std::size_t k = 0; k < n; ++k) {
      const TAcadPoint& p = (k & 1) ? list[k >> 1].ed : list[k >> 1].st;
      of[k] = Bucket(Q(static_cast<double>(p.x)), Q(static_cast<double>(p.y)));
    }
    start_.assign(buckets + 1, 0);
    for (std::size_t k = 0; k < n; ++k) ++start_[of[k] + 1];
    for (std::size_t b = 0; b < buckets; ++b) start_[b + 1] += start_[b];
    entries_.resize(n);
    std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
    for (std::size_t k = 0; k < n; ++k) entries_[fill[of[k]]++] = static_cast<std::uint32_t>(k);
  }

  template <class F>
  void Near(const TAcadPoint& p, F&& f) const {
    const double x = static_cast<double>(p.x), y = static_cast<double>(p.y);
    const std::int64_t xa = Q(x - kReach), xb = Q(x + kReach);
    const std::int64_t ya = Q(y - kReach), yb = Q(y + kReach);
    std::uint32_t done[4];
    int nd = 0;
    for (std::int64_t ix = xa; ix <= xb; ++ix)
      for (std::int64_t iy = ya; iy <= yb; ++iy) {
        const std::uint32_t b = Bucket(ix, iy);
        if (std::find(done, done + nd, b) != done + nd) continue;
        done[nd++] = b;
        for (std::uint32_t k = start_[b]; k < start_[b + 1]; ++k) f(entries_[k]);
      }
  }

 private:
  static constexpr double kCell = 0.01;
  static constexpr double kReach = 2e-5;
  static std::int64_t Q(double v) {
    const double q = std::floor(v / kCell);
    return static_cast<std::int64_t>(std::clamp(q, -4.0e18, 4.0e18));
  }
  std::uint32_t Bucket(std::int64_t ix, std::int64_t iy) const {
    std::uint64_t h = static_cast<std::uint64_t>(ix) * 0x9E3779B97F4A7C15ull ^
                      (static_cast<std::uint64_t>(iy) + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    return static_cast<std::uint32_t>(h & mask_);
  }
  std::vector<std::uint32_t> start_;
  std::vector<std::uint32_t> entries_;
  std::size_t mask_ = 0;
};

// No item.
inline constexpr std::uint32_t kNone = 0xffffffffu;

// An item with its key, for SortByKey.
struct TKeyedItem {
  double key;
  std::uint32_t item;
};

// Sorts by key (NaN aside), equal keys in their former order: a radix sort
// of the keys' bits, eleven at a time, skipping the digits all keys share.
inline void SortByKey(std::vector<TKeyedItem>& list, std::vector<TKeyedItem>& scratch) {
  const std::size_t m = list.size();
  if (m < 2) return;
  auto bits = [](double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return (b >> 63) ? ~b : (b | 0x8000000000000000ull);  // ordered as the values
  };
  std::vector<std::uint64_t> code(m), codeScratch(m);
  for (std::size_t i = 0; i < m; ++i) code[i] = bits(list[i].key + 0.0);  // -0 as +0
  scratch.resize(m);
  constexpr int kDigit = 11;
  constexpr std::uint64_t kMask = (1u << kDigit) - 1;
  std::vector<std::uint32_t> count(kMask + 2);
  for (int shift = 0; shift < 64; shift += kDigit) {
    std::fill(count.begin(), count.end(), 0);
    const std::uint64_t first = (code[0] >> shift) & kMask;
    bool same = true;
    for (std::size_t i = 0; i < m; ++i) {
      const std::uint64_t d = (code[i] >> shift) & kMask;
      ++count[d + 1];
      same = same && d == first;
    }
    if (same) continue;
    for (std::size_t d = 0; d <= kMask; ++d) count[d + 1] += count[d];
    for (std::size_t i = 0; i < m; ++i) {
      const std::uint32_t at = count[(code[i] >> shift) & kMask]++;
      scratch[at] = list[i];
      codeScratch[at] = code[i];
    }
    list.swap(scratch);
    code.swap(codeScratch);
  }
}

// A hash index from 64-bit keys to numbers, open addressing in one array.
// Callers check what a number leads to; keys may collide.
class TKeyIndex {
 public:
  explicit TKeyIndex(std::size_t items) {
    std::size_t size = 16;
    while (size < 2 * items) size <<= 1;
    slots_.assign(size, TSlot{0, kNone});
    mask_ = size - 1;
  }
  std::uint32_t Find(std::uint64_t key) const {
    key = key ? key : 1;
    for (std::size_t at = Home(key);; at = (at + 1) & mask_) {
      if (slots_[at].key == key) return slots_[at].value;
      if (slots_[at].key == 0) return kNone;
    }
  }
  // Sets the number of `key`, replacing the one it had. At most `items` keys.
  void Set(std::uint64_t key, std::uint32_t value) {
    key = key ? key : 1;
    std::size_t at = Home(key);
    while (slots_[at].key != 0 && slots_[at].key != key) at = (at + 1) & mask_;
    slots_[at] = TSlot{key, value};
  }

 private:
  struct TSlot {
    std::uint64_t key;
    std::uint32_t value;
  };
  std::size_t Home(std::uint64_t key) const { return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 17) & mask_; }
  std::vector<TSlot> slots_;
  std::size_t mask_ = 0;
};

// Marks seen items once per query.
class TStamps {
 public:
  explicit TStamps(std::size_t n) : stamp_(n, 0) {}
  void Next() { ++now_; }
  bool First(std::uint32_t i) {
    if (stamp_[i] == now_) return false;
    stamp_[i] = now_;
    return true;
  }

 private:
  std::vector<std::uint32_t> stamp_;
  std::uint32_t now_ = 0;
};

}  // namespace shado::outline_detail
