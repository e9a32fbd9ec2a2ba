/*
 * Turns the sun settings into legend texts. Private helpers format signed degrees, the equation of
 * time, the day, the clock and the latitude. The public functions assemble these into the legend
 * lines and the one-line summary, format steps and D°MM′SS″ degrees, and count the window's steps.
 * SunTableRows evaluates SunInstantAt, GetTaiyouIti and ShadowAngle at each counted time to fill
 * the sun table.
 */
#include "diagrams/legend/Legend.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "base/Angles.h"
#include "base/TimeText.h"

namespace shado::diagrams {

namespace {

std::string Format(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

std::string SignedDegrees(double deg) {
  std::string s = Format("%+.2f", deg);
  // Rounding a tiny negative such as -0.001 prints "-0.00", so a zero always shows as +0.00.
  if (s == "-0.00") s = "+0.00";
  return s + "°";
}

std::string EquationText(double minutes) {
  // Splits whole seconds of the absolute value, so minutes and seconds are never negative: -3.75
  // gives 225 s, printed "-3分45秒". A value that rounds to 0 s takes "+".
  const long total = std::lround(std::fabs(minutes) * 60);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%ld分%02ld秒", minutes < 0 && total > 0 ? "-" : "+", total / 60, total % 60);
  return buf;
}

std::string DayText(const TSunSettings& sun) {
  static const char* const seasons[] = {"冬至", "春秋分", "夏至"};
  const double declDeg = sun.Sekii * base::kRadToDeg;
  switch (sun.GB_hiduke) {
    case kDayDate: {
      char date[32];
      // A positive year gives a full year-month-day date; otherwise only the month and day are
      // shown.
      if (sun.GB_nen > 0)
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", sun.GB_nen, sun.GB_tuki, sun.GB_hi);
      else
        std::snprintf(date, sizeof date, "%d月%d日", sun.GB_tuki, sun.GB_hi);
      return std::string(date) + " (赤緯 " + SignedDegrees(declDeg) + ")";
    }
    case kDayDeclination:
      return "赤緯 " + SignedDegrees(declDeg) + " (指定)";
    default: {
      // An out-of-range season index falls back to the first entry.
      const int k = sun.GB_kisetu >= 0 && sun.GB_kisetu <= 2 ? sun.GB_kisetu : 0;
      return std::string(seasons[k]) + " (赤緯 " + SignedDegrees(declDeg) + ")";
    }
  }
}

std::string ClockText(const TSunSettings& sun) {
  // Any clock other than the standard one gets the solar-time text, without an equation of time.
  if (sun.GB_jikokukei != kClockStandard) return "真太陽時";
  return "中央標準時 (東経135°基準, 均時差 " + EquationText(sun.Kinjisa) + ")";
}

std::string LatitudeText(const TSunSettings& sun) {
  return DegreesText(sun.GB_idodo + sun.GB_idohun / 60 + sun.GB_idobyou / 3600);
}

}  // namespace

std::string DegreesText(double degrees) {
  const bool negative = degrees < 0;
  // Rounds to whole seconds before splitting, so carries move up: 35.99999 gives 129600 s, printed
  // 36°00′00″. No minus sign is shown when the value rounds to zero.
  long seconds = std::lround(std::fabs(degrees) * 3600);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%ld°%02ld′%02ld″", negative && seconds > 0 ? "-" : "", seconds / 3600,
                seconds / 60 % 60, seconds % 60);
  return buf;
}

std::string StepHoursText(double hours) {
  // Rounds to whole minutes: 0.25 gives 15, printed "0:15"; 1.5 gives "1:30".
  const long minutes = std::lround(hours * 60);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld", minutes / 60, minutes % 60);
  return buf;
}

// %g drops trailing zeros, so 30 prints "30秒".
std::string StepSecondsText(double seconds) { return Format("%g", seconds) + "秒"; }

std::vector<std::string> LegendLines(const TSunSettings& sun, const TLegendWindow& window, double planeHeightM) {
  std::vector<std::string> lines;
  std::string place = "緯度 " + LatitudeText(sun);
  if (sun.GB_jikokukei == kClockStandard) place += "  経度 " + DegreesText(sun.GB_keido);
  lines.push_back(place);
  lines.push_back("日 " + DayText(sun));
  lines.push_back("時刻 " + ClockText(sun));
  std::string span = "時間帯 " + base::TimeToHM(window.first + 1e-9) + "～" + base::TimeToHM(window.last + 1e-9);
  if (!window.step.empty()) span += "  間隔 " + window.step;
  lines.push_back(span);
  lines.push_back("測定面 " + Format("%.2f", planeHeightM) + " m");
  lines.push_back("真北 " + Format("%.2f", sun.GB_kita) + "°");
  return lines;
}

std::string LegendSummary(const TSunSettings& sun) {
  std::string s = "緯度 " + LatitudeText(sun);
  if (sun.GB_jikokukei == kClockStandard) s += ", 経度 " + DegreesText(sun.GB_keido);
  return s + ", " + DayText(sun) + ", " + ClockText(sun);
}

int WindowStepCount(double first, double last, double step) {
  // The negated test also rejects a NaN step, along with zero, negative steps and a reversed
  // window.
  if (!(step > 0) || first > last) return 0;
  // The epsilon keeps a quotient such as 79.9999999999 from flooring to 79; 8 to 16 by 0.1 gives
  // 81 times.
  return static_cast<int>(std::floor((last - first) / step + 1e-9)) + 1;
}

std::vector<TSunTableRow> SunTableRows(const TSunSettings& sun, double step) {
  std::vector<TSunTableRow> rows;
  const int n = WindowStepCount(sun.GB_kaisi, sun.GB_owari, step);
  rows.reserve(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    TSunTableRow r;
    // Each time is computed from the first one rather than accumulated, so error does not build up
    // over many steps.
    r.t = sun.GB_kaisi + k * step;
    r.solarTime = SunInstantAt(sun, r.t).solarTime;
    // When the sun is down these keep the row's zero defaults and up stays false.
    double azimuth = 0, ratio = 1;
    r.up = GetTaiyouIti(sun, r.t, azimuth, ratio);
    if (r.up) {
      r.azimuthDeg = azimuth * base::kRadToDeg;
      // The ratio is shadow length per unit height, the cotangent of the altitude, so a ratio of 1
      // gives 45°.
      r.altitudeDeg = std::atan(1 / ratio) * base::kRadToDeg;
      r.ratio = ratio;
      // fmod keeps the sign, so a negative result is shifted into 0..360: -90 becomes 270.
      double direction = std::fmod(static_cast<double>(ShadowAngle(sun, azimuth)) * base::kRadToDeg, 360.0);
      if (direction < 0) direction += 360;
      r.directionDeg = direction;
    }
    rows.push_back(r);
  }
  return rows;
}

}  // namespace shado::diagrams
