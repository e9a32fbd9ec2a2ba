// Driving the CAD the way a user at the keyboard would: finding its windows,
// typing command strings into its command line, reading back the command
// line and the history, reading system variables, waiting for a command to
// end.
//
// The window handles found are kept in the object and searched again when
// they stop being windows. One object per program run (it belongs to the
// main window); nothing here is global.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cad/Platform.h"

namespace shado::cad {

// What the command line shows when the CAD waits for a command.
inline constexpr const char* kIdlePrompt = "コマンド: ";
// What the history shows after a cancelled command.
inline constexpr const char* kCancelledMark = "キャンセル";
// The cancel character.
inline constexpr const char* kCancel = "\003";

class CadWindowControl {
 public:
  explicit CadWindowControl(const CadPlatform& platform) : platform_(platform) {}

  // True when a CAD is registered under kGcadProgId.
  bool IsCadRunning() const;
  // The CAD main window (kept; possibly no longer a window).
  automation::WindowHandle FindAcadWindow();
  // The main window is visible and enabled.
  bool IsAcadReady();
  // Brings the main window to the front; false when there is none.
  bool ActivateAcad();
  // Types `text` into the main window's command line. Nothing is sent when
  // there is no main window. Throws GcadError for a text longer than a
  // command record carries (nothing is sent then).
  void SendAcadCommand(std::string_view text);
  // The text now shown in the command-line pane, or empty.
  std::string GetCommandLineText();
  // The whole text of the history pane, or empty.
  std::string GetTextWindowText();
  // The value of a system variable as text, or empty.
  std::string GetSysVar(std::string_view name);
  // Waits until the command sent last has ended: 1 ended normally, 0
  // cancelled (the history after `marker` shows the cancel mark), -1 failed
  // (the CAD window hidden or disabled, the command line read empty twice) or
  // timed out.
  int WaitCommandEnd(std::string_view marker, int intervalMs, int limitSeconds);
  // The CAD frame window (searched on every call; kept when none matches).
  automation::WindowHandle FindCadFrame();
  // Types `text` into the frame window; false when there is none. Throws
  // GcadError for a text longer than a command record carries.
  bool SendCadCommand(std::string_view text);

  // The text window and its history pane (searched on every call); 0 when
  // missing.
  automation::WindowHandle FindTextWindow();
  automation::WindowHandle HistoryPane() const { return historyPane_; }
  // The command-line pane; 0 when missing.
  automation::WindowHandle FindCommandLine();

  std::uint32_t AcadProcessId() const { return acadPid_; }
  std::uint32_t FrameProcessId() const { return framePid_; }

 private:
  std::string readText(automation::WindowHandle window);
  automation::WindowHandle findChildByText(automation::WindowHandle parent, std::string_view text);
  void sendRecord(automation::WindowHandle window, std::string_view text, bool unicode);

  CadPlatform platform_;
  automation::WindowHandle acadWnd_ = 0;
  std::uint32_t acadPid_ = 0;
  automation::WindowHandle textWnd_ = 0;
  automation::WindowHandle historyPane_ = 0;
  automation::WindowHandle floatingCommandLine_ = 0;
  automation::WindowHandle commandPane_ = 0;
  automation::WindowHandle frameWnd_ = 0;
  std::uint32_t framePid_ = 0;
};

}  // namespace shado::cad
