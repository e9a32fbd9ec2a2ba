// The legend block and the sun table in the drawing: texts in a frame on the
// legend's layer, added to the model space of the CAD the caller is drawing
// in, inside the caller's undo group.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "automation/Automation.h"
#include "diagrams/legend/Legend.h"

namespace shado::diagrams {

// The extents a diagram covers (drawing units), to put its legend beside it.
struct TLegendExtents {
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  bool empty = true;
  void Add(double x, double y);
};

// The top-left corner of the legend: opts.at when given, otherwise below the
// diagram's extents at their left edge, two text heights down.
std::array<double, 2> LegendCorner(const TLegendOptions& opts, const TLegendExtents& extents);

// Writes the lines as a block of texts in a frame, the frame's top-left corner
// at `corner`, on opts.layer (made when missing). Does nothing when opts.on is
// false or there are no lines.
void DrawLegend(automation::IGcadApplication& app, automation::IGcadBlock& space, const TLegendOptions& opts,
                const std::array<double, 2>& corner, const std::vector<std::string>& lines);

// The height of a legend of n lines (drawing units, text height h).
double LegendBlockHeight(std::size_t n, double h);

// The shared writer of the diagrams: the lines of LegendLines at LegendCorner.
void DrawDiagramLegend(automation::IGcadApplication& app, automation::IGcadBlock& space, const TLegendOptions& opts,
                       const TLegendExtents& extents, const TSunSettings& sun, const TLegendWindow& window,
                       double planeHeightM);

// The sun table (日影倍率表): a title, a header row and one row per time —
// time, azimuth, altitude, shadow ratio, shadow direction in the drawing (and
// the true solar time on the standard clock) — as texts in a ruled grid, its
// top-left corner at `corner`, on opts.layer. The legend's lines follow below.
void DrawSunTable(automation::IGcadApplication& app, automation::IGcadBlock& space, const TLegendOptions& opts,
                  const std::array<double, 2>& corner, const TSunSettings& sun, double step);

}  // namespace shado::diagrams
