// What a diagram was made with, as the lines of its legend, and the sun table
// of the window (日影倍率表) as rows. Plain texts and numbers; no CAD.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/Sun.h"

namespace shado::diagrams {

// The window of a diagram and its step, as the legend names them.
struct TLegendWindow {
  double first = 8, last = 16;  // first and last time on the user's clock (decimal hours)
  std::string step;             // the step as the diagram says it: "1:00", "30秒"
};

// The legend's lines: latitude (and longitude when the clock is the standard
// one), the day with its declination, the time system, the window and step,
// the measurement-plane height (metres) and the drawing angle of true north.
std::vector<std::string> LegendLines(const TSunSettings& sun, const TLegendWindow& window, double planeHeightM);

// The assumptions in one line, for a verdict or a message: "緯度 36°00′00″, 冬至 (赤緯 -23.45°), 真太陽時".
std::string LegendSummary(const TSunSettings& sun);

// Step texts: "1:00" for hours, "30秒" for seconds.
std::string StepHoursText(double hours);
std::string StepSecondsText(double seconds);

// Degrees as D°MM′SS″ (sign in front).
std::string DegreesText(double degrees);

// How a diagram writes its legend: on or off, its layer, its text height and
// where its top-left corner goes (unset: beside the diagram).
struct TLegendOptions {
  bool on = true;
  std::string layer = "SHADO_HANREI";
  double textHeight = 300;
  std::optional<std::array<double, 2>> at;
};

// A legend to write: how, with which sun, window and plane height (metres).
struct TLegendRequest {
  TLegendOptions options;
  TSunSettings sun;
  TLegendWindow window;
  double planeHeightM = 0;
};

// One row of the sun table.
struct TSunTableRow {
  double t = 0;            // the time as given (clock)
  double solarTime = 0;    // its true solar time
  bool up = false;         // a sun position exists
  double azimuthDeg = 0;   // from south, positive west
  double altitudeDeg = 0;
  double ratio = 0;        // shadow length per unit height
  double directionDeg = 0; // drawing direction of the shadows, 0..360 counter-clockwise from +x
};

// The rows of the window from the first to the last time by `step` hours. The
// times are counted (first + k * step), so small steps do not drift.
std::vector<TSunTableRow> SunTableRows(const TSunSettings& sun, double step);

// The number of steps from first to last (inclusive), robust against rounding.
int WindowStepCount(double first, double last, double step);

}  // namespace shado::diagrams
