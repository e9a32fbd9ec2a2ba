// The drawing host as the CAD of the tool window's commands: the program's running-object table and
// window registry, the host with a drawing, the prompts answered from a script, and the CAD platform
// over them on the manual clock (no real waits).
#pragma once

#include <memory>
#include <string>

#include "automation/RunningObjects.h"
#include "automation/Windows.h"
#include "cad/Clock.h"
#include "cad/Platform.h"
#include "host/automation/Host.h"
#include "host/automation/ScriptedInput.h"
#include "host/core/Document.h"

namespace shado::test {

// One of the example drawings that come with the source.
inline std::unique_ptr<host::Document> ExampleDrawing(const std::string& name) {
  return host::Document::load(std::string(SHADO_EXAMPLES_DIR) + "/" + name);
}

struct HostBench {
  // `drawing` null: a new, empty drawing.
  explicit HostBench(std::unique_ptr<host::Document> drawing = nullptr) : host(objects, windows, std::move(drawing)) {
    host.SetInputSource(input);
  }

  automation::RunningObjectTable objects;
  automation::WindowRegistry windows;
  cad::ManualClock clock;
  host::Host host;
  std::shared_ptr<host::ScriptedInput> input = std::make_shared<host::ScriptedInput>();
  cad::CadPlatform platform{objects, windows, clock, [this] { host.ProcessEvents(); }, {}, {}};
};

}  // namespace shado::test
