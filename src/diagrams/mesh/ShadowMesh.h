// The counter grid of the equal-time drawings: a square mesh of p x p cells
// laid over a plane (the measurement plane, or a wall in its own u/v
// coordinates), the shadow of each sample as runs of cells per row, and the
// count of the samples in which each cell lay in shadow; a 1-bit shadow raster
// shows one polygon's cells.
//
// Cell geometry. With mesh size m and origin (x0, y0) (the lower-left corner
// of the range) a plane point (x, y) has the continuous cell coordinates
//   X = (x - x0) / m          (column, growing east)
//   Y = p - (y - y0) / m      (row, growing south)
// and cell (c, r) is the closed square [c - 1/2, c + 1/2] x [r - 1/2, r + 1/2]
// around its centre; a point falls in column RoundAway(X) and row
// p - RoundAway((y - y0) / m).
//
// Fill rule. A polygon covers every cell whose square it meets: the cells
// whose centre lies inside it and the cells its edges pass through (touching
// a cell's side counts). The fill is exact, not antialiased.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Outline.h"
#include "geometry/Geometry.h"

namespace shado::diagrams {

// The largest mesh: 2000 x 2000 cells.
inline constexpr int kMeshMax = 2000;

struct TMeshGeometry {
  int p = 0;        // cells per side
  double m = 0;     // cell size, drawing units
  double x0 = 0;    // lower-left corner of the range
  double y0 = 0;

  double Column(double x) const { return (x - x0) / m; }
  double Row(double y) const { return p - (y - y0) / m; }
  // The drawing point that stands for cell (c, r) in a traced outline.
  TAcadPoint CellPoint(int c, int r) const;
};

// A convex polygon in continuous cell coordinates (fewer vertices, or
// repeated ones, for a triangle, a segment or a point). Up to eight vertices
// are held in X and Y; a polygon of more (the shadow of a round outline) holds
// them in XY, x and y in turn, and leaves X and Y unused.
inline constexpr int kCellPolygonMax = 8;
struct TCellPolygon {
  int n = 0;
  double X[kCellPolygonMax] = {};
  double Y[kCellPolygonMax] = {};
  std::vector<double> XY;

  double Vx(int i) const { return n <= kCellPolygonMax ? X[i] : XY[2 * static_cast<std::size_t>(i)]; }
  double Vy(int i) const { return n <= kCellPolygonMax ? Y[i] : XY[2 * static_cast<std::size_t>(i) + 1]; }
  // Sets the polygon to the n vertices (x[i], y[i]).
  void Assign(const double* x, const double* y, int count);
};

// A p x p raster of 1 bit per cell, row-major. Bit i of word w of a row is
// column 64 w + i; a set bit is shadow.
class TShadowRaster {
 public:
  void Reset(int p);  // p x p cells, all in light
  int Size() const { return p_; }
  int WordsPerRow() const { return words_; }
  bool Shaded(int c, int r) const {
    return (bits_[static_cast<std::size_t>(r) * words_ + (c >> 6)] >> (c & 63)) & 1u;
  }
  // Shades columns c0 .. c1 (inclusive, already within 0 .. p - 1) of row r.
  void ShadeSpan(int r, int c0, int c1);
  std::uint64_t* Row(int r) { return bits_.data() + static_cast<std::size_t>(r) * words_; }
  const std::uint64_t* Row(int r) const { return bits_.data() + static_cast<std::size_t>(r) * words_; }

 private:
  int p_ = 0;
  int words_ = 0;
  std::vector<std::uint64_t> bits_;
};

// Rows and columns a paint touched (empty while rowMin > rowMax).
struct TPaintedBox {
  int rowMin = 1 << 30, rowMax = -1, colMin = 1 << 30, colMax = -1;
  bool Empty() const { return rowMin > rowMax; }
};

// Scratch space of FillConvex (one per thread).
struct TFillScratch {
  std::vector<double> lo, hi;
};

// Shades the cells of rows rowBegin .. rowEnd - 1 that the convex polygon
// covers (see the fill rule above); the rest of the polygon is clipped away.
// Polygons with a coordinate that is not finite paint nothing.
void FillConvex(TShadowRaster& raster, const TCellPolygon& polygon, int rowBegin, int rowEnd,
                TFillScratch& scratch, TPaintedBox& box);

// The working memory of the equal-time drawings: the counter grid AryMesh
// (2000 x 2000 unsigned 16-bit counters, row-major, allocated on first use
// and kept). One workspace serves one drawing at a time.
class TMeshWorkspace {
 public:
  static constexpr int kStride = kMeshMax;  // counters per grid row

  // All of AryMesh to 0 (allocating it the first time).
  void ClearMesh();
  std::uint16_t Count(int c, int r) const { return AryMesh[Index(c, r)]; }
  std::uint16_t& Count(int c, int r) { return AryMesh[Index(c, r)]; }
  std::uint16_t* MeshRow(int r) { return AryMesh.data() + static_cast<std::size_t>(r) * kStride; }
  static std::size_t Index(int c, int r) { return static_cast<std::size_t>(r) * kStride + c; }

  std::vector<std::uint16_t> AryMesh;
};

// The shadow polygons of sample k, in cell coordinates, appended to `out`
// (which arrives empty).
using TSamplePolygons = std::function<void(int k, std::vector<TCellPolygon>& out)>;

struct TSampleRun {
  int p = 0;          // cells per side of the mesh used (a multiple of 8, at most kMeshMax)
  int first = 1;      // samples first .. last
  int last = 0;
  unsigned threads = 0;  // painting threads; 0: one per core
  // Join the runs a row receives from consecutive polygons of a sample as
  // they come when they meet (the shadows of a curve's short edges), instead
  // of keeping one run per polygon until the row's union; the counts are the
  // same either way.
  bool mergeRuns = true;
  // Called on the calling thread before sample k is painted (for a batch of
  // samples: before its first one), then the progress position is set to
  // k + 1 and pending events are handled; a cancel stops the sampling.
  std::function<void(int k)> onSample;
};

// Clears AryMesh, then adds 1 to the counter of every cell covered by some
// polygon of a sample, for each sample of the run (the union of a sample's
// polygons counts once). The polygons of a sample are asked for on the
// calling thread; the painting and counting of the cells is shared among
// the threads by bands of rows, so the counts do not depend on the number
// of threads. Returns false when cancelled; AryMesh then holds the counts of
// the samples painted before.
bool AccumulateShadows(TMeshWorkspace& ws, const TSampleRun& run, const TSamplePolygons& polygonsOf,
                       TProgress* progress);

}  // namespace shado::diagrams
