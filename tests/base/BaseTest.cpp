/*
 * Covers the base helpers. It checks UTF-8 encoding at each length boundary, ASCII-only case
 * folding, an iconv wrapper that hands undecodable bytes to a caller callback, and atomic file
 * replacement. scratch gives each file test a fresh folder under the build tree, and readAll reads
 * a file back as raw bytes so contents compare exactly.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "base/Files.h"
#include "base/Iconv.h"
#include "base/Text.h"

namespace fs = std::filesystem;
using namespace shado::base;

namespace {

std::string readAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

fs::path scratch(const std::string& name) {
  auto dir = fs::path(SHADO_BINARY_DIR) / "test-scratch" / "base" / name;
  // Removing the folder first keeps it empty regardless of earlier runs, which the later entry
  // counts depend on.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

}  // namespace

TEST(Text, Utf8AndAsciiCase) {
  struct Case {
    char32_t cp;
    std::string bytes;
  };
  // The cases sit on each boundary of the 1-, 2-, 3- and 4-byte forms. For example, 0x7F is the
  // last single byte and 0x80 the first two-byte value.
  for (const Case& c : std::vector<Case>{{U'A', "A"},
                                         {0x7F, "\x7F"},
                                         {0x80, "\xC2\x80"},
                                         {0x7FF, "\xDF\xBF"},
                                         {0x800, "\xE0\xA0\x80"},
                                         {U'日', "日"},
                                         {0xFFFF, "\xEF\xBF\xBF"},
                                         {0x10000, "\xF0\x90\x80\x80"},
                                         {0x10FFFF, "\xF4\x8F\xBF\xBF"}}) {
    // Starting from "x" checks that AppendUtf8 appends rather than replaces.
    std::string out = "x";
    AppendUtf8(out, c.cp);
    EXPECT_EQ(out, "x" + c.bytes) << static_cast<unsigned>(c.cp);
  }
  EXPECT_TRUE(EqualsIgnoreCase("*Model_Space", "*MODEL_SPACE"));
  EXPECT_TRUE(EqualsIgnoreCase("", ""));
  EXPECT_FALSE(EqualsIgnoreCase("ab", "abc"));
  EXPECT_FALSE(EqualsIgnoreCase("[", "{"));      // not letters: 0x5B and 0x7B differ by 0x20 too
  EXPECT_FALSE(EqualsIgnoreCase("日影", "日彰"));  // other bytes compare exactly
  // Only ASCII letters change; multibyte text, digits and braces pass through unchanged.
  EXPECT_EQ(ToUpperAscii("bylayer 日影 a1z{"), "BYLAYER 日影 A1Z{");
}

TEST(Iconv, ConvertsAndLetsTheCallerReplaceWhatItCannotDecode) {
  Iconv cp932("UTF-8", "CP932");
  ASSERT_TRUE(cp932.valid());
  int invalid = 0;
  // The callback must itself advance in and reduce left. Here it skips one byte and writes a
  // question mark for each undecodable byte.
  auto replace = [&](std::string& out, const char*& in, std::size_t& left) {
    ++invalid;
    out += '?';
    ++in;
    --left;
  };
  EXPECT_EQ(cp932.convertAll("\x93\xfa\x89\x65 ok", replace), "日影 ok");
  // a lone lead byte at the end, then a byte CP932 does not define
  EXPECT_EQ(cp932.convertAll("a\x93", replace), "a?");
  // Only the trailing z is checked, so the test holds however the undefined byte itself is
  // replaced.
  EXPECT_EQ(cp932.convertAll("\xa0z", replace).back(), 'z');
  EXPECT_GE(invalid, 1);
  EXPECT_FALSE(Iconv("UTF-8", "NO-SUCH-CODE").valid());
  // Moving hands over the conversion handle and leaves the source invalid.
  Iconv moved = std::move(cp932);
  EXPECT_TRUE(moved.valid());
  EXPECT_FALSE(cp932.valid());  // NOLINT(bugprone-use-after-move)
}

TEST(Files, AtomicWriteReplacesWholeKeepsModeAndFailsCleanly) {
  const fs::path dir = scratch("atomic");
  const fs::path file = dir / "a.ini";
  WriteFileAtomically(file.string(), "first");
  EXPECT_EQ(readAll(file), "first");
  ::chmod(file.c_str(), 0600);
  // The second write replaces the whole file and must keep the 0600 mode set between the two
  // writes.
  WriteFileAtomically(file.string(), std::string(100000, 'x'));
  EXPECT_EQ(readAll(file).size(), 100000u);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temporary left

  // A target that is a folder cannot be replaced: the error names it, nothing is left behind.
  fs::create_directories(dir / "sub");
  // A folder target must raise system_error, and the message must include the path.
  try {
    WriteFileAtomically((dir / "sub").string(), "x");
    FAIL() << "no error";
  } catch (const std::system_error& e) {
    EXPECT_NE(std::string(e.what()).find("sub"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(fs::is_directory(dir / "sub"));
  // Two entries remain, a.ini and sub, so the failed write left no temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
  // A missing parent folder is also an error.
  EXPECT_THROW(WriteFileAtomically((dir / "missing" / "b").string(), "x"), std::system_error);
}
