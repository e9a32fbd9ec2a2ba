/*
 * Checks both time formats for decimal hours, including the carry when rounded seconds reach 60.
 */
#include "base/TimeText.h"

#include <gtest/gtest.h>

using namespace shado::base;

TEST(TimeLabels, FormatsAndCarries) {
  struct Case {
    double t;
    const char* hms;
    const char* hm;
  };
  const Case cases[] = {
      {8.0, "08:00'00\"", "08:00"},
      {8.999999, "09:00'00\"", "08:59"},   // 59.9964 s -> 59 -> 60 -> carries twice
      {8.5, "08:30'00\"", "08:30"},
      {12.0 + 1.0 / 60 + 2.0 / 3600, "12:01'05\"", "12:01"},  // 2 s raised to 5
      {15.25, "15:15'00\"", "15:15"},
  };
  // The HM form does not carry, so 8.999999 gives 08:59 while HMS shows 09:00.
  for (const auto& c : cases) {
    EXPECT_EQ(TimeToHMS(c.t), c.hms) << c.t;
    EXPECT_EQ(TimeToHM(c.t), c.hm) << c.t;
  }
}
