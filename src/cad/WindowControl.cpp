/*
 * Finds the CAD's windows by walking the top-level windows and testing their titles and class
 * names, and keeps the handles and the main window's process id in the object. It drives the CAD
 * by sending command text as a copy-data record and reads pane text with get-text-length and
 * get-text messages. FindAcadWindow is the base of the rest: FindTextWindow and FindCommandLine
 * call it when the kept main handle has stopped being a window, and FindTextWindow accepts a text
 * window only from the process FindAcadWindow recorded. GetSysVar and WaitCommandEnd combine
 * sending, letting the host handle its messages through the platform, and reading the command line
 * and the history. FindCadFrame and SendCadCommand work apart from this, on a frame window found
 * by a broader title and class test.
 */
#include "cad/WindowControl.h"

#include "automation/HostWindows.h"
#include "cad/TextHelpers.h"

namespace shado::cad {

namespace {

// Titles and class names are read up to 255 characters, so every test below sees at most the first
// 255.
constexpr int kTitleBuffer = 256;  // 255 characters and the terminator

// substr clamps to the length of s, so an s shorter than the prefix simply compares unequal.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// A name followed by a blank begins the title.
bool titledBy(std::string_view title, std::string_view name) {
  // There must be a character after the name and it must be a blank: for the name "X", "X 2000"
  // matches, while "X" alone and "XY 2000" do not.
  return title.size() > name.size() && startsWith(title, name) && title[name.size()] == ' ';
}
bool isMainTitle(std::string_view title) {
  return titledBy(title, automation::kHostProductName) || titledBy(title, automation::kHostMakerName);
}
// The class name must start with "Afx:" and contain ":8:"; FindCommandLine and FindCadFrame use
// the same test.
bool isMainClass(std::string_view cls) { return startsWith(cls, "Afx:") && contains(cls, ":8:"); }

}  // namespace

bool CadWindowControl::IsCadRunning() const {
  // The object is only looked up and released at once.
  return platform_.objects.GetActiveObject(automation::kGcadProgId) != nullptr;
}

// The kept handle is returned while it is still a window. Otherwise the first top-level window
// whose title and class match is kept together with its process id. When nothing matches, acadWnd_
// keeps the old stale handle, so callers test it with IsWindow, as ActivateAcad and
// SendAcadCommand do.
automation::WindowHandle CadWindowControl::FindAcadWindow() {
  automation::WindowRegistry& wins = platform_.windows;
  if (wins.IsWindow(acadWnd_)) return acadWnd_;
  wins.EnumWindows([&](automation::WindowHandle h) {
    const std::string title = wins.GetWindowText(h, kTitleBuffer);
    // Returning true goes on to the next window; returning false stops the walk at the first
    // match.
    if (title.empty() || !isMainTitle(title)) return true;
    if (!isMainClass(wins.GetClassName(h, kTitleBuffer))) return true;
    acadWnd_ = h;
    acadPid_ = wins.GetWindowThreadProcessId(h);
    return false;
  });
  return acadWnd_;
}

bool CadWindowControl::IsAcadReady() {
  const automation::WindowHandle h = FindAcadWindow();
  // WaitCommandEnd stops and reports failure as soon as this is false.
  return platform_.windows.IsWindowVisible(h) && platform_.windows.IsWindowEnabled(h);
}

bool CadWindowControl::ActivateAcad() {
  const automation::WindowHandle h = FindAcadWindow();
  if (!platform_.windows.IsWindow(h)) return false;
  platform_.windows.SetForegroundWindow(h);
  return true;
}

// CommandRecordBytes gives nothing for a text too long for a record, and the throw happens before
// any message is sent. The record's lpData points into `bytes`, which lives until the end of this
// function and so through the SendMessage call.
void CadWindowControl::sendRecord(automation::WindowHandle window, std::string_view text, bool unicode) {
  auto bytes = automation::CommandRecordBytes(text, unicode);
  if (!bytes) {
    // A cut command would run something other than what was meant.
    throw automation::GcadError("コマンド文字列が長すぎるため送信できません");
  }
  automation::CopyDataRecord record;
  record.dwData = automation::kCommandDataId;
  record.cbData = static_cast<std::uint32_t>(bytes->size());
  record.lpData = bytes->data();
  automation::WindowMessage msg;
  msg.id = automation::WM_COPYDATA;
  msg.wParam = 0;
  msg.copyData = &record;
  platform_.windows.SendMessage(window, msg);
  platform_.windows.PostMessage(window, automation::WM_NULL);
}

void CadWindowControl::SendAcadCommand(std::string_view text) {
  const automation::WindowHandle h = FindAcadWindow();
  if (!platform_.windows.IsWindow(h)) return;
  // The encoding follows the main window's Unicode flag; SendCadCommand always sends Unicode.
  sendRecord(h, text, platform_.windows.IsWindowUnicode(h));
}

// The length is asked first. A zero or negative length gives an empty string without a second
// message; otherwise wParam allows one character more than the length, for the terminator.
std::string CadWindowControl::readText(automation::WindowHandle window) {
  automation::WindowMessage lengthMsg;
  lengthMsg.id = automation::WM_GETTEXTLENGTH;
  const std::intptr_t length = platform_.windows.SendMessage(window, lengthMsg);
  if (length <= 0) return {};
  std::string text;
  automation::WindowMessage textMsg;
  textMsg.id = automation::WM_GETTEXT;
  textMsg.wParam = static_cast<std::uintptr_t>(length) + 1;
  textMsg.text = &text;
  platform_.windows.SendMessage(window, textMsg);
  return text;
}

// A child matches only when its whole window text, read up to 255 characters, equals `text`. The
// first match wins, and 0 means none.
automation::WindowHandle CadWindowControl::findChildByText(automation::WindowHandle parent, std::string_view text) {
  automation::WindowRegistry& wins = platform_.windows;
  automation::WindowHandle found = 0;
  wins.EnumChildWindows(parent, [&](automation::WindowHandle h) {
    if (wins.GetWindowText(h, kTitleBuffer) != text) return true;
    found = h;
    return false;
  });
  return found;
}

// Both handles are cleared before the search, so a failed search reports 0 rather than a stale
// handle. A candidate must belong to acadPid_; while the main window has never been found,
// acadPid_ is 0 and nothing is accepted. The history pane is looked for only inside a text window
// that was found.
automation::WindowHandle CadWindowControl::FindTextWindow() {
  automation::WindowRegistry& wins = platform_.windows;
  if (!wins.IsWindow(acadWnd_)) FindAcadWindow();
  textWnd_ = 0;
  historyPane_ = 0;
  wins.EnumWindows([&](automation::WindowHandle h) {
    const std::string title = wins.GetWindowText(h, kTitleBuffer);
    if (!titledBy(title, automation::kHostProductName) || !contains(title, automation::kTextWindowMarker)) return true;
    const std::string cls = wins.GetClassName(h, kTitleBuffer);
    if (!startsWith(cls, "Afx:") || !contains(cls, ":b:")) return true;
    if (acadPid_ == 0 || wins.GetWindowThreadProcessId(h) != acadPid_) return true;
    textWnd_ = h;
    return false;
  });
  if (textWnd_ != 0) historyPane_ = findChildByText(textWnd_, automation::kHistoryPaneName);
  return textWnd_;
}

std::string CadWindowControl::GetTextWindowText() {
  FindTextWindow();
  if (historyPane_ == 0) return {};
  return readText(historyPane_);
}

// The docked pane under the main window is searched only when the kept pane is stale. If that
// gives nothing, a floating window whose title contains the marker and which passes the main-class
// test is searched for, and the pane is looked up inside it. A stale pane handle is never
// returned.
automation::WindowHandle CadWindowControl::FindCommandLine() {
  automation::WindowRegistry& wins = platform_.windows;
  if (!wins.IsWindow(acadWnd_)) FindAcadWindow();
  if (wins.IsWindow(acadWnd_) && !wins.IsWindow(commandPane_)) {
    commandPane_ = findChildByText(acadWnd_, automation::kCommandPaneName);
  }
  if (!wins.IsWindow(commandPane_)) {
    wins.EnumWindows([&](automation::WindowHandle h) {
      const std::string title = wins.GetWindowText(h, kTitleBuffer);
      if (!contains(title, automation::kFloatingCommandLineMarker)) return true;
      if (!isMainClass(wins.GetClassName(h, kTitleBuffer))) return true;
      floatingCommandLine_ = h;
      return false;
    });
    if (wins.IsWindow(floatingCommandLine_)) {
      commandPane_ = findChildByText(floatingCommandLine_, automation::kCommandPaneName);
    }
  }
  return wins.IsWindow(commandPane_) ? commandPane_ : 0;
}

std::string CadWindowControl::GetCommandLineText() {
  const automation::WindowHandle pane = FindCommandLine();
  if (pane == 0) return {};
  return readText(pane);
}

// "'SETVAR name" and a carriage return are sent, and the value is taken from the command-line
// prompt between the last '<' and the last '>'; for "... <1>: " that is "1". If nothing is found
// there, the history is used instead: the text after the last occurrence of the name, between the
// last '=' and the last '('. For "NAME = 3 (x)" that gives "3".
std::string CadWindowControl::GetSysVar(std::string_view name) {
  if (!platform_.windows.IsWindow(FindAcadWindow())) return {};
  SendAcadCommand("'SETVAR " + std::string(name) + "\r");
  // The CAD runs in this thread: let it take the text before reading.
  platform_.ProcessMessages();
  std::string value;
  const std::string prompt = GetCommandLineText();
  const auto a = prompt.rfind('<');
  const auto b = prompt.rfind('>');
  if (a != std::string::npos && b != std::string::npos && a < b) {
    value = Trim(std::string_view(prompt).substr(a + 1, b - a - 1));
  }
  // The cancel is sent whether or not a value was read, so the command started above does not stay
  // waiting for input.
  SendAcadCommand(kCancel);
  platform_.ProcessMessages();
  if (value.empty()) {
    const std::string after = TextAfter(name, GetTextWindowText());
    const auto c = after.rfind('=');
    const auto e = after.rfind('(');
    if (c != std::string::npos && e != std::string::npos && c < e) {
      value = Trim(std::string_view(after).substr(c + 1, e - c - 1));
    }
  }
  return value;
}

// intervalMs is raised to at least 1 so that the division cannot be by zero. The product is taken
// in long long so that a large limit cannot overflow. With a 200 ms interval and a 10 s limit this
// gives 10000 / 200 + 1 = 51 polls.
int CadWindowControl::WaitCommandEnd(std::string_view marker, int intervalMs, int limitSeconds) {
  if (intervalMs < 1) intervalMs = 1;
  int result = -1;
  const long long polls = static_cast<long long>(limitSeconds) * 1000 / intervalMs + 1;
  int idle = 0;
  int empty = 0;
  for (long long i = 0; i < polls; ++i) {
    platform_.ProcessMessages();
    platform_.clock.Sleep(intervalMs);
    if (!IsAcadReady()) break;
    const std::string line = GetCommandLineText();
    // Two idle readings end the wait; only a non-empty reading other than the idle prompt resets
    // that count. The count of empty readings is never reset, so two empty readings anywhere in
    // the wait fail it.
    if (line == kIdlePrompt) {
      if (++idle >= 2) {
        result = 1;
        break;
      }
    } else if (line.empty()) {
      if (++empty >= 2) break;
    } else {
      idle = 0;
    }
  }
  if (result == 1) {
    // The cancel check is made only after a normal end. With an empty marker TextAfter gives "",
    // so the result can never become 0.
    if (contains(TextAfter(marker, GetTextWindowText()), kCancelledMark)) result = 0;
  }
  platform_.ProcessMessages();
  return result;
}

// Unlike FindAcadWindow, this walks the windows on every call. It accepts a viewer or main title
// together with a main class or a class starting "AfxMDIFrame". When nothing matches, the previous
// handle is returned unchanged.
automation::WindowHandle CadWindowControl::FindCadFrame() {
  automation::WindowRegistry& wins = platform_.windows;
  wins.EnumWindows([&](automation::WindowHandle h) {
    const std::string title = wins.GetWindowText(h, kTitleBuffer);
    if (!titledBy(title, automation::kHostViewerName) && !isMainTitle(title)) return true;
    const std::string cls = wins.GetClassName(h, kTitleBuffer);
    if (!isMainClass(cls) && !startsWith(cls, "AfxMDIFrame")) return true;
    frameWnd_ = h;
    framePid_ = wins.GetWindowThreadProcessId(h);
    return false;
  });
  return frameWnd_;
}

bool CadWindowControl::SendCadCommand(std::string_view text) {
  const automation::WindowHandle h = FindCadFrame();
  if (!platform_.windows.IsWindow(h)) return false;
  sendRecord(h, text, true);
  return true;
}

}  // namespace shado::cad
