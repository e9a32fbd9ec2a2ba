// shado-cli run as a user runs it, from a shell, in a fresh folder of its own with an empty settings
// file (the tool's defaults, whatever the user running the tests has set).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Shell.h"
#include "TempDir.h"

namespace shado::test {

// What a run shows of standard error: merged into the output, or dropped.
enum class Stderr { Merged, Dropped };

class CliFolder : public ::testing::Test {
 protected:
  // The folder is named shado-cli-<name>-XXXXXX.
  explicit CliFolder(const std::string& name) : folder_("shado-cli-" + name), dir_(folder_.path()) {
    std::ofstream(dir_ / "Shado.ini") << "";
  }

  // The program, ready to take its arguments.
  static std::string Program() { return "QT_QPA_PLATFORM=offscreen " + std::string(SHADO_BINARY_DIR) + "/bin/shado-cli "; }
  // The settings file of the runs.
  std::string Settings() const { return (dir_ / "Shado.ini").string(); }
  // shado-cli ARGS --settings <the empty file>.
  ShellResult RunCli(const std::string& args, Stderr err) const {
    const std::string command = Program() + args + " --settings " + Settings();
    return err == Stderr::Merged ? RunShell(command, true) : RunShell(command + " 2>/dev/null", false);
  }
  // Debian's python (with ezdxf) on a script written into the folder; its output and errors.
  ShellResult Python(const std::string& script, const std::string& args) const {
    std::ofstream(dir_ / "script.py") << script;
    return RunShell("/usr/bin/python3 " + Path("script.py") + " " + args, true);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

 private:
  TempDir folder_;

 protected:
  const std::filesystem::path dir_;
};

}  // namespace shado::test
