// Tag reader, number formats and text encodings.
#include <gtest/gtest.h>

#include "host/core/Dxf.h"

using namespace shado::host;

TEST(TagReader, ReadsCrLfBlanksAndSkipsComments) {
  std::string text = "  0 \r\nSECTION\r\n999\r\na comment\r\n 2\r\nENTITIES\r\n  0\nEOF\n\n";
  TagReader rd(text);
  RawTag t;
  ASSERT_TRUE(rd.next(t));
  EXPECT_EQ(t.code, 0);
  EXPECT_EQ(t.value, "SECTION");
  ASSERT_TRUE(rd.next(t));
  EXPECT_EQ(t.code, 2);
  EXPECT_EQ(t.value, "ENTITIES");
  EXPECT_EQ(t.line, 5u);
  ASSERT_TRUE(rd.next(t));
  EXPECT_EQ(t.value, "EOF");
  EXPECT_FALSE(rd.next(t));
}

TEST(TagReader, RejectsBadCodesWithTheirLine) {
  struct Case { const char* text; int line; const char* says; };
  const Case cases[] = {
      {"0\nSECTION\nxx\nHEADER\n", 3, "invalid group code"},
      {"0\nSECTION\n-4\nHEADER\n", 3, "invalid group code"},
      {"0\nSECTION\n2", 3, "value missing"},
      {"0\nSECTION\n\n\n2\nX\n", 3, "empty line"},
  };
  for (const auto& c : cases) {
    TagReader rd(c.text);
    RawTag t;
    try {
      while (rd.next(t)) {}
      ADD_FAILURE() << "no error for: " << c.text;
    } catch (const DxfError& e) {
      EXPECT_EQ(e.line(), c.line) << c.text;
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

TEST(Numbers, FormatReadsBackExactly) {
  // Each value must come back bit for bit from its text. 165 still gets a decimal point, and a
  // second argument fixes the number of decimals.
  for (double v : {0.0, 1.0, -2.5, 0.1, 1e-9, 123456789.123456789, 1.0 / 3.0}) {
    double back;
    ASSERT_TRUE(parseDouble(formatDouble(v), back));
    EXPECT_EQ(back, v);
  }
  EXPECT_EQ(formatDouble(165), "165.0");
  EXPECT_EQ(formatDouble(1.0 / 3.0, 4), "0.3333");
  int64_t i;
  // Spaces around an integer are allowed but trailing letters are not. Handles are read and
  // written as hex without a prefix.
  EXPECT_TRUE(parseInt("  42 ", i));
  EXPECT_EQ(i, 42);
  EXPECT_FALSE(parseInt("4x", i));
  double d;
  EXPECT_FALSE(parseDouble("abc", d));
  EXPECT_FALSE(parseDouble("", d));
  uint64_t h;
  EXPECT_TRUE(parseHandle("1F", h));
  EXPECT_EQ(h, 0x1Fu);
  EXPECT_EQ(formatHandle(0xABC), "ABC");
}

TEST(TextCodec, ShiftJisRoundTripAndEscapes) {
  TextCodec sjis(1009, "ANSI_932");
  EXPECT_EQ(sjis.charset(), "CP932");
  const std::string jp = "日影図 ＡＢ ｶﾅ";
  std::string enc = sjis.encode(jp);
  EXPECT_NE(enc, jp);
  EXPECT_EQ(sjis.decode(enc), jp);
  // A character Shift-JIS lacks is written as an escape and read back.
  const std::string mixed = "a€b😀";
  // A code point CP932 lacks is written as \U+ and its hex digits (five of them for 1F600), and
  // decoding turns the escape back into the character.
  std::string escaped = TextCodec(1009, "ANSI_932").encode("😀");
  EXPECT_EQ(escaped, "\\U+1F600");
  EXPECT_EQ(sjis.decode(sjis.encode("x\xC3\xA9y")), "x\xC3\xA9y");  // é is not in CP932 either
  (void)mixed;
}

TEST(TextCodec, VersionAndCodepageSelection) {
  struct Case { int version; const char* cp; const char* charset; };
  // Going by these cases, version 1021 and later always use UTF-8. Earlier versions follow the
  // code page name with an ANSI_ or dos prefix, and fall back to CP1252 when it is empty or
  // unknown.
  const Case cases[] = {{1021, "ANSI_932", "UTF-8"}, {1032, "", "UTF-8"}, {1009, "ANSI_1252", "CP1252"},
                        {1012, "dos932", "CP932"}, {1015, "ANSI_936", "CP936"}, {1009, "", "CP1252"},
                        {1009, "bogus", "CP1252"}};
  for (auto& c : cases) EXPECT_EQ(TextCodec(c.version, c.cp).charset(), c.charset) << c.cp;
  TextCodec latin(1009, "ANSI_1252");
  // Decoding converts the code page bytes and also expands \U+ escapes. A default-built codec
  // expands the escapes too.
  EXPECT_EQ(latin.decode("Tsch\xFCss \\U+00FC"), "Tschüss ü");
  EXPECT_EQ(latin.encode("Tschüss"), "Tsch\xFCss");
  EXPECT_EQ(TextCodec().decode("a\\U+65E5b"), "a日b");
}
