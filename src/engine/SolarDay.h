// The sun on a calendar date: declination and equation of time.
//
// The formula is the low-precision solar position of the NOAA solar calculator (after Meeus,
// "Astronomical Algorithms", ch. 25): geometric mean longitude and anomaly of the sun, its
// equation of centre, the apparent longitude corrected for nutation and aberration, and the
// obliquity of the ecliptic; declination = asin(sin(obliquity) * sin(apparent longitude)) and the
// equation of time from the mean longitude, the anomaly, the eccentricity and y = tan^2(obl/2).
// For the years 1900-2100 it agrees with the astronomical almanac to about 0.01 degree of
// declination and a few seconds of the equation of time.
//
// Everything here is numbers: dates come as year, month and day, instants as Julian days (UT).
#pragma once

namespace shado {

// The year a month and day without a year are taken in: the middle of the leap-year cycle, so the
// equinoxes and solstices fall near their mean clock times. 29 February without a year is taken
// in the leap year after it (kLeapReferenceYear).
inline constexpr int kReferenceYear = 2026;
inline constexpr int kLeapReferenceYear = 2028;

// Japan Standard Time: the 135 degrees east meridian, UT + 9 h.
inline constexpr double kStandardMeridianDeg = 135.0;
inline constexpr double kStandardUtcOffsetHours = 9.0;

// True for a date of the Gregorian calendar (year 1..9999).
bool ValidDate(int year, int month, int day);

// Julian day at 0:00 UT of the date.
double JulianDayAt0hUT(int year, int month, int day);

struct TSolarDay {
  double DeclinationDeg = 0;  // solar declination, degrees (north positive)
  double EquationMin = 0;     // equation of time, minutes (true solar time minus mean solar time)
};

// The sun at an instant (Julian day, UT).
TSolarDay SolarDayAt(double julianDay);

// True solar time (hours) at a standard clock time (JST, hours) on a site at longitude lonDeg
// (east positive) for the equation of time eqMin: clock + (lon - 135) / 15 + eq / 60.
double SolarTimeOfClock(double clockHours, double lonDeg, double eqMin);

}  // namespace shado
