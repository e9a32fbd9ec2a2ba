#include "app/form/SunTexts.h"

#include <gtest/gtest.h>

#include <string>

using namespace shado;
using namespace shado::form;

namespace {

TLineEnt Edge(long double x0, long double y0, long double x1, long double y1, long double z) {
  TLineEnt e;
  e.st = SetAcadPoint(x0, y0, z);
  e.ed = SetAcadPoint(x1, y1, z);
  return e;
}

}  // namespace

TEST(SunTexts, StartupTextsReadAsTheStartupNumbers) {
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
    t.North = "45";
    t.*c.member = c.text;
    try {
      SetSunConstants(sun, t);
      ADD_FAILURE() << c.field << " accepted " << c.text;
    } catch (const TSunInputError& e) {
      EXPECT_EQ(e.field(), c.field);
      EXPECT_EQ(e.text(), c.text);
      EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos);
    }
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
  EXPECT_FALSE(form::GetShadoHani({}, sun, TSunTexts{}, x0, y0, x1, y1));
  EXPECT_EQ(x0, 1.0);
  ASSERT_TRUE(form::GetShadoHani(model, sun, TSunTexts{}, x0, y0, x1, y1));
  double n0 = 0, m0 = 0, n1 = 0, m1 = 0;
  ASSERT_TRUE(shado::GetShadoHani(model, shado::MakeSunSettings(), n0, m0, n1, m1));
  EXPECT_EQ(x0, n0);
  EXPECT_EQ(y0, m0);
  EXPECT_EQ(x1, n1);
  EXPECT_EQ(y1, m1);
  EXPECT_EQ(sun.KitaKaku, shado::MakeSunSettings().KitaKaku);
  EXPECT_THROW({
    TSunTexts bad;
    bad.LatitudeDeg = "x";
    form::GetShadoHani(model, sun, bad, x0, y0, x1, y1);
  }, TSunInputError);
}
