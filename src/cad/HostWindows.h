// The windows a CAD registers so that CadWindowControl finds it: its main
// window with the command-line pane, and its text window with the history
// pane. The captions and class names are what the discovery compares; they
// live in the registry only and are never shown to a user.
//
// A host registers the set once and installs its hooks:
//   main.copyData      the command text (CopyDataText with the main window's
//                      Unicode flag) goes into the host's command-line input
//                      queue; return true
//   main.posted        WM_NULL: schedule running the queued input
//   commandPane.text   the current prompt ("コマンド: " when idle)
//   historyPane.text   the whole history text
//   main.activated     raise the host's window
// and keeps `visible` / `enabled` of the main window in step with its own
// (disabled while a modal dialog is up).
#pragma once

#include <cstdint>
#include <string>

#include "cad/Windows.h"

namespace shado::cad {

inline constexpr const char* kMainWindowClass = "Afx:00400000:8:00010003:00000000:00000000";
inline constexpr const char* kTextWindowClass = "Afx:00400000:b:00010003:00000006:00000000";
inline constexpr const char* kPaneClass = "Afx:00400000:0";
inline constexpr const char* kCommandPaneName = "Headlands";
inline constexpr const char* kHistoryPaneName = "MountTam";

struct CadWindowSet {
  WindowHandle main = 0;
  WindowHandle commandPane = 0;  // child of main
  WindowHandle textWindow = 0;
  WindowHandle historyPane = 0;  // child of textWindow
};

struct CadWindowHooks {
  WindowHooks main;
  WindowHooks commandPane;
  WindowHooks textWindow;
  WindowHooks historyPane;
};

// Registers the set for process `processId`; `documentTitle` follows the
// fixed start of the captions (e.g. the drawing's file name).
CadWindowSet RegisterCadWindows(WindowRegistry& windows, std::uint32_t processId,
                                const std::string& documentTitle, CadWindowHooks hooks = {},
                                bool unicode = true);
// Destroys the set's windows.
void UnregisterCadWindows(WindowRegistry& windows, const CadWindowSet& set);

}  // namespace shado::cad
