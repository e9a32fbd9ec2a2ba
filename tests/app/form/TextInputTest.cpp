// City list, text decoding, key filters, window placement and number texts.
#include <gtest/gtest.h>

#include "TempDir.h"
#include "app/form/CityList.h"
#include "app/form/Convert.h"
#include "app/form/KeyFilters.h"
#include "app/form/TextCodec.h"
#include "app/form/WindowPlacement.h"

using namespace shado::form;

namespace {
// "東京  ,35°40′12″" in Shift-JIS.
const std::string kTokyoSjis = "\x93\x8c\x8b\x9e  ,35\x81\x8b" "40\x81\x8c" "12\x81\x8d";
}  // namespace

// Valid UTF-8 passes through unchanged, a UTF-8 byte-order mark is dropped, Shift-JIS is
// converted, and text starting with the UTF-16LE mark is decoded from UTF-16.
TEST(TextCodec, DecodesUtf8ShiftJisAndUtf16) {
  EXPECT_EQ(DecodeText("東京  ,35°40′"), "東京  ,35°40′");
  EXPECT_EQ(DecodeText("\xEF\xBB\xBF[Form]"), "[Form]");
  EXPECT_EQ(DecodeText(kTokyoSjis), "東京  ,35°40′12″");
  EXPECT_EQ(DecodeText(std::string("\xFF\xFE\x71\x67\xAC\x4E", 6)), "東京");
  // A byte that is valid in neither encoding does not lose the rest of the text.
  EXPECT_EQ(DecodeText("\x93\x8c\x8b\x9e\xA0\x41"), "東京\xEF\xBF\xBD" "A");
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(IsValidUtf8("\xE6\x9D"));          // truncated
  EXPECT_TRUE(IsValidUtf8("\xF0\x9F\x98\x80"));
}

// The built-in list has 48 entries, the first being a reference entry. Every entry carries a
// longitude.
TEST(CityList, BuiltInList) {
  const auto& cities = BuiltInCities();
  ASSERT_EQ(cities.size(), 48u);
  EXPECT_EQ(cities.front(), "基準  ,36°00′,135°00′");
  EXPECT_EQ(cities[1], "北海道,43°04′,141°21′");
  EXPECT_EQ(cities[13], "東京  ,35°40′,139°41′");
  EXPECT_EQ(cities.back(), "沖縄  ,26°12′,127°41′");
  for (const auto& c : cities) EXPECT_FALSE(LongitudeOfCity(c).empty()) << c;
}

// LongitudeOfCity gives "D:M:S" with seconds "00" when only minutes are written, so 139°41′
// becomes "139:41:00". It gives an empty text when the item has no second coordinate.
TEST(CityList, LongitudeOfItem) {
  const std::pair<const char*, const char*> cases[] = {
      {"東京  ,35°40′,139°41′", "139:41:00"},
      {"現場,35°40′12″,139°46′30″", "139:46:30"},
      {"東京  ,35°40′", ""},       // a line without a longitude keeps working
      {"a,b, 34 ° 5 ′ 7 ″", ""},  // commas before the latitude are the name's
  };
  for (const auto& [item, lon] : cases) EXPECT_EQ(LongitudeOfCity(item), lon) << item;
  // LatitudeOfCity returns the three parts as separate texts, kept as written.
  const auto lat = LatitudeOfCity("現場,35°40′12″,139°46′30″");
  EXPECT_EQ(lat.Degrees + "/" + lat.Minutes + "/" + lat.Seconds, "35/40/12");
}

// Missing marks or empty parts fall back to degrees "36" and minutes and seconds "00". A written
// value keeps its form, so "5" stays "5", not "05".
TEST(CityList, LatitudeOfItem) {
  struct Case {
    const char* item;
    const char* deg;
    const char* min;
    const char* sec;
  } cases[] = {
      {"東京  ,35°40′", "35", "40", "00"},
      {"東京,35°40′12″", "35", "40", "12"},
      {"神奈川,35°27′", "35", "27", "00"},
      {"都市参照", "36", "00", "00"},                  // no marks at all
      {"a,b, 34 ° 5 ′ 7 ″", "34", "5", "7"},           // the last comma counts; blanks trimmed
      {"x,°40′", "36", "40", "00"},                    // nothing before the degree mark
      {"x,35°′", "35", "00", "00"},                    // nothing before the minute mark
  };
  for (const auto& c : cases) {
    const auto lat = LatitudeOfCity(c.item);
    EXPECT_EQ(lat.Degrees, c.deg) << c.item;
    EXPECT_EQ(lat.Minutes, c.min) << c.item;
    EXPECT_EQ(lat.Seconds, c.sec) << c.item;
  }
}

// LoadCityFile decodes the file, splits it at CRLF and drops blank lines. It returns nothing for a
// missing file or one with only blank lines, so the caller keeps its current list.
TEST(CityList, FileInShiftJisWithCrlf) {
  TempDir dir;
  const auto path = dir.Write("shado_ido.txt", kTokyoSjis + "\r\n\r\n\x8a\xee\x8f\x80,36\x81\x8b" "00\x81\x8c\r\n");
  const auto items = LoadCityFile(path);
  ASSERT_TRUE(items);
  EXPECT_EQ(*items, (std::vector<std::string>{"東京  ,35°40′12″", "基準,36°00′"}));
  EXPECT_FALSE(LoadCityFile(dir.path() / "missing.txt"));
  EXPECT_FALSE(LoadCityFile(dir.Write("blank.txt", "\r\n  \r\n")));  // nothing to offer: keep the list
}

// FilterKey returns the key to pass on (0 when the key is swallowed) and the control to focus
// after Enter. Enter moves through Edit3, Edit5, Edit23, Edit12, Edit2, Edit7, Edit11 and Edit4,
// where the chain ends. Edit12 allows '-' and '.', while Edit2 allows only '.'. Edit8 and Edit41
// take any character.
TEST(KeyFilters, AcceptedKeysAndEnter) {
  struct Case {
    const char* control;
    char32_t key;
    bool passes;
    const char* focus;  // after Enter
  } cases[] = {
      {"Edit3", U'7', true, nullptr},   {"Edit3", U'.', false, nullptr},  {"Edit3", U'\b', true, nullptr},
      {"Edit3", U'\r', false, "Edit5"}, {"Edit5", U'\r', false, "Edit23"}, {"Edit23", U'\r', false, "Edit12"},
      {"Edit23", U'-', false, nullptr}, {"Edit12", U'-', true, nullptr},   {"Edit12", U'.', true, nullptr},
      {"Edit12", U'\r', false, "Edit2"}, {"Edit2", U'.', true, nullptr},   {"Edit2", U'-', false, nullptr},
      {"Edit2", U'\r', false, "Edit7"}, {"Edit7", U'\r', false, "Edit11"}, {"Edit11", U'\r', false, "Edit4"},
      {"Edit4", U'\r', false, nullptr}, {"Edit4", U'a', false, nullptr},   {"Form1", U'\r', true, nullptr},
      {"Form1", U'.', true, nullptr},   {"Form1", U'x', false, nullptr},   {"Edit6", U'.', true, nullptr},
      {"Edit6", U'\r', false, nullptr}, {"Edit6", U'-', false, nullptr},   {"Edit15", U'.', false, nullptr},
      {"Edit25", U'9', true, nullptr},  {"Edit15", U'\r', false, nullptr}, {"Edit18", U'.', true, nullptr},
      {"Edit22", U'-', false, nullptr}, {"Edit17", U'-', true, nullptr},   {"Edit17", U'\r', false, nullptr},
      {"Edit26", U'-', true, nullptr},  {"Edit26", U'\r', false, "Edit10"}, {"Edit8", U'x', true, nullptr},
      {"Edit41", U'名', true, nullptr}, {"Edit3", U'３', false, nullptr},  // full-width digits are not digits
  };
  for (const auto& c : cases) {
    const auto r = FilterKey(c.control, c.key);
    // A key that passes must come back unchanged, not mapped to another key.
    EXPECT_EQ(r.Key != 0, c.passes) << c.control << " " << static_cast<unsigned>(c.key);
    if (c.passes) {
      EXPECT_EQ(r.Key, c.key);
    }
    EXPECT_STREQ(r.Focus, c.focus) << c.control;
  }
}

// When nothing is stored the window is centred: (1920-336)/2 = 792 and (1080-261)/2 = 409. A left
// of 1584 fits exactly (1584+336 = 1920), but 1585 does not, so only Left is recentred. Each axis
// is checked on its own.
TEST(WindowPlacement, StoredCentredOrRecentred) {
  const TScreenSize screen{1920, 1080};
  struct Case {
    std::optional<int> left, top;
    int x, y;
  } cases[] = {
      {std::nullopt, std::nullopt, 792, 409},  // no stored position: centred
      {100, 200, 100, 200},
      {1584, 819, 1584, 819},                  // touching the right and bottom edges
      {1585, 200, 792, 200},                   // right edge beyond the screen
      {100, 900, 100, 409},                    // bottom beyond the screen
      {5000, 5000, 792, 409},
      {-400, 100, 792, 100},                   // left of the screen (a screen that is gone)
  };
  for (const auto& c : cases) {
    const auto p = PlaceWindow(c.left, c.top, 336, 261, screen);
    EXPECT_EQ(p.Left, c.x);
    EXPECT_EQ(p.Top, c.y);
  }
}

// StrToFloat trims blanks and accepts a leading dot and an exponent. It throws EConvertError for
// empty text, comma decimals, inf, nan, hex, an unfinished exponent, a unit suffix or a lone dot.
// StrToInt rejects a fraction.
TEST(Convert, NumberTexts) {
  EXPECT_DOUBLE_EQ(StrToFloat(" 35.5 "), 35.5);
  EXPECT_DOUBLE_EQ(StrToFloat("-30"), -30.0);
  EXPECT_DOUBLE_EQ(StrToFloat(".5"), 0.5);
  EXPECT_DOUBLE_EQ(StrToFloat("1e3"), 1000.0);
  for (const char* bad : {"", "abc", "1,5", "inf", "nan", "0x10", "1e", "4.0m", "."})
    EXPECT_THROW(StrToFloat(bad), EConvertError) << bad;
  EXPECT_EQ(StrToInt("42"), 42);
  EXPECT_THROW(StrToInt("4.2"), EConvertError);
  EXPECT_EQ(FormatFloat("%.2f", 200.0), "200.00");
}
