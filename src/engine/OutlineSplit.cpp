// Splitting (noding): every segment cut where others cross it.
#include "engine/Outline.h"

#include "engine/OutlineIndex.h"
#include "engine/OutlineSteps.h"
#include "engine/OutlineSupport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace shado::outline_detail {

namespace {

// True when both ends of q lie clearly on one side of p's line, beyond any
// rounding: then the two cannot meet.
bool Apart(const TFlat& p, const TFlat& q) {
  if (std::max(p.ax, p.bx) < std::min(q.ax, q.bx) - 1e-6 || std::max(q.ax, q.bx) < std::min(p.ax, p.bx) - 1e-6 ||
      std::max(p.ay, p.by) < std::min(q.ay, q.by) - 1e-6 || std::max(q.ay, q.by) < std::min(p.ay, p.by) - 1e-6)
    return true;
  const double ux = p.bx - p.ax, uy = p.by - p.ay;
  const double cx = q.ax - p.ax, cy = q.ay - p.ay, dx = q.bx - p.ax, dy = q.by - p.ay;
  const double o1 = ux * cy - uy * cx, o2 = ux * dy - uy * dx;
  const double eps = 1e-9 * (std::fabs(ux) + std::fabs(uy)) * (std::fabs(cx) + std::fabs(cy) + std::fabs(dx) + std::fabs(dy)) + 1e-9;
  return (o1 > eps && o2 > eps) || (o1 < -eps && o2 < -eps);
}

// PolarPoint(st, a, -d) and PolarPoint(ed, a, d) with one cosine and sine.
void Extend(const TLineEnt& e, long double a, long double d, TLineEnt& out) {
  if (a == 0.0L || a == kHalfPi || a == kPi || a == kThreeHalfPi) {
    out.st = PolarPoint(e.st, a, -d);
    out.ed = PolarPoint(e.ed, a, d);
    return;
  }
  const long double c = std::cos(a), s = std::sin(a);
  out.st = e.st;
  out.ed = e.ed;
  out.st.x = e.st.x + -d * c;
  out.st.y = e.st.y + -d * s;
  out.ed.x = e.ed.x + d * c;
  out.ed.y = e.ed.y + d * s;
}

}  // namespace

void SplitAll(TOutlineWorkspace& ws, TProgress* progress, TClockPump& pump) {
  const TLineList& src = ws.AryShadoLine;
  const std::size_t n = src.size();
  TLineList& out = ws.AryRinkaku;
  out.clear();
  out.reserve(std::max<std::size_t>(1000, 3 * n));
  if (n == 0) return;
  std::vector<TLineEnt> ext(n);
  std::vector<TFlat> fx(n);
  auto prepare = [&](std::size_t i0, std::size_t i1) {
    for (std::size_t i = i0; i < i1; ++i) {
      Extend(src[i], Angle2D(src[i].st, src[i].ed), 1e-5L, ext[i]);
      fx[i] = Flat(ext[i]);
    }
  };
  TCellGrid grid;
  constexpr double kMargin = 1e-3;
  auto along = [&](std::size_t i, auto&& f) {
    grid.ForCells(static_cast<double>(ext[i].st.x), static_cast<double>(ext[i].st.y),
                  static_cast<double>(ext[i].ed.x), static_cast<double>(ext[i].ed.y), kMargin, f);
  };
  TCellLists cells;
  auto index = [&] {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Extents(ext, x0, y0, x1, y1);
    grid.Setup(x0, y0, x1, y1, n, 1.5);
    cells.Build(grid.Count(), n, [&](std::size_t i, auto emit) { along(i, emit); });
  };
  struct TCut {
    double d;
    std::uint32_t by;  // the crossing segment; 0 before them, n after them
    TAcadPoint pt;
  };
  // Segments [i0, i1) cut into `pieces`. `poll` is asked between segments
  // whether to give up.
  auto cut = [&](std::size_t i0, std::size_t i1, TLineList& pieces, auto&& poll) {
    TStamps seen(n);
    std::vector<std::uint32_t> cand;
    std::vector<TCut> pts;
    for (std::size_t i = i0; i < i1; ++i) {
      if (poll()) return;
      seen.Next();
      cand.clear();
      along(i, [&](int cell) {
        cells.ForItems(cell, [&](std::uint32_t j) {
          if (j != i && seen.First(j)) cand.push_back(j);
        });
      });
      const TAcadPoint& st = src[i].st;
      pts.clear();
      pts.push_back({0, 0, st});
      for (std::uint32_t j : cand) {
        if (Apart(fx[i], fx[j]) || Apart(fx[j], fx[i])) continue;
        TAcadPoint x;
        if (Intersect2D(ext[i].st, ext[i].ed, ext[j].st, ext[j].ed, true, x))
          pts.push_back({static_cast<double>(Distance2D(x, st)), j + 1, x});
      }
      pts.push_back({static_cast<double>(Distance2D(src[i].ed, st)), static_cast<std::uint32_t>(n) + 1, src[i].ed});
      // Few points: an insertion sort by distance, equal distances in the
      // order of the list (the crossings as the segments come, between the
      // start and the end).
      auto before = [](const TCut& a, const TCut& b) { return a.d < b.d || (a.d == b.d && a.by < b.by); };
      for (std::size_t k = 1; k < pts.size(); ++k)
        for (std::size_t q = k; q > 0 && before(pts[q], pts[q - 1]); --q) std::swap(pts[q], pts[q - 1]);
      for (std::size_t k = 0; k + 1 < pts.size(); ++k)
        if (!SamePoint2D(pts[k].pt, pts[k + 1].pt, kTol)) pieces.push_back(Segment(pts[k].pt, pts[k + 1].pt));
    }
  };
  TProgressStepper stepper(progress, n);
  // Large soups are prepared and cut on two threads: this one takes the first
  // half (and keeps the front end's events going), a helper the second; the
  // cells are listed here between the two steps.
  const std::size_t half = 2 * n >= ws.ThreadedFrom && std::thread::hardware_concurrency() > 1 ? n / 2 : n;
  std::atomic<bool> stop{false};
  std::atomic<int> stage{0};  // 1: the helper's half prepared, 2: the cells listed (or no cut wanted)
  auto advance = [&](int to) {
    stage.store(to, std::memory_order_release);
    stage.notify_all();
  };
  TLineList second;
  std::thread helper;
  // However this thread leaves, the helper is let go and waited for.
  struct THelperEnd {
    std::thread& helper;
    std::atomic<bool>& stop;
    std::atomic<int>& stage;
    ~THelperEnd() {
      if (!helper.joinable()) return;
      stop = true;
      stage.store(2, std::memory_order_release);
      stage.notify_all();
      helper.join();
    }
  } helperEnd{helper, stop, stage};
  if (half < n) {
    try {
      helper = std::thread([&] {
        prepare(half, n);
        advance(1);
        for (int now = stage.load(std::memory_order_acquire); now < 2; now = stage.load(std::memory_order_acquire))
          stage.wait(now, std::memory_order_acquire);
        cut(half, n, second, [&] { return stop.load(std::memory_order_relaxed); });
      });
    } catch (const std::system_error&) {
    }
  }
  prepare(0, half);
  if (helper.joinable()) {
    for (int now = stage.load(std::memory_order_acquire); now < 1; now = stage.load(std::memory_order_acquire))
      stage.wait(now, std::memory_order_acquire);
  } else {
    prepare(half, n);
  }
  index();
  advance(2);
  if (!helper.joinable()) cut(half, n, second, [] { return false; });
  cut(0, half, out, [&] {
    stepper.Step();
    return pump.Poll();
  });
  if (pump.Cancelled()) stop = true;
  if (helper.joinable()) helper.join();
  out.insert(out.end(), second.begin(), second.end());
}

}  // namespace shado::outline_detail

namespace shado {

using namespace outline_detail;

void SortTempPoints(TOutlineWorkspace& ws, const TAcadPoint& p) {
  TTempPointList& pts = ws.AryTempPoint;
  const std::size_t n = pts.size();
  for (std::size_t b = 0; b + 1 < n; ++b) {
    double d = static_cast<double>(Distance2D(pts[b].pt, p));
    for (std::size_t g = b + 1; g < n; ++g) {
      const double dg = static_cast<double>(Distance2D(pts[g].pt, p));
      if (dg < d) {
        std::swap(pts[b], pts[g]);
        d = dg;
      }
    }
  }
}

void SplitAtIntersections(TOutlineWorkspace& ws, TProgress* progress) {
  TClockPump pump(progress);
  SplitAll(ws, progress, pump);
}

}  // namespace shado
