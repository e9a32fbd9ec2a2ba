// A registry of windows: the small window system through which Shado finds
// the CAD's windows and types into its command line.
//
// A window has a caption and a class name (what discovery compares), an
// owning process id, a parent (0 for a top-level window), visible / enabled
// flags and a flag telling whether it takes Unicode text. Its owner installs
// hooks that answer the messages the CAD link sends:
//
//   WM_GETTEXTLENGTH / WM_GETTEXT  the text the window shows now (hooks.text;
//                                  without the hook, its caption)
//   WM_COPYDATA                    a data record sent to the window
//                                  (hooks.copyData); identifier 1 carries a
//                                  command string, see CopyDataText
//   posted messages                hooks.posted (WM_NULL wakes the owner's
//                                  loop: schedule work, never run it inside
//                                  the hook)
//
// GetWindowText reads the caption without asking the window, as for a window
// of another process. Handles are never reused, so a kept handle of a
// destroyed window simply stops being a window.
//
// Everything runs on one thread; hooks may create or destroy windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "automation/Automation.h"  // WindowHandle

namespace shado::automation {

// Message numbers.
inline constexpr unsigned WM_NULL = 0x0000;
inline constexpr unsigned WM_GETTEXT = 0x000D;
inline constexpr unsigned WM_GETTEXTLENGTH = 0x000E;
inline constexpr unsigned WM_COPYDATA = 0x004A;

// The data record of WM_COPYDATA.
struct CopyDataRecord {
  std::uintptr_t dwData = 0;     // identifier; 1 = command text
  std::uint32_t cbData = 0;      // byte count of lpData
  const void* lpData = nullptr;  // the bytes; valid during the call only
};

// Identifier of a command-text record, and the most characters a command
// record carries (without its terminating zero).
inline constexpr std::uintptr_t kCommandDataId = 1;
inline constexpr std::size_t kMaxCommandUnicodeChars = 511;  // UTF-16 units
inline constexpr std::size_t kMaxCommandAnsiBytes = 255;

// A message sent to a window. For WM_GETTEXT, wParam is the buffer size in
// characters including the terminating zero, and the text goes to `text`.
struct WindowMessage {
  unsigned id = WM_NULL;
  std::uintptr_t wParam = 0;
  const CopyDataRecord* copyData = nullptr;  // WM_COPYDATA
  std::string* text = nullptr;               // WM_GETTEXT result
};

struct WindowHooks {
  // Current text of the window (command-line pane, history pane, ...).
  std::function<std::string()> text;
  // WM_COPYDATA: returns whether the data was taken. `sender` is wParam.
  std::function<bool(std::uintptr_t sender, const CopyDataRecord& record)> copyData;
  // A message posted to the window.
  std::function<void(unsigned message)> posted;
  // The window was brought to the front.
  std::function<void()> activated;
};

struct WindowDesc {
  std::string title;      // caption (UTF-8)
  std::string className;
  std::uint32_t processId = 0;
  WindowHandle parent = 0;  // 0: top-level
  bool visible = true;
  bool enabled = true;
  bool unicode = true;
};

class WindowRegistry {
 public:
  // --- the owner's side
  WindowHandle Create(const WindowDesc& desc, WindowHooks hooks = {});
  // Destroys the window and all its descendants.
  void Destroy(WindowHandle window);
  void SetHooks(WindowHandle window, WindowHooks hooks);
  void SetTitle(WindowHandle window, const std::string& title);
  void SetVisible(WindowHandle window, bool visible);
  void SetEnabled(WindowHandle window, bool enabled);

  // --- the calls a client makes
  // Top-level windows, front to back; stops when the callback returns false.
  void EnumWindows(const std::function<bool(WindowHandle)>& callback) const;
  // All descendants of `parent`, depth first; stops when the callback
  // returns false.
  void EnumChildWindows(WindowHandle parent, const std::function<bool(WindowHandle)>& callback) const;
  // The caption, cut to at most maxChars - 1 characters (code points), as a
  // buffer of maxChars with its terminating zero would hold it. Empty for no
  // window.
  std::string GetWindowText(WindowHandle window, int maxChars) const;
  std::string GetClassName(WindowHandle window, int maxChars) const;
  // The owning process id; 0 for no window.
  std::uint32_t GetWindowThreadProcessId(WindowHandle window) const;
  bool IsWindow(WindowHandle window) const;
  bool IsWindowVisible(WindowHandle window) const;
  bool IsWindowEnabled(WindowHandle window) const;
  bool IsWindowUnicode(WindowHandle window) const;
  // Brings a top-level window (or the top-level window holding a child) to
  // the front of the order and runs its `activated` hook.
  bool SetForegroundWindow(WindowHandle window);
  WindowHandle GetForegroundWindow() const { return foreground_; }
  // Delivers the message at once and returns the window's answer; 0 for no
  // window.
  std::intptr_t SendMessage(WindowHandle window, WindowMessage& message);
  // Hands the message to the window's `posted` hook; false for no window.
  bool PostMessage(WindowHandle window, unsigned message);

 private:
  struct Window {
    WindowDesc desc;
    WindowHooks hooks;
    std::vector<WindowHandle> children;
  };
  const Window* find(WindowHandle window) const;
  Window* find(WindowHandle window);
  bool enumChildren(WindowHandle parent, const std::function<bool(WindowHandle)>& callback) const;

  std::unordered_map<WindowHandle, Window> windows_;
  std::vector<WindowHandle> topLevel_;  // front to back
  WindowHandle next_ = 0x10010;
  WindowHandle foreground_ = 0;
};

// --- text helpers for command records

// Number of characters (code points) of a UTF-8 text.
std::size_t CharCount(std::string_view utf8);
// UTF-16 (little endian) of a UTF-8 text; invalid bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// The bytes of a command record for `text`: UTF-16LE with its terminating
// zero for a Unicode window, else the narrow text with its terminating zero
// (the narrow code page of this platform is UTF-8). nullopt when the text is
// longer than the record may carry.
std::optional<std::vector<std::byte>> CommandRecordBytes(std::string_view text, bool unicode);
// The command text of a WM_COPYDATA record as the receiving window reads it:
// nullopt unless the identifier is 1 and the bytes hold a terminated text of
// the window's kind within the size limit. The text ends at its first zero.
std::optional<std::string> CopyDataText(const CopyDataRecord& record, bool unicode);

}  // namespace shado::automation
