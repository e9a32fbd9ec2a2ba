/*
 * Turns a calendar date into a Julian day, and a Julian day into the sun's declination and
 * equation of time, then shifts a standard clock time to true solar time. The helpers are pure
 * functions with no shared state.
 */
#include "engine/SolarDay.h"

#include <cmath>

#include "base/Angles.h"

namespace shado {

namespace {

constexpr double kDeg = base::kDegToRad;

// fmod keeps the sign of its argument, so −30 stays −30 there and becomes 330 here.
double Wrap360(double a) {
  a = std::fmod(a, 360.0);
  return a < 0 ? a + 360 : a;
}

}  // namespace

bool ValidDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int n = month == 2 && leap ? 29 : days[month - 1];
  return day <= n;
}

// Check: 2000-01-01 becomes year 1999, month 13, a = 19, b = −13, and 2452653 + 428 + 1 − 13 −
// 1524.5 = 2451544.5.
double JulianDayAt0hUT(int year, int month, int day) {
  // Meeus, ch. 7, for the Gregorian calendar.
  if (month <= 2) {
    year -= 1;
    month += 12;
  }
  const int a = year / 100;
  const int b = 2 - a + a / 4;
  return std::floor(365.25 * (year + 4716)) + std::floor(30.6001 * (month + 1)) + day + b - 1524.5;
}

TSolarDay SolarDayAt(double julianDay) {
  const double T = (julianDay - 2451545.0) / 36525.0;  // Julian centuries since J2000.0
  const double L0 = Wrap360(280.46646 + T * (36000.76983 + T * 0.0003032));  // mean longitude
  const double M = 357.52911 + T * (35999.05029 - 0.0001537 * T);            // mean anomaly
  const double e = 0.016708634 - T * (0.000042037 + 0.0000001267 * T);       // eccentricity
  const double C = std::sin(M * kDeg) * (1.914602 - T * (0.004817 + 0.000014 * T)) +
                   std::sin(2 * M * kDeg) * (0.019993 - 0.000101 * T) + std::sin(3 * M * kDeg) * 0.000289;
  const double trueLong = L0 + C;
  const double omega = 125.04 - 1934.136 * T;
  const double lambda = trueLong - 0.00569 - 0.00478 * std::sin(omega * kDeg);  // apparent longitude
  const double eps0 = 23 + (26 + (21.448 - T * (46.815 + T * (0.00059 - T * 0.001813))) / 60) / 60;
  const double eps = eps0 + 0.00256 * std::cos(omega * kDeg);  // corrected obliquity

  TSolarDay d;
  d.DeclinationDeg = std::asin(std::sin(eps * kDeg) * std::sin(lambda * kDeg)) / kDeg;
  const double y = std::pow(std::tan(eps * kDeg / 2), 2);
  const double eq = y * std::sin(2 * L0 * kDeg) - 2 * e * std::sin(M * kDeg) +
                    4 * e * y * std::sin(M * kDeg) * std::cos(2 * L0 * kDeg) -
                    0.5 * y * y * std::sin(4 * L0 * kDeg) - 1.25 * e * e * std::sin(2 * M * kDeg);
  // eq is in radians; dividing by kDeg turns it into degrees, and at 4 minutes per degree into
  // minutes.
  d.EquationMin = 4 * eq / kDeg;
  return d;
}

// At longitude 139.5 with an equation of −12 min, clock 12.0 gives 12 + 0.3 − 0.2 = 12.1 h.
double SolarTimeOfClock(double clockHours, double lonDeg, double eqMin) {
  return clockHours + (lonDeg - kStandardMeridianDeg) / 15 + eqMin / 60;
}

}  // namespace shado
