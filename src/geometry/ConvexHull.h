// The convex hull of a set of plan points by the monotone chain: the points come sorted by x, then
// y; the hull's corners go out counter-clockwise from the least, each once, corners on a side
// between two others (and repeated points) left out. The points may be anything the caller's turn
// test reads: coordinates, or indices into its own arrays.
#pragma once

#include <cstddef>
#include <vector>

namespace shado {

// turn(o, a, b): positive when o, a, b turn counter-clockwise (the cross product of a - o and
// b - o), zero on a line. Fewer than two points come back as they are; points all in one place
// give that place twice.
template <class Item, class Turn>
std::vector<Item> MonotoneChainHull(const std::vector<Item>& sorted, Turn turn) {
  if (sorted.size() < 2) return sorted;
  std::vector<Item> hull(2 * sorted.size());
  std::size_t h = 0;
  for (std::size_t i = 0; i < sorted.size(); ++i) {  // the lower chain, left to right
    while (h >= 2 && turn(hull[h - 2], hull[h - 1], sorted[i]) <= 0) --h;
    hull[h++] = sorted[i];
  }
  for (std::size_t i = sorted.size() - 1, lower = h + 1; i-- > 0;) {  // the upper, back
    while (h >= lower && turn(hull[h - 2], hull[h - 1], sorted[i]) <= 0) --h;
    hull[h++] = sorted[i];
  }
  hull.resize(h - 1);  // the first corner closed the chain again
  return hull;
}

}  // namespace shado
