// The outline sequence over a soup: merge, split, drop duplicates, then trace one
// outline per separate area, taking out what each encloses.
#include "engine/Outline.h"

#include "engine/OutlineIndex.h"
#include "engine/OutlineSteps.h"
#include "engine/OutlineSupport.h"
#include "engine/OutlineThreads.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace shado::outline_detail {

TOutlineResult TraceMerged(TOutlineWorkspace& ws, const TPolygonSink& sink, TProgress* progress, TClockPump& pump,
                           const std::function<void()>& alongside) {
  TOutlineResult result;
  if (!pump.Cancelled()) SplitAll(ws, progress, pump);
  if (pump.Cancelled()) {
    result.cancelled = true;
    return result;
  }

  // The outline loop works on AryRinkaku in place: segments taken out are
  // only marked dead, and the lists below find what a step needs without
  // going over every segment. Repeated segments are dead from the start.
  TLineList& rk = ws.AryRinkaku;
  const std::size_t n = rk.size();
  std::vector<char> alive(n, 1);
  std::size_t count = n;
  // Segments by their lowest x and y, ends by x: the bounding-box corner and
  // the start vertex come from the first live entries. They are sorted on a
  // helper thread for large lists while this one builds the other indexes.
  std::vector<std::uint32_t> byX(n), byY(n), endsByX(2 * n);
  std::vector<double> keyX(n), keyY(n);
  TCellGrid grid;
  TCellLists cells;
  auto lowX = [&](std::uint32_t i) { return std::fmin(rk[i].st.x, rk[i].ed.x); };
  auto lowY = [&](std::uint32_t i) { return std::fmin(rk[i].st.y, rk[i].ed.y); };
  auto endAt = [&](std::uint32_t k) -> const TAcadPoint& { return (k & 1) ? rk[k >> 1].ed : rk[k >> 1].st; };
  TSideTask sorts(2 * n >= ws.ThreadedFrom, [&] {
    // Sorted by the keys rounded to double, which keeps their order up to
    // ties: the least of the live entries is among those sharing the first
    // live entry's key (see `least` below), and the start vertex search over
    // endsByX takes every end near the corner whatever its place among equal
    // keys.
    std::vector<TKeyedItem> keyed(2 * n), scratch(2 * n);
    auto sortBy = [&](std::vector<std::uint32_t>& order, std::vector<double>* keys, std::size_t m, auto&& key) {
      keyed.resize(m);
      for (std::size_t i = 0; i < m; ++i)
        keyed[i] = {static_cast<double>(key(static_cast<std::uint32_t>(i))), static_cast<std::uint32_t>(i)};
      SortByKey(keyed, scratch);
      for (std::size_t i = 0; i < m; ++i) order[i] = keyed[i].item;
      if (keys)
        for (std::size_t i = 0; i < m; ++i) (*keys)[i] = keyed[i].key;
    };
    sortBy(byX, &keyX, n, lowX);
    sortBy(byY, &keyY, n, lowY);
    sortBy(endsByX, nullptr, 2 * n, [&](std::uint32_t k) { return endAt(k).x; });
    // The segments by the cells they pass, for the enclosed ones.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (Extents(rk, x0, y0, x1, y1)) {
      grid.Setup(x0, y0, x1, y1, n, 2);
      cells.Build(grid.Count(), n, [&](std::size_t i, auto emit) {
        grid.ForCells(static_cast<double>(rk[i].st.x), static_cast<double>(rk[i].st.y),
                      static_cast<double>(rk[i].ed.x), static_cast<double>(rk[i].ed.y), 1e-3, emit);
      });
    }
    if (alongside) alongside();
  });
  const TPointIndex ends(rk);
  {
    // RemoveDupLines.
    TProgressStepper stepper(progress, n);
    for (std::size_t i = 0; i + 1 < n; ++i) {
      stepper.Step();
      if (pump.Poll()) break;
      if (RepeatedLater(rk, ends, i)) {
        alive[i] = 0;
        --count;
      }
    }
  }
  if (pump.Cancelled()) {
    sorts.Join();  // it reads the list
    for (std::size_t i = 0; i < n; ++i) rk[i].id = alive[i] ? 0 : -1;
    KeepMarked(rk, ws.AryPackLine);
    result.cancelled = true;
    return result;
  }
  // The ends of other segments at each end (SamePoint2D), in lists: which
  // segments meet an end, and whether any live one does, without going
  // through the point index again.
  std::vector<std::uint32_t> mateStart(2 * n + 1), mates;
  mates.reserve(4 * n);
  for (std::size_t k = 0; k < 2 * n; ++k) {
    mateStart[k] = static_cast<std::uint32_t>(mates.size());
    const TAcadPoint& v = endAt(static_cast<std::uint32_t>(k));
    ends.Near(v, [&](std::uint32_t m) {
      if ((m >> 1) != (k >> 1) && SamePoint2D(v, endAt(m), kTol)) mates.push_back(m);
    });
  }
  mateStart[2 * n] = static_cast<std::uint32_t>(mates.size());
  sorts.Join();
  // The least exact key of the live entries, from the first live one at p.
  auto least = [&](const std::vector<std::uint32_t>& order, const std::vector<double>& keys, std::size_t p,
                   auto&& exact) {
    long double low = exact(order[p]);
    for (std::size_t q = p + 1; q < n && keys[q] == keys[p]; ++q)
      if (alive[order[q]]) low = std::fmin(low, exact(order[q]));
    return low;
  };
  std::size_t firstLive = 0, px = 0, py = 0, pe = 0;

  TStamps seen(n);
  std::vector<std::uint32_t> removed, cand;
  // No live segment but its own meets end k.
  auto free = [&](std::uint32_t k) {
    for (std::uint32_t q = mateStart[k]; q < mateStart[k + 1]; ++q)
      if (alive[mates[q] >> 1]) return false;
    return true;
  };
  // One pass of PruneOpenLines over the candidates; returns what it took out.
  // The outcome does not depend on the order of `over`: every segment is
  // judged before any is taken out.
  auto prunePass = [&](const std::vector<std::uint32_t>& over) {
    std::vector<std::uint32_t> gone;
    for (std::uint32_t i : over)
      if (alive[i] && (free(2 * i) || free(2 * i + 1))) gone.push_back(i);
    for (std::uint32_t i : gone) alive[i] = 0;
    count -= gone.size();
    return gone;
  };
  auto allLive = [&] {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < n; ++i)
      if (alive[i]) out.push_back(static_cast<std::uint32_t>(i));
    return out;
  };
  // The live segments meeting an end of the given ones.
  auto neighbours = [&](const std::vector<std::uint32_t>& of) {
    std::vector<std::uint32_t> out;
    seen.Next();
    for (std::uint32_t i : of)
      for (std::uint32_t q = mateStart[2 * i]; q < mateStart[2 * i + 2]; ++q) {
        const std::uint32_t j = mates[q] >> 1;
        if (alive[j] && seen.First(j)) out.push_back(j);
      }
    return out;
  };
  bool settled = false;  // no live segment has a free end
  for (;;) {
    if (pump.Poll()) {
      result.cancelled = true;
      break;
    }
    TAcadPoint corner;
    if (count > 0) {
      while (!alive[firstLive]) ++firstLive;
      while (!alive[byX[px]]) ++px;
      while (!alive[byY[py]]) ++py;
      while (!alive[endsByX[pe] >> 1]) ++pe;
      corner = rk[firstLive].st;
      corner.x = std::fmin(corner.x, least(byX, keyX, px, lowX));
      corner.y = std::fmin(corner.y, least(byY, keyY, py, lowY));
    }
    ws.MinCorner = corner;
    ws.PrevPoint = corner;
    TAcadPoint start = corner;
    std::uint32_t bestEnd = kNone;
    long double bestDist = 0;
    for (std::size_t q = pe; q < 2 * n && count > 0; ++q) {
      const std::uint32_t k = endsByX[q];
      const TAcadPoint& v = endAt(k);
      // Later ends lie no more than the rounding of the keys to the left.
      if (v.x - corner.x >= 1e-5L + std::fabs(v.x) * 1e-15L) break;
      if (!alive[k >> 1] || std::fabs(v.x - corner.x) >= 1e-5L) continue;
      const long double d = Distance2D(v, corner);
      if (bestEnd == kNone || d < bestDist || (d == bestDist && k < bestEnd)) {
        bestEnd = k;
        bestDist = d;
        start = v;
      }
    }
    ws.StartPoint = start;
    ws.AryShadoLine.clear();
    const bool ok = Walk(ws, ends, &alive, count, progress, pump, false);
    if (pump.Cancelled()) {
      result.cancelled = true;
      break;
    }
    if (!ok) {
      // A walk that starts on a chain with a free end (a flat line apart
      // from the building, say) only goes out and back. Such chains bound
      // nothing: once they are taken out the trace starts again.
      std::vector<std::uint32_t> gone = prunePass(allLive());
      const bool pruned = !gone.empty();
      while (!gone.empty()) gone = prunePass(neighbours(gone));
      settled = true;
      if (!pruned) {
        result.traceFailed = true;
        break;
      }
      if (count < 3) break;
      continue;
    }
    ++result.polygons;
    if (sink) sink(ws);

    // RemoveEnclosedLines over the segments near the polygon's box.
    removed.clear();
    {
      TPolygonTest polygon(ws.AryShadoLine);
      double bx0, by0, bx1, by1;
      polygon.Box(bx0, by0, bx1, by1);
      cand.clear();
      seen.Next();
      if (count > 0)
        grid.ForBox(bx0, by0, bx1, by1, [&](int cell) {
          cells.ForItems(cell, [&](std::uint32_t i) {
            if (alive[i] && seen.First(i)) cand.push_back(i);
          });
        });
      for (std::uint32_t i : cand)
        if (polygon.Inside(rk[i].st) || polygon.Inside(rk[i].ed)) removed.push_back(i);
      for (std::uint32_t i : removed) alive[i] = 0;
      count -= removed.size();
    }
    // PruneOpenLines, then again while more than 3 are left and it still
    // takes some. Only segments meeting ends just taken out can have become
    // free; a full pass is needed when the last round stopped short.
    std::vector<std::uint32_t> gone = prunePass(settled ? neighbours(removed) : allLive());
    settled = false;
    while (count > 3) {
      if (gone.empty()) {
        settled = true;
        break;
      }
      gone = prunePass(neighbours(gone));
    }
    if (count < 3) break;
  }
  for (std::size_t i = 0; i < n; ++i) rk[i].id = alive[i] ? 0 : -1;
  KeepMarked(rk, ws.AryPackLine);
  result.rinkakuLeft = rk.size();
  return result;
}

}  // namespace shado::outline_detail

namespace shado {

using namespace outline_detail;

TOutlineResult TraceOutlines(TOutlineWorkspace& ws, const TPolygonSink& sink, TProgress* progress) {
  TClockPump pump(progress);
  MergeOverlap(ws, progress, pump);
  KeepMarked(ws.AryShadoLine, ws.AryMergeLine);
  if (!pump.Cancelled()) {
    GetMaxKyori(ws);
    ws.MaxKyori *= 1000;
  }
  return TraceMerged(ws, sink, progress, pump);
}

}  // namespace shado
