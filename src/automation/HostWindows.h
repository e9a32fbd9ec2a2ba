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

#include "automation/Windows.h"

namespace shado::automation {

// The names of the drawing host's windows. The CAD link's window rules compare them:
//   main window      title begins with the product name (or the maker's name) and a blank;
//                    class begins with "Afx:" and contains ":8:"
//   text window      title begins with the product name and a blank and contains
//                    kTextWindowMarker; class begins with "Afx:" and contains ":b:"
//   panes            children whose text is exactly kCommandPaneName / kHistoryPaneName
//   floating line    a top-level window whose title contains kFloatingCommandLineMarker
//   frame            the viewer's name, the product name or the maker's name and a blank
inline constexpr const char* kHostProductName = "Shado Drawing Host";
inline constexpr const char* kHostMakerName = "Shado Project";
inline constexpr const char* kHostViewerName = "Shado Drawing Viewer";
inline constexpr const char* kTextWindowMarker = "テキスト ウィンドウ";
inline constexpr const char* kFloatingCommandLineMarker = "コマンド ライン";
inline constexpr const char* kMainWindowClass = "Afx:00400000:8:00010003:00000000:00000000";
inline constexpr const char* kTextWindowClass = "Afx:00400000:b:00010003:00000006:00000000";
inline constexpr const char* kPaneClass = "Afx:00400000:0";
inline constexpr const char* kCommandPaneName = "ShadoCommandPane";
inline constexpr const char* kHistoryPaneName = "ShadoHistoryPane";

// The captions of the main window and the text window for a drawing.
std::string MainWindowTitle(const std::string& documentTitle);
std::string TextWindowTitle(const std::string& documentTitle);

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

}  // namespace shado::automation
