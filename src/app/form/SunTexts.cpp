/*
 * Turns the sun settings typed into the window into the engine's numbers, and checks them before
 * the engine sees them. ReadSunTexts reads the fields in a fixed order and throws TSunInputError
 * naming the first bad one; the date and the longitude go through ParseDateText and
 * ParseDegreesText. SetSunConstants reads, sets the constants on a copy, and checks that the sun
 * is up at the first and last times before it commits, so a throw leaves the caller's settings as
 * they were. MakeSunSettings and GetShadoHani wrap the engine calls of the same names with this
 * reading.
 */
#include "app/form/SunTexts.h"

#include <cmath>

#include "base/TimeText.h"
#include "geometry/Geometry.h"

namespace shado::form {

// Two-argument form: the not-a-number case, so problem() stays empty.
TSunInputError::TSunInputError(std::string field, std::string text)
    : std::runtime_error(field + ": '" + text + "' is not a valid number"),
      field_(std::move(field)),
      text_(std::move(text)) {}

TSunInputError::TSunInputError(std::string field, std::string text, std::string problem)
    : std::runtime_error(field + ": '" + text + "' " + problem),
      field_(std::move(field)),
      text_(std::move(text)),
      problem_(std::move(problem)) {}

namespace {

// Accepts one to four decimal digits only, with no sign or space. The four-digit cap keeps v at
// most 9999, so the int never overflows. On failure v may be left partly built.
bool WholeNumber(std::string_view s, int& v) {
  if (s.empty() || s.size() > 4) return false;
  v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  return true;
}

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

// Splits at each '-' or '/', and the two may be mixed. "2024-12-22" gives 2024, 12, 22; "12/22"
// gives year 0, 12, 22. Text with no separator fails the n < 2 test, and an empty part fails in
// WholeNumber.
bool ParseDateText(std::string_view text, int& year, int& month, int& day) {
  text = TrimView(text);
  std::string_view parts[3];
  int n = 0;
  while (true) {
    const auto dash = text.find_first_of("-/");
    // Tested before storing, so a fourth part ("1-2-3-4") is refused rather than written past
    // parts.
    if (n == 3) return false;
    parts[n++] = text.substr(0, dash);
    if (dash == std::string_view::npos) break;
    text.remove_prefix(dash + 1);
  }
  if (n < 2) return false;
  year = 0;
  // A year, when given, must be exactly four digits.
  if (n == 3 && (parts[0].size() != 4 || !WholeNumber(parts[0], year))) return false;
  const std::string_view m = parts[n - 2], d = parts[n - 1];
  return m.size() <= 2 && d.size() <= 2 && WholeNumber(m, month) && WholeNumber(d, day);
}

// Without a colon, the whole text is read as a decimal. With colons, each later part is divided by
// a further 60: "139:46:12" is 139 + 46/60 + 12/3600 ≈ 139.77.
bool ParseDegreesText(std::string_view text, double& degrees) {
  text = TrimView(text);
  if (text.find(':') == std::string_view::npos) return TextToNumber(text, degrees);
  // Only a leading '-' negates; it applies to the whole total, so "-0:30" is -0.5.
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  double total = 0, unit = 1;
  int n = 0;
  while (true) {
    const auto colon = text.find(':');
    double v = 0;
    const std::string_view part = text.substr(0, colon);
    // A sign inside a part, an empty part ("1::2") and a fourth part are all refused.
    if (part.empty() || part.front() == '-' || part.front() == '+' || !TextToNumber(part, v) || ++n > 3) return false;
    // Minutes and seconds must be below 60; the degrees part is not limited here.
    if (n > 1 && v >= 60) return false;
    total += v / unit;
    unit *= 60;
    if (colon == std::string_view::npos) break;
    text.remove_prefix(colon + 1);
  }
  degrees = negative ? -total : total;
  return true;
}

namespace {

// The throw carries no problem text, so the window reports it as "not a valid number".
double ReadNumber(const char* field, const std::string& text) {
  double v = 0;
  if (!TextToNumber(text, v)) throw TSunInputError(field, text);
  return v;
}

}  // namespace

// Reads in a fixed order, so the first bad field in that order is the one reported. The date and
// declination are read only for their day choice, and the longitude only for the standard clock,
// so a bad text in an unused field never throws.
TSunInput ReadSunTexts(const TSunTexts& texts) {
  TSunInput in;
  in.LatitudeDeg = ReadNumber("LatitudeDeg", texts.LatitudeDeg);
  in.LatitudeMin = ReadNumber("LatitudeMin", texts.LatitudeMin);
  in.LatitudeSec = ReadNumber("LatitudeSec", texts.LatitudeSec);
  in.North = ReadNumber("North", texts.North);
  in.PlaneHeight = ReadNumber("PlaneHeight", texts.PlaneHeight);
  in.Season = texts.Season;
  in.FirstTime = ReadNumber("FirstTime", texts.FirstTime);
  in.LastTime = ReadNumber("LastTime", texts.LastTime);
  in.DayChoice = texts.DayChoice;
  in.Clock = texts.Clock;
  if (in.DayChoice == kDayDate) {
    if (!ParseDateText(texts.Date, in.Year, in.Month, in.Day)) throw TSunInputError("Date", texts.Date, kNotADate);
    // Year 0 means no year was typed. Validity is then checked in a reference year, or in a leap
    // one for 29 February, so "02-29" without a year is accepted.
    const int year = in.Year > 0 ? in.Year : (in.Month == 2 && in.Day == 29 ? kLeapReferenceYear : kReferenceYear);
    if (!ValidDate(year, in.Month, in.Day)) throw TSunInputError("Date", texts.Date, kNoSuchDate);
  } else if (in.DayChoice == kDayDeclination) {
    in.DeclinationDeg = ReadNumber("Declination", texts.Declination);
    // Written as a negation, so a NaN also fails the range test.
    if (!(std::fabs(in.DeclinationDeg) <= 23.5)) throw TSunInputError("Declination", texts.Declination, kDeclinationRange);
  }
  if (in.Clock == kClockStandard) {
    if (!ParseDegreesText(texts.Longitude, in.LongitudeDeg)) throw TSunInputError("Longitude", texts.Longitude);
    if (!(std::fabs(in.LongitudeDeg) <= 180)) throw TSunInputError("Longitude", texts.Longitude, kLongitudeRange);
  }
  return in;
}

namespace {

// A first or last time when the sun is not up: its true solar time, and before sunrise or after sunset.
void CheckSunIsUp(const TSunSettings& sun, const char* field, const std::string& text, double t) {
  // No check under the regulation's sun. Otherwise the message gives the true solar time, clamped
  // at zero, and calls it before sunrise when it is before noon.
  if (RegulationSun(sun) || SunIsUp(sun, t)) return;
  const TSunInstant i = SunInstantAt(sun, t);
  std::string problem = "の太陽が出ていません（真太陽時 " + base::TimeToHM(i.solarTime < 0 ? 0 : i.solarTime) + "、";
  problem += i.solarTime < 12 ? "日の出前）" : "日の入り後）";
  throw TSunInputError(field, text, problem);
}

}  // namespace

void SetSunConstants(TSunSettings& sun, const TSunTexts& texts) {
  // Everything is read and checked first, so that a bad text leaves the settings untouched.
  const TSunInput in = ReadSunTexts(texts);
  // The engine sets the new constants on the copy s. The sun-up checks need those new constants,
  // so sun is assigned only after both checks pass.
  TSunSettings s = sun;
  shado::SetSunConstants(s, in);
  CheckSunIsUp(s, "FirstTime", texts.FirstTime, in.FirstTime);
  CheckSunIsUp(s, "LastTime", texts.LastTime, in.LastTime);
  sun = s;
}

TSunSettings MakeSunSettings(const TSunTexts& texts) { return shado::MakeSunSettings(ReadSunTexts(texts)); }

bool GetShadoHani(const TLineList& AryLineEnt, TSunSettings& sun, const TSunTexts& texts,
                  double& xmin, double& ymin, double& xmax, double& ymax) {
  // Returns before reading anything, so an empty building never throws and sun is untouched.
  if (AryLineEnt.empty()) return false;
  SetSunConstants(sun, texts);
  return shado::GetShadoHani(AryLineEnt, sun, xmin, ymin, xmax, ymax);
}

}  // namespace shado::form
