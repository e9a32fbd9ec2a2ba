// docs/controls.md is what shado-controls-doc prints from the form: the test runs the program and
// compares, so a control, settings key or use changed without the page fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Shell.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ControlsDoc, TheCommittedPageIsWhatTheFormProduces) {
  const shado::test::ShellResult r = shado::test::RunShell(std::string(SHADO_BINARY_DIR) + "/bin/shado-controls-doc", false);
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string committed = ReadFile(SHADO_SOURCE_DIR "/docs/controls.md");
  ASSERT_FALSE(committed.empty()) << "docs/controls.md is missing";
  EXPECT_TRUE(r.out == committed) << "docs/controls.md is stale: run build/bin/shado-controls-doc > docs/controls.md";
  // Every control of every tab is on the page, with what the main buttons run.
  for (const char* line : {"| Button3 | button | 時刻 | 時刻 |", "| Edit38 | edit | 設定１ | 文字高さ [(実寸)] | `Common.takasa2` = 300.0 |",
                           "| N1 | pop-up item | PopupMenu1 |"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
}

}  // namespace
