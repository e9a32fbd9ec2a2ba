// The sun settings as the user typed them into the window, and their reading
// into the numbers the engine takes.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/Outline.h"
#include "engine/Sun.h"

namespace shado::form {

// The texts of the sun settings. The defaults are the startup values.
struct TSunTexts {
  std::string LatitudeDeg = "36";   // latitude, degrees
  std::string LatitudeMin = "0";    // latitude, minutes
  std::string LatitudeSec = "0";    // latitude, seconds
  std::string North = "90.0";       // true north: drawing angle of north, degrees
  std::string FirstTime = "8.0";    // first solar time, decimal hours
  std::string LastTime = "16.0";    // last solar time
  std::string PlaneHeight = "4.0";  // measurement-plane height, metres
  std::int32_t Season = 0;          // 0 winter solstice, 1 equinox, 2 summer solstice
  std::int32_t DayChoice = kDaySeason;  // the season, a date or a declination
  std::string Date = "12-22";       // MM-DD or YYYY-MM-DD (read with kDayDate)
  std::string Declination = "-23.45";  // degrees (read with kDayDeclination)
  std::int32_t Clock = kClockSolar;    // true solar time or the standard clock
  std::string Longitude = "135";    // degrees east, decimal or D:M:S (read with kClockStandard)
};

// Problems of the sun texts other than "not a number", as the window says them.
inline constexpr const char* kNotADate = "は日付ではありません（MM-DD または YYYY-MM-DD）";
inline constexpr const char* kNoSuchDate = "は存在しない日付です";
inline constexpr const char* kLongitudeRange = "は経度の範囲（-180～180）の外です";
inline constexpr const char* kDeclinationRange = "は赤緯の範囲（-23.5～23.5）の外です";

// "MM-DD" or "YYYY-MM-DD" (year 0 when not given). False when the text has not that form; a form
// with a day the month has not (30 February) is read and left to ValidDate.
bool ParseDateText(std::string_view text, int& year, int& month, int& day);
// Degrees as a decimal ("139.77", "-0.5") or D:M[:S] ("139:46:12"). False when it is neither.
bool ParseDegreesText(std::string_view text, double& degrees);

// A text that is not a number. field() names the setting as TSunTexts does
// (e.g. "LatitudeDeg"), text() what it held.
// Other problems (a date that does not exist, a longitude out of range, a
// time when the sun is not up) carry their words in problem().
class TSunInputError : public std::runtime_error {
 public:
  TSunInputError(std::string field, std::string text);
  TSunInputError(std::string field, std::string text, std::string problem);
  const std::string& field() const { return field_; }
  const std::string& text() const { return text_; }
  // Empty for a text that is not a number; otherwise what is wrong, after the quoted text.
  const std::string& problem() const { return problem_; }

 private:
  std::string field_;
  std::string text_;
  std::string problem_;
};

// The numbers of the texts. Throws TSunInputError for the first text that is
// not a number, and for a date, declination or longitude that cannot be (field
// "Date", "Declination", "Longitude").
TSunInput ReadSunTexts(const TSunTexts& texts);

// The preamble of every shadow command: reads the texts and sets the sun
// constants from them (shado::SetSunConstants). Throws TSunInputError for a
// text that is not a number, and, away from the regulation's sun, for a first
// or last time when the sun is not up ("FirstTime", "LastTime"); `sun` is then
// left unchanged.
void SetSunConstants(TSunSettings& sun, const TSunTexts& texts);

// Convenience: the settings of the given texts.
TSunSettings MakeSunSettings(const TSunTexts& texts);

// Extents of the building and all its shadows over the day (shado::GetShadoHani),
// with `sun` first refreshed from `texts` as SetSunConstants does (and throwing
// as it does). Returns false, touching nothing, when the building is empty.
bool GetShadoHani(const TLineList& AryLineEnt, TSunSettings& sun, const TSunTexts& texts,
                  double& xmin, double& ymin, double& xmax, double& ymax);

}  // namespace shado::form
