#include "app/form/CityList.h"

#include "app/form/Convert.h"
#include "app/form/TextCodec.h"

namespace shado::form {

const std::vector<std::string>& BuiltInCities() {
  static const std::vector<std::string> cities = {
    "基準  ,36°00′", "北海道,43°04′", "青森  ,40°49′", "岩手  ,39°42′", "宮城  ,38°16′", "秋田  ,39°43′",
    "山形  ,38°14′", "福島  ,37°45′", "茨城  ,36°22′", "栃木  ,36°34′", "群馬  ,36°23′", "埼玉  ,35°51′",
    "千葉  ,35°36′", "東京  ,35°40′", "神奈川,35°27′", "新潟  ,37°54′", "富山  ,36°42′", "金沢  ,36°34′",
    "福井  ,36°04′", "山梨  ,35°40′", "長野  ,36°39′", "岐阜  ,35°23′", "静岡  ,34°58′", "愛知  ,35°11′",
    "三重  ,34°44′", "滋賀  ,35°00′", "京都  ,35°01′", "大阪  ,34°41′", "兵庫  ,34°41′", "奈良  ,34°41′",
    "和歌山,34°13′", "鳥取  ,35°30′", "島根  ,35°28′", "岡山  ,34°39′", "広島  ,34°24′", "山口  ,34°11′",
    "徳島  ,34°04′", "香川  ,34°20′", "愛媛  ,33°50′", "高知  ,33°33′", "福岡  ,33°36′", "佐賀  ,33°15′",
    "長崎  ,32°44′", "熊本  ,32°47′", "大分  ,33°14′", "宮崎  ,31°54′", "鹿児島,31°36′", "沖縄  ,26°12′"};
  return cities;
}

std::vector<std::string> ParseCityList(std::string_view text) {
  std::vector<std::string> items;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    auto end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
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
  const auto p1 = text.rfind(mark1);
  if (p1 == std::string_view::npos) return {};
  const std::string_view rest = text.substr(p1 + mark1.size());
  const auto p2 = rest.find(mark2);
  if (p2 == std::string_view::npos || p2 == 0) return {};
  return Trim(rest.substr(0, p2));
}

TLatitudeText LatitudeOfCity(std::string_view item) {
  TLatitudeText t;
  t.Degrees = FieldBetween(item, ",", "°");
  if (t.Degrees.empty()) t.Degrees = "36";
  t.Minutes = FieldBetween(item, "°", "′");
  if (t.Minutes.empty()) t.Minutes = "00";
  t.Seconds = FieldBetween(item, "′", "″");
  if (t.Seconds.empty()) t.Seconds = "00";
  return t;
}

}  // namespace shado::form
