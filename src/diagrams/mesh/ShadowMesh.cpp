#include "diagrams/mesh/ShadowMesh.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <thread>

namespace shado::diagrams {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kBatch = 32;           // samples painted between two looks at the front end
constexpr unsigned kMaxThreads = 16;
constexpr std::uint64_t kStopGeneration = 0xFFFFFFFE;  // generation of the word that ends the helpers

// The first row (column) whose cell reaches down to v, and the last whose cell
// starts at or before v, within [lo, hi]; computed in double so that far-away
// coordinates clamp instead of overflowing.
int FirstCellAtOrAfter(double v, int lo, int hi) {
  const double c = std::ceil(v - 0.5);
  if (c < lo) return lo;
  if (c > hi) return hi + 1;
  return static_cast<int>(c);
}
int LastCellAtOrBefore(double v, int lo, int hi) {
  const double c = std::floor(v + 0.5);
  if (c > hi) return hi;
  if (c < lo) return lo - 1;
  return static_cast<int>(c);
}

// A run of cells of one row.
struct TSpan {
  int c0, c1;
};

// Scratch space of one painting thread: the runs each row of its band
// received from the polygons of the sample being painted.
struct TBandScratch {
  TFillScratch fill;
  std::vector<std::vector<TSpan>> rows;
};

// Marks the union of the runs of a row in its difference row of the counter
// grid: +1 where a run starts, -1 just after it ends (modulo 2^16; Integrate
// turns the rows back into counts). Overlapping and touching runs are joined
// first, so that a cell counts once. Leaves `spans` empty.
void MarkUnion(std::vector<TSpan>& spans, std::uint16_t* count, int p) {
  auto mark = [&](const TSpan& s) {
    ++count[s.c0];
    if (s.c1 + 1 < p) --count[s.c1 + 1];
  };
  const std::size_t n = spans.size();
  if (n == 1) {
    mark(spans[0]);
  } else {
    for (std::size_t i = 1; i < n; ++i)  // a handful of runs: insertion sort by start
      for (std::size_t j = i; j > 0 && spans[j].c0 < spans[j - 1].c0; --j) std::swap(spans[j], spans[j - 1]);
    TSpan cur = spans[0];
    for (std::size_t i = 1; i < n; ++i) {
      if (spans[i].c0 <= cur.c1 + 1) {
        cur.c1 = std::max(cur.c1, spans[i].c1);
      } else {
        mark(cur);
        cur = spans[i];
      }
    }
    mark(cur);
  }
  spans.clear();
}

// Difference rows back to counts.
void Integrate(TMeshWorkspace& ws, int p) {
  for (int r = 0; r < p; ++r) {
    std::uint16_t* row = ws.MeshRow(r);
    std::uint16_t sum = 0;
    for (int c = 0; c < p; ++c) {
      sum = static_cast<std::uint16_t>(sum + row[c]);
      row[c] = sum;
    }
  }
}

// The cells of rows rowBegin .. rowEnd - 1 that the convex polygon covers on
// a p x p mesh, as one run per row: emit(r, c0, c1) for columns c0 .. c1.
template <class Emit>
void ConvexSpans(const TCellPolygon& poly, int p, int rowBegin, int rowEnd, TFillScratch& scratch, Emit&& emit) {
  const int n = poly.n;
  if (n <= 0) return;
  const bool inl = n <= kCellPolygonMax;
  const double* X = inl ? poly.X : poly.XY.data();
  const double* Y = inl ? poly.Y : poly.XY.data() + 1;
  const std::size_t stride = inl ? 1 : 2;
  double ymin = kInf, ymax = -kInf;
  for (int i = 0; i < n; ++i) {
    const double x = X[i * stride], y = Y[i * stride];
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    ymin = std::min(ymin, y);
    ymax = std::max(ymax, y);
  }
  rowBegin = std::max(rowBegin, 0);
  rowEnd = std::min(rowEnd, p);
  const int ra = FirstCellAtOrAfter(ymin, rowBegin, rowEnd - 1);
  const int rb = LastCellAtOrBefore(ymax, rowBegin, rowEnd - 1);
  if (ra > rb) return;

  // x extent of the polygon within each row's strip: the union of its edges'
  // pieces within the strip (for a convex polygon the covered part of a row
  // is one run of cells).
  const int rows = rb - ra + 1;
  scratch.lo.assign(rows, kInf);
  scratch.hi.assign(rows, -kInf);
  double* lo = scratch.lo.data() - ra;
  double* hi = scratch.hi.data() - ra;
  for (int i = 0; i < n; ++i) {
    const int j = i + 1 < n ? i + 1 : 0;
    double x0 = X[i * stride], y0 = Y[i * stride], x1 = X[j * stride], y1 = Y[j * stride];
    if (y1 < y0) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const int ea = FirstCellAtOrAfter(y0, ra, rb);
    const int eb = LastCellAtOrBefore(y1, ra, rb);
    if (ea > eb) continue;
    if (y1 == y0) {
      const double a = std::min(x0, x1), b = std::max(x0, x1);
      for (int r = ea; r <= eb; ++r) {
        lo[r] = std::min(lo[r], a);
        hi[r] = std::max(hi[r], b);
      }
      continue;
    }
    // x where the edge crosses the strip lines r - 1/2 and r + 1/2, each
    // line's crossing shared by the two rows it separates; the edge's ends
    // stand in for the lines beyond them.
    const double k = (x1 - x0) / (y1 - y0);
    double xa = ea - 0.5 <= y0 ? x0 : x0 + (ea - 0.5 - y0) * k;
    for (int r = ea; r <= eb; ++r) {
      const double xb = r + 0.5 >= y1 ? x1 : x0 + (r + 0.5 - y0) * k;
      lo[r] = std::min(lo[r], std::min(xa, xb));
      hi[r] = std::max(hi[r], std::max(xa, xb));
      xa = xb;
    }
  }
  const double last = p - 1;
  for (int r = ra; r <= rb; ++r) {
    // columns c with c - 1/2 <= hi and c + 1/2 >= lo, within the mesh; the
    // bounds are clamped first so that the conversions stay in range
    const double a = std::max(lo[r] - 0.5, -1.0);
    const double b = std::min(hi[r] + 0.5, last + 1);
    if (!(a <= b)) continue;
    int c0 = static_cast<int>(a);
    c0 += (c0 < a);  // ceil
    int c1 = static_cast<int>(b);
    c1 -= (c1 > b);  // floor
    c0 = std::max(c0, 0);
    c1 = std::min(c1, p - 1);
    if (c0 > c1) continue;
    emit(r, c0, c1);
  }
}

}  // namespace

TAcadPoint TMeshGeometry::CellPoint(int c, int r) const {
  return SetAcadPoint(x0 + (c + 0.5) * m, y0 + (p - r) * m, 0);
}

void TCellPolygon::Assign(const double* x, const double* y, int count) {
  n = count;
  if (count <= kCellPolygonMax) {
    XY.clear();
    std::copy(x, x + count, X);
    std::copy(y, y + count, Y);
    return;
  }
  XY.resize(2 * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    XY[2 * static_cast<std::size_t>(i)] = x[i];
    XY[2 * static_cast<std::size_t>(i) + 1] = y[i];
  }
}

void TShadowRaster::Reset(int p) {
  p_ = p;
  words_ = (p + 63) / 64;
  bits_.assign(static_cast<std::size_t>(p) * words_, 0);
}

void TShadowRaster::ShadeSpan(int r, int c0, int c1) {
  std::uint64_t* row = Row(r);
  const int wa = c0 >> 6;
  const int wb = c1 >> 6;
  const std::uint64_t first = ~std::uint64_t{0} << (c0 & 63);
  const std::uint64_t last = ~std::uint64_t{0} >> (63 - (c1 & 63));
  if (wa == wb) {
    row[wa] |= first & last;
    return;
  }
  row[wa] |= first;
  for (int w = wa + 1; w < wb; ++w) row[w] = ~std::uint64_t{0};
  row[wb] |= last;
}

void FillConvex(TShadowRaster& raster, const TCellPolygon& poly, int rowBegin, int rowEnd,
                TFillScratch& scratch, TPaintedBox& box) {
  ConvexSpans(poly, raster.Size(), rowBegin, rowEnd, scratch, [&](int r, int c0, int c1) {
    raster.ShadeSpan(r, c0, c1);
    box.rowMin = std::min(box.rowMin, r);
    box.rowMax = std::max(box.rowMax, r);
    box.colMin = std::min(box.colMin, c0);
    box.colMax = std::max(box.colMax, c1);
  });
}

void TMeshWorkspace::ClearMesh() {
  const std::size_t cells = static_cast<std::size_t>(kStride) * kStride;
  if (AryMesh.size() != cells)
    AryMesh.assign(cells, 0);
  else
    std::fill(AryMesh.begin(), AryMesh.end(), 0);
}

bool AccumulateShadows(TMeshWorkspace& ws, const TSampleRun& run, const TSamplePolygons& polygonsOf,
                       TProgress* progress) {
  ws.ClearMesh();
  const int p = std::clamp(run.p, 0, kMeshMax);
  if (p == 0) return true;
  unsigned threads = run.threads ? run.threads : std::max(1u, std::thread::hardware_concurrency());
  threads = std::min(threads, kMaxThreads);

  // Bands of rows; a few per thread so that a thread whose bands lie in
  // light is not left idle.
  const int bandRows = std::max(8, (p + static_cast<int>(threads) * 4 - 1) / (static_cast<int>(threads) * 4));
  const int bands = (p + bandRows - 1) / bandRows;

  std::vector<std::vector<TCellPolygon>> batch(kBatch);
  int samples = 0;

  // Bands of the current batch are handed out through one word: the batch's
  // generation (high half) and the next band (low half). A helper claims a
  // band only for the generation it read, and the calling thread moves on to
  // the next batch only when every band of this one is done, so the batch
  // never changes under a band being painted. A helper that is not scheduled
  // in time simply leaves its bands to the others.
  std::atomic<std::uint64_t> state{std::uint64_t{0xFFFFFFFF} << 32 | static_cast<std::uint32_t>(bands)};
  std::atomic<int> done{0};
  auto paintBand = [&](int band, TBandScratch& scratch) {
    const int r0 = band * bandRows;
    const int r1 = std::min(p, r0 + bandRows);
    if (scratch.rows.size() < static_cast<std::size_t>(bandRows)) scratch.rows.resize(bandRows);
    for (int s = 0; s < samples; ++s) {
      int lo = r1, hi = r0 - 1;
      for (const TCellPolygon& poly : batch[s])
        ConvexSpans(poly, p, r0, r1, scratch.fill, [&](int r, int c0, int c1) {
          std::vector<TSpan>& row = scratch.rows[r - r0];
          // A run meeting the one the row received last joins it: the
          // consecutive short edges of a curve give one run per row, not one
          // per edge.
          if (run.mergeRuns && !row.empty() && c0 <= row.back().c1 + 1 && c1 + 1 >= row.back().c0) {
            row.back().c0 = std::min(row.back().c0, c0);
            row.back().c1 = std::max(row.back().c1, c1);
            return;
          }
          row.push_back({c0, c1});
          lo = std::min(lo, r);
          hi = std::max(hi, r);
        });
      for (int r = lo; r <= hi; ++r)
        if (!scratch.rows[r - r0].empty()) MarkUnion(scratch.rows[r - r0], ws.MeshRow(r), p);
    }
  };
  // Claims and paints bands of the current batch while there are any; returns
  // the state word last seen.
  auto claim = [&](TBandScratch& scratch) {
    std::uint64_t s = state.load(std::memory_order_acquire);
    while (static_cast<int>(s & 0xFFFFFFFF) < bands) {
      if (state.compare_exchange_weak(s, s + 1, std::memory_order_acq_rel)) {
        paintBand(static_cast<int>(s & 0xFFFFFFFF), scratch);
        if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == bands) done.notify_all();
        s = state.load(std::memory_order_acquire);
      }
    }
    return s;
  };
  std::vector<std::thread> helpers;
  // Stops and joins the helpers however the sampling ends (an error of the
  // caller's polygon source or front end included).
  struct Helpers {
    std::vector<std::thread>& threads;
    std::atomic<std::uint64_t>& state;
    int bands;
    ~Helpers() {
      state.store(std::uint64_t{kStopGeneration} << 32 | static_cast<std::uint32_t>(bands), std::memory_order_release);
      state.notify_all();
      for (std::thread& t : threads) t.join();
    }
  } stopHelpers{helpers, state, bands};
  if (threads > 1 && bands > 1) {
    for (unsigned t = 1; t < threads; ++t)
      helpers.emplace_back([&] {
        TBandScratch scratch;
        for (;;) {
          const std::uint64_t seen = claim(scratch);
          // The stop word is the last value the state ever takes: a helper
          // that sees it leaves instead of waiting for a change that will
          // not come.
          if (seen >> 32 == kStopGeneration) break;
          state.wait(seen, std::memory_order_acquire);
        }
      });
  }

  bool cancelled = false;
  TBandScratch scratch;
  std::uint32_t generation = 0;
  for (int k0 = run.first; k0 <= run.last; k0 += kBatch) {
    const int k1 = std::min(run.last, k0 + kBatch - 1);
    if (run.onSample) run.onSample(k0);
    if (progress) {
      progress->SetPosition(k0 + 1);
      progress->ProcessMessages();
      if (progress->IsCancelled()) {
        cancelled = true;
        break;
      }
    }
    samples = k1 - k0 + 1;
    for (int s = 0; s < samples; ++s) {
      batch[s].clear();
      polygonsOf(k0 + s, batch[s]);
    }
    done.store(0, std::memory_order_release);
    state.store(std::uint64_t{++generation} << 32, std::memory_order_release);
    state.notify_all();
    claim(scratch);
    for (int d = done.load(std::memory_order_acquire); d < bands; d = done.load(std::memory_order_acquire))
      done.wait(d, std::memory_order_acquire);
  }
  Integrate(ws, p);
  return !cancelled;
}

}  // namespace shado::diagrams
