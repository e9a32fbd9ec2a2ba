// The city list of the latitude box: "name,DD°MM′" items, optionally with seconds "SS″", and
// optionally a longitude after a second comma: "name,DD°MM′,DDD°MM′".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shado::form {

// The 48 built-in items: the reference latitude, then the prefectures from north to south.
const std::vector<std::string>& BuiltInCities();

// Lines of a city file (UTF-8 text); line ends LF or CRLF; blank lines are skipped.
std::vector<std::string> ParseCityList(std::string_view text);

// Items of the city file at path (UTF-8, or Shift-JIS when not valid UTF-8); nullopt when the file is
// missing or unreadable or holds no item, so the caller keeps the list it has.
std::optional<std::vector<std::string>> LoadCityFile(const std::filesystem::path& path);

// The text between two marks: empty when mark1 does not occur; otherwise the text after the last mark1,
// up to mark2, trimmed -- empty when mark2 does not follow at least one character after it.
std::string FieldBetween(std::string_view text, std::string_view mark1, std::string_view mark2);

struct TLatitudeText {
  std::string Degrees;  // Edit3
  std::string Minutes;  // Edit5
  std::string Seconds;  // Edit23
};

// The latitude fields of a city item: "東京  ,35°40′" gives "35", "40", "00"; a missing degree field
// gives "36", missing minutes or seconds give "00".
// A longitude field after the latitude is left out.
TLatitudeText LatitudeOfCity(std::string_view item);

// The longitude of a city item as 経度 takes it ("139:41:00"); empty when the line has none.
std::string LongitudeOfCity(std::string_view item);

}  // namespace shado::form
