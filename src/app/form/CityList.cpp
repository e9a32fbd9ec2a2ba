/*
 * Reads city items ("name,DD°MM′", with optional seconds and an optional longitude after a second
 * comma) from the built-in table or a text file, and turns one item into latitude fields and a
 * "D:M:S" longitude text. LoadCityFile reads the file through ReadTextFile and splits it with
 * ParseCityList. LatitudeOfCity and LongitudeOfCity first cut an item in two with SplitCity, then
 * pick each number out with FieldBetween, which takes the text between two marks.
 */
#include "app/form/CityList.h"

#include "app/form/Convert.h"
#include "app/form/TextCodec.h"

namespace shado::form {

const std::vector<std::string>& BuiltInCities() {
  // The prefectural offices' latitudes and, after the second comma, their longitudes east.
  static const std::vector<std::string> cities = {
    "基準  ,36°00′,135°00′", "北海道,43°04′,141°21′", "青森  ,40°49′,140°44′", "岩手  ,39°42′,141°09′",
    "宮城  ,38°16′,140°52′", "秋田  ,39°43′,140°06′", "山形  ,38°14′,140°22′", "福島  ,37°45′,140°28′",
    "茨城  ,36°22′,140°27′", "栃木  ,36°34′,139°53′", "群馬  ,36°23′,139°04′", "埼玉  ,35°51′,139°39′",
    "千葉  ,35°36′,140°07′", "東京  ,35°40′,139°41′", "神奈川,35°27′,139°38′", "新潟  ,37°54′,139°01′",
    "富山  ,36°42′,137°13′", "金沢  ,36°34′,136°38′", "福井  ,36°04′,136°13′", "山梨  ,35°40′,138°34′",
    "長野  ,36°39′,138°11′", "岐阜  ,35°23′,136°43′", "静岡  ,34°58′,138°23′", "愛知  ,35°11′,136°54′",
    "三重  ,34°44′,136°30′", "滋賀  ,35°00′,135°52′", "京都  ,35°01′,135°46′", "大阪  ,34°41′,135°31′",
    "兵庫  ,34°41′,135°11′", "奈良  ,34°41′,135°50′", "和歌山,34°13′,135°10′", "鳥取  ,35°30′,134°14′",
    "島根  ,35°28′,133°03′", "岡山  ,34°39′,133°56′", "広島  ,34°24′,132°28′", "山口  ,34°11′,131°28′",
    "徳島  ,34°04′,134°34′", "香川  ,34°20′,134°03′", "愛媛  ,33°50′,132°46′", "高知  ,33°33′,133°32′",
    "福岡  ,33°36′,130°25′", "佐賀  ,33°15′,130°18′", "長崎  ,32°44′,129°52′", "熊本  ,32°47′,130°44′",
    "大分  ,33°14′,131°37′", "宮崎  ,31°54′,131°25′", "鹿児島,31°36′,130°33′", "沖縄  ,26°12′,127°41′"};
  return cities;
}

std::vector<std::string> ParseCityList(std::string_view text) {
  std::vector<std::string> items;
  std::size_t pos = 0;
  // Using <= lets a last line without a newline be read. For "a\nb", "a" is read at pos 0 and "b"
  // at pos 2; pos then becomes 4 and the loop stops. A trailing newline leaves one empty pass,
  // which is skipped.
  while (pos <= text.size()) {
    auto end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Trim only decides whether a line counts; the stored item keeps its blanks, with just the CR
    // removed.
    if (!Trim(line).empty()) items.emplace_back(line);
    pos = end + 1;
  }
  return items;
}

std::optional<std::vector<std::string>> LoadCityFile(const std::filesystem::path& path) {
  auto text = ReadTextFile(path);
  if (!text) return std::nullopt;
  auto items = ParseCityList(*text);
  if (items.empty()) return std::nullopt;
  return items;
}

std::string FieldBetween(std::string_view text, std::string_view mark1, std::string_view mark2) {
  // Uses the last mark1, so in "東京  ,35°40′" the degrees start after the name's comma.
  const auto p1 = text.rfind(mark1);
  if (p1 == std::string_view::npos) return {};
  const std::string_view rest = text.substr(p1 + mark1.size());
  const auto p2 = rest.find(mark2);
  // When mark2 comes right after mark1 (p2 == 0), the field is missing, which gives empty.
  if (p2 == std::string_view::npos || p2 == 0) return {};
  return Trim(rest.substr(0, p2));
}

namespace {

// The latitude part and the longitude part of an item: the longitude follows a comma after the
// latitude's degree mark.
std::pair<std::string_view, std::string_view> SplitCity(std::string_view item) {
  // The search is for the UTF-8 bytes of the degree mark. The name's comma comes before it, so the
  // comma found next is the second one. "東京  ,35°40′,139°41′" splits into "東京  ,35°40′" and
  // "139°41′". Without a degree mark or a following comma, the whole item is the latitude.
  const auto deg = item.find("°");
  if (deg == std::string_view::npos) return {item, {}};
  const auto comma = item.find(',', deg);
  if (comma == std::string_view::npos) return {item, {}};
  return {item.substr(0, comma), item.substr(comma + 1)};
}

}  // namespace

std::string LongitudeOfCity(std::string_view item) {
  const std::string_view lon = SplitCity(item).second;
  if (lon.empty()) return {};
  // The leading comma gives FieldBetween a mark in front of the degrees. "139°41′" becomes
  // ",139°41′", which gives "139", "41" and no seconds, so the result is "139:41:00".
  const std::string text = "," + std::string(lon);
  const std::string d = FieldBetween(text, ",", "°");
  if (d.empty()) return {};
  std::string m = FieldBetween(text, "°", "′");
  std::string s = FieldBetween(text, "′", "″");
  return d + ":" + (m.empty() ? "00" : m) + ":" + (s.empty() ? "00" : s);
}

TLatitudeText LatitudeOfCity(std::string_view item) {
  item = SplitCity(item).first;
  TLatitudeText t;
  t.Degrees = FieldBetween(item, ",", "°");
  // The default of 36 degrees matches the reference item.
  if (t.Degrees.empty()) t.Degrees = "36";
  t.Minutes = FieldBetween(item, "°", "′");
  if (t.Minutes.empty()) t.Minutes = "00";
  t.Seconds = FieldBetween(item, "′", "″");
  if (t.Seconds.empty()) t.Seconds = "00";
  return t;
}

}  // namespace shado::form
