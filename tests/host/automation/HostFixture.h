// A drawing host registered with its own running-object table and window
// registry, a scripted input source, and the CAD link's platform over them
// with a clock that never sleeps.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cad/Clock.h"
#include "cad/Platform.h"
#include "automation/RunningObjects.h"
#include "cad/WindowControl.h"
#include "automation/Windows.h"
#include "host/automation/Host.h"
#include "host/automation/ScriptedInput.h"

namespace testing_host {

using namespace shado;
using automation::GcadPoint;

struct HostFixture : ::testing::Test {
  HostFixture() {
    host.SetInputSource(script);
    dir = std::filesystem::temp_directory_path() /
          ("shado_host_auto_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  ~HostFixture() override { std::filesystem::remove_all(dir); }

  static host::HostOptions Options() {
    host::HostOptions o;
    o.supportPath = {SHADO_DATA_DIR};
    return o;
  }
  cad::CadPlatform Platform() {
    return cad::CadPlatform{objects, windows, clock, [this] { host.ProcessEvents(); }, {}, {}};
  }
  std::shared_ptr<automation::IGcadDocument> Doc() { return automation::ConnectCad(objects)->ActiveDocument(); }
  // Types a command string and lets the host run it.
  void Run(const std::string& text) {
    Doc()->SendCommand(text);
    host.ProcessEvents();
  }
  // Every model-space entity, through a selection set.
  std::vector<std::shared_ptr<automation::IGcadEntity>> AllEntities(automation::IGcadDocument& doc) {
    auto set = doc.SelectionSets()->Add("all_entities_check");
    set->Select(automation::GcadSelectMode::Crossing, {-1e12, -1e12, 0}, {1e12, 1e12, 0}, {});
    std::vector<std::shared_ptr<automation::IGcadEntity>> out;
    for (int i = 0; i < set->Count(); ++i) out.push_back(set->Item(i));
    set->Delete();
    return out;
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }

  automation::RunningObjectTable objects;
  automation::WindowRegistry windows;
  cad::ManualClock clock;
  host::Host host{objects, windows, nullptr, Options()};
  std::shared_ptr<host::ScriptedInput> script = std::make_shared<host::ScriptedInput>();
  std::filesystem::path dir;
};

// Runs Debian's python with ezdxf on a script and returns its standard
// output ("FAILED" first when the script failed); nullopt when that python or
// ezdxf is missing.
inline std::optional<std::string> RunEzdxf(const std::string& code) {
  if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0) return std::nullopt;
  const std::string cmd = "/usr/bin/python3 - 2>&1 <<'PYEOF'\n" + code + "\nPYEOF\n";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return std::nullopt;
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (::pclose(p) != 0) out = "FAILED\n" + out;
  return out;
}

}  // namespace testing_host
