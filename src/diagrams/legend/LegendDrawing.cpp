/*
 * Lays out legend blocks and the sun table in model space, estimating text widths in text-height
 * units. TLegendExtents gathers a diagram's bounds, and LegendCorner picks the top-left corner
 * from them or from the options. DrawLegend sizes a frame from the widest line and the line count,
 * then writes one text per line. DrawDiagramLegend joins these with LegendLines. DrawSunTable
 * formats SunTableRows into cells, sizes each column, rules a grid, writes the header and rows,
 * and adds a legend below the grid. Every entity goes on opts.layer, which is added first.
 */
#include "diagrams/legend/LegendDrawing.h"

#include <algorithm>
#include <cstdio>

#include "base/TimeText.h"
#include "cad/DrawingOutput.h"

namespace shado::diagrams {

namespace {

// Line pitch and margins in text heights; texts are 0.8 wide (as the labels).
constexpr double kPitch = 1.6;
// Space between the frame or cell edge and its text, in text heights.
constexpr double kMargin = 0.6;
constexpr double kWidthFactor = 0.8;

// Width of a text in text heights: a narrow character (ASCII) about 0.7 of the
// height at the width factor, a wide one about 1.
double TextWidth(const std::string& s) {
  double w = 0;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The UTF-8 lead byte gives the sequence length, and i jumps past the continuation bytes.
    // "36°" counts three narrow characters of 0.56, since ° begins with 0xC2, giving 1.68.
    const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // Degree, minute and second marks are narrow too.
    const bool narrow = n == 1 || (n == 2 && c == 0xC2) || s.compare(i, 3, "′") == 0 || s.compare(i, 3, "″") == 0;
    w += narrow ? 0.7 * kWidthFactor : 1.0 * kWidthFactor;
    i += n;
  }
  return w;
}

void Text(automation::IGcadBlock& space, const std::string& layer, const std::string& s, double x, double y, double h) {
  auto t = space.AddText(s, automation::GcadPoint{x, y, 0}, h);
  t->SetScaleFactor(kWidthFactor);
  t->SetLayer(layer);
}

void Rule(automation::IGcadBlock& space, const std::string& layer, double x0, double y0, double x1, double y1) {
  auto l = space.AddLine(automation::GcadPoint{x0, y0, 0}, automation::GcadPoint{x1, y1, 0});
  l->SetLayer(layer);
}

std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  // Removes the sign from a negative zero: -0.001 at two places prints "-0.00", which contains
  // only '-', '0' and '.', so it becomes "0.00".
  if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);
  return s;
}

}  // namespace

void TLegendExtents::Add(double x, double y) {
  // The first point sets all four bounds, so the starting zeros never pull the box toward the
  // origin.
  if (empty) {
    xmin = xmax = x;
    ymin = ymax = y;
    empty = false;
    return;
  }
  xmin = std::min(xmin, x);
  xmax = std::max(xmax, x);
  ymin = std::min(ymin, y);
  ymax = std::max(ymax, y);
}

std::array<double, 2> LegendCorner(const TLegendOptions& opts, const TLegendExtents& extents) {
  if (opts.at) return *opts.at;
  // With no position given and nothing to measure, the legend goes at the origin.
  if (extents.empty) return {0, 0};
  return {extents.xmin, extents.ymin - 2 * opts.textHeight};
}

// The last baseline sits (1.6 + (n-1)·1.6) h below the top margin, with one margin below it. Six
// lines at h = 300 give (9.6 + 1.2 - 0.6) · 300 = 3060.
double LegendBlockHeight(std::size_t n, double h) { return (n * kPitch + 2 * kMargin - (kPitch - 1)) * h; }

void DrawLegend(automation::IGcadApplication& app, automation::IGcadBlock& space, const TLegendOptions& opts,
                const std::array<double, 2>& corner, const std::vector<std::string>& lines) {
  // Checked here as well because DrawSunTable calls this with on forced true.
  if (!opts.on || lines.empty()) return;
  cad::AddLayer(app, opts.layer);
  const double h = opts.textHeight;
  double width = 0;
  for (const auto& l : lines) width = std::max(width, TextWidth(l));
  // The frame is as wide as the widest estimated line plus a margin on each side.
  const double w = (width + 2 * kMargin) * h;
  const double height = LegendBlockHeight(lines.size(), h);
  const double x = corner[0], y = corner[1];
  // Corners run from the top-left clockwise, with y going down.
  auto frame = space.AddLightWeightPolyline({x, y, x + w, y, x + w, y - height, x, y - height});
  frame->SetClosed(true);
  frame->SetLayer(opts.layer);
  for (std::size_t i = 0; i < lines.size(); ++i)
    Text(space, opts.layer, lines[i], x + kMargin * h, y - (kMargin + 1 + i * kPitch) * h, h);
}

void DrawDiagramLegend(automation::IGcadApplication& app, automation::IGcadBlock& space, const TLegendOptions& opts,
                       const TLegendExtents& extents, const TSunSettings& sun, const TLegendWindow& window,
                       double planeHeightM) {
  // Returning here also skips creating the layer when the legend is off.
  if (!opts.on) return;
  DrawLegend(app, space, opts, LegendCorner(opts, extents), LegendLines(sun, window, planeHeightM));
}

void DrawSunTable(automation::IGcadApplication& app, automation::IGcadBlock& space, const TLegendOptions& opts,
                  const std::array<double, 2>& corner, const TSunSettings& sun, double step) {
  cad::AddLayer(app, opts.layer);
  const bool standard = sun.GB_jikokukei == kClockStandard;
  std::vector<std::string> header = {"時刻", "方位角", "高度", "日影倍率", "日影方向"};
  // The true-solar-time column exists only on the standard clock; each row inserts its cell at the
  // same position.
  if (standard) header.insert(header.begin() + 1, "真太陽時");
  std::vector<std::vector<std::string>> rows;
  for (const TSunTableRow& r : SunTableRows(sun, step)) {
    std::vector<std::string> cells = {base::TimeToHM(r.t)};
    if (standard) cells.push_back(base::TimeToHM(r.solarTime));
    if (r.up) {
      for (const std::string& c : {Fixed(r.azimuthDeg, 2) + "°", Fixed(r.altitudeDeg, 2) + "°", Fixed(r.ratio, 3),
                                   Fixed(r.directionDeg, 2) + "°"})
        cells.push_back(c);
    } else {
      // Four dashes fill the azimuth, altitude, ratio and direction cells, so each row matches the
      // header's column count.
      cells.insert(cells.end(), 4, "-");
    }
    rows.push_back(std::move(cells));
  }

  const double h = opts.textHeight;
  std::vector<double> widths(header.size(), 0);
  auto widen = [&](const std::vector<std::string>& cells) {
    for (std::size_t c = 0; c < cells.size(); ++c) widths[c] = std::max(widths[c], TextWidth(cells[c]));
  };
  widen(header);
  for (const auto& r : rows) widen(r);
  std::vector<double> xs = {corner[0]};
  // xs holds the column edges, one more than the column count; each column is its widest cell plus
  // two margins.
  for (double w : widths) xs.push_back(xs.back() + (w + 2 * kMargin) * h);
  const double rowH = kPitch * h;
  double y = corner[1];
  // The title sits one text height below the corner, and the grid starts one pitch lower.
  Text(space, opts.layer, "日影倍率表", corner[0], y - h, h);
  y -= rowH;
  const double top = y;
  const std::size_t nRows = rows.size() + 1;
  // nRows counts the header, so nRows + 1 horizontal rules bound the rows.
  for (std::size_t r = 0; r <= nRows; ++r) Rule(space, opts.layer, xs.front(), top - r * rowH, xs.back(), top - r * rowH);
  for (double x : xs) Rule(space, opts.layer, x, top, x, top - nRows * rowH);
  auto writeRow = [&](const std::vector<std::string>& cells, std::size_t r) {
    // A text of height h is centred in a 1.6 h row: its baseline is 1.3 h below the row top,
    // leaving 0.3 h above and below.
    const double baseline = top - r * rowH - (kPitch + 1) / 2 * h;
    for (std::size_t c = 0; c < cells.size(); ++c) Text(space, opts.layer, cells[c], xs[c] + kMargin * h, baseline, h);
  };
  writeRow(header, 0);
  for (std::size_t r = 0; r < rows.size(); ++r) writeRow(rows[r], r + 1);

  // A copy with on set, so the legend is always drawn under the table even when opts.on is false.
  TLegendOptions legend = opts;
  legend.on = true;
  TLegendWindow window{sun.GB_kaisi, sun.GB_owari, StepHoursText(step)};
  // The legend corner is one text height below the grid, and the plane height is divided by 1000
  // before being passed as metres.
  DrawLegend(app, space, legend, {corner[0], top - nRows * rowH - h}, LegendLines(sun, window, sun.GB_takasa / 1000));
}

}  // namespace shado::diagrams
