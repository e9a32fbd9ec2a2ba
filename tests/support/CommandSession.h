// The tool window's commands as the window runs them, without a window: one of the example drawings in
// the drawing host (HostBench), the form on settings of its own in a fresh folder, its commands on the
// host's CAD, the building's layer queued as the answer of 取得 and the form started (FormCreate).
#pragma once

#include <cstddef>
#include <string>

#include "HostBench.h"
#include "TempDir.h"
#include "app/command/ShadoCommands.h"
#include "app/form/TForm1.h"

namespace shado::test {

// `Ui` is the form's front end: the recording one, or one that acts on what it records.
template <class Ui = form::TRecordingUi>
struct CommandSession : HostBench {
  // The drawing `drawing` of the examples; the settings in a folder named <configPrefix>-XXXXXX; 取得
  // answered with the layer `buildingLayer`.
  CommandSession(const std::string& drawing, const std::string& configPrefix, const std::string& buildingLayer = "建物")
      : HostBench(ExampleDrawing(drawing)), config(configPrefix) {
    input->SelectLayer(buildingLayer);
    form.FormCreate();
  }

  std::size_t Entities() { return host.document().modelSpace().entities().size(); }

  TempDir config;
  Ui ui;
  form::TForm1 form{ui, form::TFormPaths::InFolder(config.path())};
  command::TShadoCommands commands{form, platform};
};

}  // namespace shado::test
