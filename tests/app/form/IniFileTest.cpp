/*
 * Tests TIniFile, the settings-file store: Parse and Load turn text into sections and keys, the
 * Read family looks values up, the Write family edits them in place, and ToString and Save render
 * the result again. Lookups match section and key names without regard to case. Writing keeps
 * comments, unknown keys and other sections where they stand. Save creates missing folders and
 * swaps the new file in, so a failed save keeps the old contents.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TempDir.h"
#include "app/form/IniFile.h"

using shado::form::TIniFile;

// Blanks around keys and values are trimmed, a quoted value loses its quotes but keeps its inner
// blanks, and a line with no '=' is skipped without error.
TEST(IniFile, ReadsUsualConventions) {
  const auto ini = TIniFile::Parse(
      "; comment\r\n"
      "[Common]\r\n"
      "  ido1 = 35 \r\n"
      "IDO1=99\r\n"  // the first of equal keys wins
      "Name=\"  spaced  \"\r\n"
      "noequals line\r\n"
      "[common]\r\n"
      "ido2=40\r\n");
  EXPECT_EQ(ini.ReadString("COMMON", "Ido1", "x"), "35");
  EXPECT_EQ(ini.ReadString("Common", "Name", "x"), "  spaced  ");
  // The headers [Common] and [common] differ only in case, so both parts are read as one section.
  EXPECT_EQ(ini.ReadString("Common", "ido2", "x"), "40");  // a section split in two parts
  EXPECT_EQ(ini.ReadString("Common", "missing", "def"), "def");
  EXPECT_FALSE(ini.Read("Other", "ido1"));
}

TEST(IniFile, IntegersAndBooleans) {
  const auto ini = TIniFile::Parse("[S]\na=12\nb=-3\nc=$1F\nd=0x10\ne=12abc\nf=\ng=99999999999\nt=1\nu=0\nv=true\nw=FALSE\nx=yes\n");
  struct Case {
    const char* key;
    int expected;
  } cases[] = {{"a", 12}, {"b", -3}, {"c", 31}, {"d", 16}, {"e", 7}, {"f", 7}, {"g", 7}, {"none", 7}};
  // ReadInteger accepts "$1F" (31) and "0x10" (16), but returns the default 7 for trailing
  // letters, an empty value, a number beyond int range and a missing key.
  for (const auto& c : cases) EXPECT_EQ(ini.ReadInteger("S", c.key, 7), c.expected) << c.key;
  EXPECT_TRUE(ini.ReadBool("S", "t", false));
  EXPECT_FALSE(ini.ReadBool("S", "u", true));
  EXPECT_TRUE(ini.ReadBool("S", "v", false));
  EXPECT_FALSE(ini.ReadBool("S", "w", true));
  // "yes" is neither a number nor true or false, so the caller's default comes back; checking with
  // both defaults shows it is not a fixed answer.
  EXPECT_TRUE(ini.ReadBool("S", "x", true));  // malformed: the default
  EXPECT_FALSE(ini.ReadBool("S", "x", false));
}

TEST(IniFile, RewritingKeepsWhatItDoesNotKnow) {
  auto ini = TIniFile::Parse(
      "; written by hand\n"
      "[Common]\n"
      "ido1=35\n"
      "custom=keep me\n"
      "\n"
      "[Plugin]\n"
      "x=1\n");
  // Writing IDO1 to "common" changes the existing line and keeps the file's spelling "ido1". A new
  // key is added after its section's last key, before the blank line. A new section goes at the
  // end after a blank line, true is written as 1, and a value with a leading blank is quoted.
  ini.WriteString("common", "IDO1", "43");
  ini.WriteString("Common", "ido2", "4");
  ini.WriteInteger("Layer", "n", 5);
  ini.WriteBool("Layer", "b", true);
  ini.WriteString("Layer", "Jikoku", " lead blank");
  EXPECT_EQ(ini.ToString(),
            "; written by hand\n"
            "[Common]\n"
            "ido1=43\n"
            "custom=keep me\n"
            "ido2=4\n"
            "\n"
            "[Plugin]\n"
            "x=1\n"
            "\n"
            "[Layer]\n"
            "n=5\n"
            "b=1\n"
            "Jikoku=\" lead blank\"\n");
  // What was written reads back unchanged, blanks included.
  const auto again = TIniFile::Parse(ini.ToString());
  EXPECT_EQ(again.ReadString("Layer", "Jikoku", ""), " lead blank");
  // Sections lists the names in the order they first appear, spelled as in the file.
  EXPECT_EQ(again.Sections(), (std::vector<std::string>{"Common", "Plugin", "Layer"}));
}

TEST(IniFile, SaveReplacesAtomicallyAndCreatesTheFolder) {
  TempDir dir;
  const auto path = dir.path() / "new" / "sub" / "Shado.ini";
  TIniFile ini;
  ini.WriteString("Common", "ido1", "35");
  // Save creates the missing folders "new" and "sub" itself.
  ini.Save(path);
  ini.WriteString("Common", "ido1", "36");
  ini.Save(path);
  EXPECT_EQ(TIniFile::Load(path).ReadString("Common", "ido1", ""), "36");
  // No temporary file is left beside it, and the file is readable by its owner.
  int files = 0;
  // Counting the folder's entries after two saves shows that no temporary file is left behind.
  for (const auto& e : std::filesystem::directory_iterator(path.parent_path())) (void)e, ++files;
  EXPECT_EQ(files, 1);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IRUSR);
  EXPECT_TRUE(st.st_mode & S_IWUSR);
}

TEST(IniFile, FailedSaveLeavesTheOldFile) {
  // Root ignores folder permissions, so the save would succeed and the test would prove nothing.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
  TempDir dir;
  const auto path = dir.path() / "Shado.ini";
  TIniFile ini;
  ini.WriteString("Common", "ido1", "35");
  ini.Save(path);
  ::chmod(dir.path().c_str(), 0500);
  ini.WriteString("Common", "ido1", "36");
  // The folder is now read-and-execute only, so Save cannot create its file there and throws. The
  // permissions are restored before reading, and the reread shows the first saved value.
  EXPECT_THROW(ini.Save(path), std::system_error);
  ::chmod(dir.path().c_str(), 0700);
  EXPECT_EQ(TIniFile::Load(path).ReadString("Common", "ido1", ""), "35");
}

TEST(IniFile, MissingFileIsEmpty) {
  TempDir dir;
  // Loading a missing file gives an empty store rather than an error.
  const auto ini = TIniFile::Load(dir.path() / "none.ini");
  EXPECT_TRUE(ini.Sections().empty());
}
