/*
 * Tests the form layer that turns text fields (TSunTexts) into sun settings. MakeSunSettings
 * converts the start-up texts, and SetSunConstants checks every text before it changes anything. A
 * bad text makes SetSunConstants throw TSunInputError, which names the field and the text and
 * leaves the settings as they were. The form's GetShadoHani refreshes the sun from the texts and
 * then computes the shadow range like the core function. ParseDateText and ParseDegreesText are
 * the text parsers these use.
 */
#include "app/form/SunTexts.h"

#include <gtest/gtest.h>

#include <string>

using namespace shado;
using namespace shado::form;

namespace {

// Builds a level line entity at height z from (x0, y0) to (x1, y1).
TLineEnt Edge(long double x0, long double y0, long double x1, long double y1, long double z) {
  TLineEnt e;
  e.st = SetAcadPoint(x0, y0, z);
  e.ed = SetAcadPoint(x1, y1, z);
  return e;
}

}  // namespace

TEST(SunTexts, StartupTextsReadAsTheStartupNumbers) {
  // A default TSunTexts holds the start-up texts, so it must give the same numbers as the core
  // start-up settings, with times of 8 and 16 hours.
  const TSunSettings fromTexts = form::MakeSunSettings(TSunTexts{});
  const TSunSettings fromNumbers = shado::MakeSunSettings();
  EXPECT_EQ(fromTexts.GB_takasa, fromNumbers.GB_takasa);
  EXPECT_EQ(fromTexts.KitaKaku, fromNumbers.KitaKaku);
  EXPECT_EQ(fromTexts.SinIdo, fromNumbers.SinIdo);
  EXPECT_EQ(fromTexts.GB_kaisi, 8.0);
  EXPECT_EQ(fromTexts.GB_owari, 16.0);
}

TEST(SunConstants, BadTextNamesTheFieldAndLeavesSettingsAlone) {
  struct Case {
    const char* field;
    std::string TSunTexts::*member;
    const char* text;
  };
  // Each case breaks one field: letters, an empty text, a comma decimal, a unit suffix, a
  // clock-style time.
  const Case cases[] = {
      {"LatitudeDeg", &TSunTexts::LatitudeDeg, "abc"},
      {"LatitudeMin", &TSunTexts::LatitudeMin, ""},
      {"North", &TSunTexts::North, "90,0"},
      {"PlaneHeight", &TSunTexts::PlaneHeight, "4m"},
      {"LastTime", &TSunTexts::LastTime, "16:00"},
  };
  for (const auto& c : cases) {
    TSunSettings sun = shado::MakeSunSettings();
    const double before = sun.KitaKaku;
    TSunTexts t;
    // North gets a valid value, so a partial apply would show up in the settings checked after the
    // throw.
    t.North = "45";
    // The pointer to member writes the broken text into the one field under test.
    t.*c.member = c.text;
    try {
      SetSunConstants(sun, t);
      ADD_FAILURE() << c.field << " accepted " << c.text;
    } catch (const TSunInputError& e) {
      EXPECT_EQ(e.field(), c.field);
      EXPECT_EQ(e.text(), c.text);
      EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos);
    }
    // The throw comes before any field is stored, so nothing has changed, not even fields whose
    // texts were valid.
    EXPECT_EQ(sun.KitaKaku, before);
    EXPECT_EQ(sun.GB_kita, 90.0);
  }
}

TEST(GetShadoHani, TextsRefreshTheSunAndABadTextThrows) {
  TLineList model;
  model.push_back(Edge(0, 0, 10000, 0, 10000));
  model.push_back(Edge(10000, 0, 10000, 10000, 10000));
  TSunSettings sun;
  double x0 = 1, y0 = 1, x1 = 1, y1 = 1;
  // An empty model gives false and leaves the output values as they were (x0 stays 1).
  EXPECT_FALSE(form::GetShadoHani({}, sun, TSunTexts{}, x0, y0, x1, y1));
  EXPECT_EQ(x0, 1.0);
  // With two edges, the wrapper must match the core function run on start-up settings, and it
  // fills the default-built sun with the start-up values.
  ASSERT_TRUE(form::GetShadoHani(model, sun, TSunTexts{}, x0, y0, x1, y1));
  double n0 = 0, m0 = 0, n1 = 0, m1 = 0;
  ASSERT_TRUE(shado::GetShadoHani(model, shado::MakeSunSettings(), n0, m0, n1, m1));
  EXPECT_EQ(x0, n0);
  EXPECT_EQ(y0, m0);
  EXPECT_EQ(x1, n1);
  EXPECT_EQ(y1, m1);
  EXPECT_EQ(sun.KitaKaku, shado::MakeSunSettings().KitaKaku);
  // A bad text is thrown out of the wrapper rather than reported as false.
  EXPECT_THROW({
    TSunTexts bad;
    bad.LatitudeDeg = "x";
    form::GetShadoHani(model, sun, bad, x0, y0, x1, y1);
  }, TSunInputError);
}

TEST(SunTexts, DatesLongitudesAndTheirProblemsNameTheField) {
  int y = -1, m = 0, d = 0;
  // A date without a year sets y to 0, so 0*10000 + 6*100 + 21 gives 621. Blanks around the text
  // are allowed.
  ASSERT_TRUE(ParseDateText("06-21", y, m, d));
  EXPECT_EQ(y * 10000 + m * 100 + d, 621);
  ASSERT_TRUE(ParseDateText(" 2024-2-29 ", y, m, d));
  EXPECT_EQ(y * 10000 + m * 100 + d, 20240229);
  // Rejected are a two-digit year, missing or empty parts, a trailing dash and too many parts.
  for (const char* bad : {"", "6", "06-21-", "2024-06", "24-06-21", "a-b", "06--21", "1-2-3-4"})
    EXPECT_FALSE(ParseDateText(bad, y, m, d)) << bad;

  double deg = 0;
  // Degrees come as D:M:S, D:M or a decimal. The sign covers the whole value, so "-0:30" gives
  // -0.5. Minutes of 60 or below zero are rejected.
  ASSERT_TRUE(ParseDegreesText("139:46:30", deg));
  EXPECT_DOUBLE_EQ(deg, 139 + 46 / 60.0 + 30 / 3600.0);
  ASSERT_TRUE(ParseDegreesText("-0:30", deg));
  EXPECT_DOUBLE_EQ(deg, -0.5);
  ASSERT_TRUE(ParseDegreesText("135.5", deg));
  for (const char* bad : {"139:60", "139:-5", "1:2:3:4", "x", "139:"}) EXPECT_FALSE(ParseDegreesText(bad, deg)) << bad;

  struct Case {
    TSunTexts texts;
    const char* field;
    const char* problem;
  };
  TSunTexts date;
  // Choosing kDayDate makes the Date text count, and 02-30 is not a real date.
  date.DayChoice = kDayDate;
  date.Date = "02-30";
  TSunTexts leap = date;
  leap.Date = "02-29";  // without a year: taken in a leap year
  TSunTexts lon;
  lon.Clock = kClockStandard;
  lon.Longitude = "-181";
  TSunTexts early;
  early.Clock = kClockStandard;
  early.FirstTime = "6.5";
  // For FirstTime only the field is fixed; its problem text just has to be non-empty.
  const Case cases[] = {{date, "Date", kNoSuchDate}, {lon, "Longitude", kLongitudeRange}, {early, "FirstTime", nullptr}};
  for (const Case& c : cases) {
    TSunSettings sun = shado::MakeSunSettings();
    const TSunSettings before = sun;
    try {
      form::SetSunConstants(sun, c.texts);
      ADD_FAILURE() << c.field;
    } catch (const TSunInputError& e) {
      EXPECT_EQ(e.field(), c.field);
      if (c.problem) {
        EXPECT_EQ(e.problem(), c.problem);
      }
      EXPECT_FALSE(e.problem().empty());
    }
    EXPECT_EQ(sun.Sekii, before.Sekii);
  }
  TSunSettings sun;
  EXPECT_NO_THROW(form::SetSunConstants(sun, leap));
  // Month 2 and day 29 give 2*100 + 29 = 229.
  EXPECT_EQ(sun.GB_tuki * 100 + sun.GB_hi, 229);
  // A bad date text is not read while the season is chosen.
  TSunTexts unused;
  unused.Date = "nonsense";
  unused.Longitude = "999";
  EXPECT_NO_THROW(form::SetSunConstants(sun, unused));
}
