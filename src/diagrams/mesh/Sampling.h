// The sampling of the day that the equal-time drawings share (on the ground and
// on a wall): how many samples a window holds, the count a duration needs, and
// the clock and elapsed-time text of their status lines.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/Sun.h"

namespace shado::diagrams {

inline constexpr int kCoarseCells = 480;             // cells of the range pass
inline constexpr double kCoarseStepMinutes = 2;      // step of the range pass
inline constexpr double kLevelTolerance = 0.00001;
inline constexpr int kMaxSamples = 0xFFFF;           // what a 16-bit counter holds

// The samples of a window: N = trunc(window minutes / step); samples 1 .. N - 1
// (the window's own ends are not sampled). A hair of slack keeps a window
// that is a whole number of steps from losing one to rounding.
inline int StepCount(const TSunSettings& sun, double stepMinutes) {
  const double n = std::trunc((sun.GB_owari - sun.GB_kaisi) * 60 / stepMinutes + 1e-9);
  if (!(n > 0)) return 0;
  return n > 1e9 ? 1000000000 : static_cast<int>(n);
}

// Threshold in samples of a duration: hours * 60 / step, one less when
// `lowerFullWindow` and the duration is the whole window (whose ends are not
// sampled); at least one.
inline int SampleThreshold(double hours, double stepMinutes, double windowHours, bool lowerFullWindow = true) {
  double t = hours * 60 / stepMinutes;
  if (lowerFullWindow && hours >= windowHours) t -= 1;
  return static_cast<int>(std::max(1.0, std::ceil(t - kLevelTolerance)));
}

// "h:mm:ss" of a duration in seconds.
inline std::string ElapsedText(double seconds) {
  const long s = std::lround(std::max(0.0, seconds));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

}  // namespace shado::diagrams
