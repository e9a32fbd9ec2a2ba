#include "diagrams/mesh/Contours.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace shado::diagrams {

namespace {

// Neighbour directions: 0 west, 1 south-west, 2 south, 3 south-east, 4 east,
// 5 north-east, 6 north, 7 north-west (rows grow southward).
constexpr int kDc[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
constexpr int kDr[8] = {0, 1, 1, 1, 0, -1, -1, -1};

constexpr int kPumpRows = 64;    // start-search rows between two looks at the front end
constexpr int kPumpSteps = 512;  // trace steps between two looks at the front end

// The first column c0 <= c <= c1 of the row whose count is at least t, -1
// when none is; blocks of cells below t are skipped a block at a time.
int FirstAtLeast(const std::uint16_t* row, int c, int c1, std::uint16_t t) {
  constexpr int kBlock = 32;
  for (; c + kBlock - 1 <= c1; c += kBlock) {
    bool any = false;
    for (int i = 0; i < kBlock; ++i) any |= row[c + i] >= t;
    if (any) break;
  }
  for (; c <= c1; ++c)
    if (row[c] >= t) return c;
  return -1;
}

struct TCell {
  int c = 0, r = 0;
  bool operator==(const TCell&) const = default;
};

class TLevel {
 public:
  TLevel(TMeshWorkspace& ws, const TMeshGeometry& g, int threshold)
      : ws_(ws), p_(g.p), t_(static_cast<std::uint16_t>(threshold)), low_(static_cast<std::uint16_t>(threshold - 1)) {}

  bool Inside(int c, int r) const { return c >= 0 && r >= 0 && c < p_ && r < p_ && ws_.Count(c, r) >= t_; }
  void Lower(int c, int r) {
    if (Inside(c, r)) ws_.Count(c, r) = low_;
  }
  bool InBorderBand(const TCell& x) const { return x.r <= 0 || x.r >= p_ - 2 || x.c <= 0 || x.c >= p_ - 2; }

  // The region inside the closed chain, the chain and the cells around it
  // fall below the level.
  void Erase(const std::vector<TCell>& chain, const TCell& start) {
    auto lowerAround = [&](const TCell& x) {
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) Lower(x.c + dc, x.r + dr);
    };
    lowerAround(start);
    for (const TCell& x : chain) lowerAround(x);
    if (chain.size() < 3) return;

    // Cells whose centre lies inside the chain (non-zero winding), row by
    // row: crossings of the chain's sides with the line through the row's
    // centres, each side counting for the rows in [its lower end, its upper end).
    crossings_.clear();
    const std::size_t n = chain.size();
    for (std::size_t i = 0; i < n; ++i) {
      const TCell& a = chain[i];
      const TCell& b = chain[(i + 1) % n];
      if (a.r == b.r) continue;
      const int w = b.r > a.r ? 1 : -1;
      const int r0 = std::min(a.r, b.r), r1 = std::max(a.r, b.r);
      const double k = static_cast<double>(b.c - a.c) / (b.r - a.r);
      for (int r = r0; r < r1; ++r) crossings_.push_back({r, a.c + (r - a.r) * k, w});
    }
    std::sort(crossings_.begin(), crossings_.end(), [](const Crossing& u, const Crossing& v) {
      return u.r != v.r ? u.r < v.r : u.x < v.x;
    });
    int winding = 0;
    for (std::size_t i = 0; i < crossings_.size(); ++i) {
      const Crossing& cr = crossings_[i];
      winding += cr.w;
      if (winding != 0 && i + 1 < crossings_.size() && crossings_[i + 1].r == cr.r) {
        const int c0 = static_cast<int>(std::ceil(cr.x));
        const int c1 = static_cast<int>(std::floor(crossings_[i + 1].x));
        for (int c = c0; c <= c1; ++c) Lower(c, cr.r);
      }
      if (i + 1 == crossings_.size() || crossings_[i + 1].r != cr.r) winding = 0;
    }
  }

 private:
  struct Crossing {
    int r;
    double x;
    int w;
  };
  TMeshWorkspace& ws_;
  int p_;
  std::uint16_t t_;
  std::uint16_t low_;
  std::vector<Crossing> crossings_;
};

}  // namespace

TLevelEnd TraceLevel(TMeshWorkspace& ws, const TMeshGeometry& g, int threshold, const TContourSink& sink,
                     TProgress* progress, int maxContours) {
  const int p = g.p;
  threshold = std::clamp(threshold, 1, 0xFFFF);
  TLevel level(ws, g, threshold);
  auto cancelled = [&] { return progress && progress->IsCancelled(); };

  std::optional<TCell> previous;
  TCell from{0, 0};  // the start search resumes here: cells before it only ever fall
  std::vector<TCell> chain;
  std::vector<TAcadPoint> points;
  const std::uint64_t stepLimit = 4ull * p * p + 16;

  for (int cycle = 0;; ++cycle) {
    if (cycle >= maxContours) return TLevelEnd::MaxContours;
    chain.clear();

    // Start search: rows 0 .. p - 2, columns 0 .. p - 2.
    std::optional<TCell> found;
    for (int r = from.r; r <= p - 2 && !found; ++r) {
      if (progress && (r - from.r) % kPumpRows == 0) progress->ProcessMessages();
      if (cancelled()) return TLevelEnd::Cancelled;
      const int c = FirstAtLeast(ws.MeshRow(r), r == from.r ? from.c : 0, p - 2, static_cast<std::uint16_t>(threshold));
      if (c >= 0) found = TCell{c, r};
    }
    if (!found) return TLevelEnd::NoStart;
    const TCell start = *found;
    if (previous && *previous == start) return TLevelEnd::SameStart;
    previous = start;
    from = start;

    // Moore neighbour tracing, entering the start from the west.
    TCell cur = start;
    int back = 0;
    bool island = false;
    for (std::uint64_t steps = 1;; ++steps) {
      if (progress && steps % kPumpSteps == 0) progress->ProcessMessages();
      if (cancelled()) return TLevelEnd::Cancelled;
      if (steps > stepLimit) return TLevelEnd::TraceFailed;
      chain.push_back(cur);
      int d = -1;
      for (int i = 1; i <= 8; ++i) {
        const int dd = (back + i) & 7;
        if (level.Inside(cur.c + kDc[dd], cur.r + kDr[dd])) {
          d = dd;
          break;
        }
      }
      if (d < 0) {
        island = true;
        break;
      }
      if (d == back && chain.size() >= 2) {  // dead end: the cell goes, the walk steps back
        level.Lower(cur.c, cur.r);
        chain.resize(chain.size() - 2);
      }
      cur = TCell{cur.c + kDc[d], cur.r + kDr[d]};
      back = (d + 4) & 7;
      if (level.InBorderBand(cur)) return TLevelEnd::Border;
      if (cur == start) break;
    }

    if (island) {
      // A lone cell: it falls, and the level goes on while at least 10 cells
      // remain at it.
      chain.clear();
      int left = 0;
      bool lowered = false;
      for (int r = 0; r < p && left < 10; ++r) {
        const std::uint16_t* row = ws.MeshRow(r);
        for (int c = FirstAtLeast(row, 0, p - 1, static_cast<std::uint16_t>(threshold)); c >= 0 && left < 10;
             c = c + 1 < p ? FirstAtLeast(row, c + 1, p - 1, static_cast<std::uint16_t>(threshold)) : -1) {
          ++left;
          if (!lowered) {
            ws.Count(c, r) = static_cast<std::uint16_t>(threshold - 1);
            lowered = true;
          }
        }
      }
      if (left < 10) return TLevelEnd::FewCells;
      continue;
    }

    // The outline drops the cell walked just before coming back to the start.
    points.clear();
    points.reserve(chain.size());
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) points.push_back(g.CellPoint(chain[i].c, chain[i].r));
    level.Erase(chain, start);
    sink(points);
  }
}

void SmoothContour(std::vector<TAcadPoint>& P, int s) {
  const int n = static_cast<int>(P.size());
  if (s < 1 || !(s + 2 < n)) return;
  std::vector<TAcadPoint> ext(P);
  for (int i = 0; i < s; ++i) ext.push_back(P[i]);

  std::vector<TAcadPoint> kept;
  TAcadPoint R = ext[n + s - 1];
  const double halfPi = static_cast<double>(kHalfPi);
  for (int c = 0;;) {
    kept.push_back(ext[c]);
    int j = 1;
    double best = std::numeric_limits<double>::infinity();
    for (int k = 1; k <= s; ++k) {
      const double a = TurnAngle(R, ext[c], ext[c + k]);
      if (a >= halfPi && a < best) {
        best = a;
        j = k;
      }
    }
    R = ext[c];
    if (c + j >= n - 1) break;
    c += j;
  }

  std::vector<TAcadPoint> out;
  out.reserve(kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const bool interior = i > 0 && i + 1 < kept.size();
    if (interior && Collinear2D(kept[i - 1], kept[i], kept[i], kept[i + 1])) continue;
    out.push_back(kept[i]);
  }
  P = std::move(out);
}

int NorthmostPoint(const std::vector<TAcadPoint>& points, double northDegrees) {
  const long double north = static_cast<long double>(northDegrees) * kPi / 180;
  const long double cn = std::cos(north), sn = std::sin(north);
  // Scores closer than this (drawing units) count as a tie.
  constexpr long double kTie = 1e-9L;
  long double best = -std::numeric_limits<long double>::infinity();
  int index = -1;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const long double score = points[i].x * cn + points[i].y * sn;
    if (score >= best - kTie) {
      best = std::max(best, score);
      index = static_cast<int>(i);
    }
  }
  return index;
}

}  // namespace shado::diagrams
