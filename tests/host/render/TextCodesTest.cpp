/*
 * Checks two decoders against tables of input and expected UTF-8 output: codes in single-line
 * text, and MText strings whose format codes are reduced to plain text.
 */
#include <gtest/gtest.h>

#include "host/render/TextCodes.h"

namespace shado::host {
namespace {

TEST(TextCodes, TextControlCodes) {
  // A three-digit %% code gives that character number, so 065 gives A; a lone % or bare %% stays
  // as written.
  struct Case { const char* in; const char* out; } cases[] = {
      {"08:00 -53.33%%d", "08:00 -53.33°"},
      {"%%c12 %%p0.5 100%%%", "Ø12 ±0.5 100%"},
      {"%%uunder%%u %%oover", "under over"},
      {"%%065%%066", "AB"},
      {"\\U+5EFA物", "建物"},
      {"50%", "50%"},
      {"%%", "%%"},
  };
  for (auto c : cases) EXPECT_EQ(decodeTextCodes(c.in), QString::fromUtf8(c.out)) << c.in;
}

TEST(TextCodes, MTextFormatsAreStripped) {
  // Stacked fractions keep a slash whether split by / or ^, and \P becomes a newline.
  struct Case { const char* in; const char* out; } cases[] = {
      {"Line 1\\PLine 2", "Line 1\nLine 2"},
      {"{\\fArial|b1|i0;Bold} \\H2.5x;big \\C1;red", "Bold big red"},
      {"\\A1;1\\S1/2;\" and \\S+0.1^-0.2;", "11/2\" and +0.1/-0.2"},
      {"a\\~b \\\\ \\{x\\}", "a\u00A0b \\ {x}"},
      {"\\LUnder\\l \\Oover\\o", "Under over"},
      {"建物\\P%%d", "建物\n°"},
  };
  for (auto c : cases) EXPECT_EQ(mtextPlainText(c.in), QString::fromUtf8(c.out)) << c.in;
}

}  // namespace
}  // namespace shado::host
