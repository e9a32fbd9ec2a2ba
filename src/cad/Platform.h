// What the CAD link needs of the platform it runs on, passed in explicitly.
#pragma once

#include <functional>

#include "cad/Clock.h"
#include "automation/RunningObjects.h"
#include "automation/Windows.h"

namespace shado::cad {

struct CadPlatform {
  automation::RunningObjectTable& objects;
  automation::WindowRegistry& windows;
  IClock& clock;

  // Lets the program handle its pending events once. The drawing host runs
  // in the same thread as the tool, so this is where it takes the commands
  // typed into it and answers prompts: every wait on the CAD calls it before
  // each poll, and the command-line reads call it after sending.
  std::function<void()> processMessages;
  // Minimize / restore the tool's own main window while the user works in
  // the CAD.
  std::function<void()> minimizeMainWindow;
  std::function<void()> restoreMainWindow;

  void ProcessMessages() const {
    if (processMessages) processMessages();
  }
  void MinimizeMainWindow() const {
    if (minimizeMainWindow) minimizeMainWindow();
  }
  void RestoreMainWindow() const {
    if (restoreMainWindow) restoreMainWindow();
  }
};

}  // namespace shado::cad
