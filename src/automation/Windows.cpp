/*
 * Keeps windows in a map from handle to description, hooks and child list, plus a front-to-back
 * list of top-level handles. Clients query and message windows by handle, and calls on a handle no
 * longer in the map answer as for no window. Text moving in and out of command records is
 * converted between UTF-8 and UTF-16LE through one decoder that turns each bad byte into U+FFFD.
 * Enumerations and hook calls work on copies, so callbacks may create or destroy windows while
 * they run.
 */
#include "automation/Windows.h"

#include <algorithm>
#include <cstring>

#include "base/Text.h"

namespace shado::automation {

// ---------------------------------------------------------------------------
// UTF helpers

namespace {

// Decodes one code point at `i`; invalid sequences yield U+FFFD and advance
// by one byte.
char32_t decodeUtf8(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  // Returns the low six bits of the k-th byte after the lead, or -1 when that byte is past the end
  // or is not a continuation byte (10xxxxxx).
  auto cont = [&](std::size_t k) -> int {
    if (i + k >= s.size()) return -1;
    const auto b = static_cast<unsigned char>(s[i + k]);
    return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
  };
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  // The lead byte sets the length and the smallest value that length may encode, so an overlong
  // form such as C0 80 decodes to 0, falls below 0x80 and becomes U+FFFD.
  if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
  else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
  else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
  else { ++i; return 0xFFFD; }
  for (int k = 1; k < len; ++k) {
    const int c = cont(static_cast<std::size_t>(k));
    // Each failure advances one byte only, so later bytes are tried again as starts: E3 81 41
    // yields U+FFFD for E3, U+FFFD for the stray 81, then 'A'.
    if (c < 0) { ++i; return 0xFFFD; }
    cp = (cp << 6) | static_cast<char32_t>(c);
  }
  // Surrogate code points and values above U+10FFFF are rejected like bad bytes.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++i; return 0xFFFD; }
  i += static_cast<std::size_t>(len);
  return cp;
}

// The first `maxChars` code points of a UTF-8 text.
std::string firstChars(std::string_view s, std::size_t maxChars) {
  std::size_t i = 0;
  std::size_t n = 0;
  while (i < s.size() && n < maxChars) {
    decodeUtf8(s, i);
    ++n;
  }
  // The cut falls on a decoded boundary and keeps the original bytes; each invalid byte counts as
  // one character, as in CharCount.
  return std::string(s.substr(0, i));
}

}  // namespace

std::size_t CharCount(std::string_view utf8) {
  std::size_t i = 0;
  std::size_t n = 0;
  while (i < utf8.size()) {
    decodeUtf8(utf8, i);
    ++n;
  }
  return n;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // No UTF-8 sequence yields more UTF-16 units than it has bytes, so the byte count is enough
  // room.
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const char32_t cp = decodeUtf8(utf8, i);
    if (cp < 0x10000) {
      out += static_cast<char16_t>(cp);
    } else {
      // A code point above U+FFFF becomes a surrogate pair: U+1F600 gives v = 0xF600, high 0xD800
      // + 0x3D = 0xD83D, low 0xDC00 + 0x200 = 0xDE00.
      const char32_t v = cp - 0x10000;
      out += static_cast<char16_t>(0xD800 + (v >> 10));
      out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    // A high surrogate followed by a low one is joined (D83D DE00 back to U+1F600); any other
    // surrogate unit becomes U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    base::AppendUtf8(out, cp);
  }
  return out;
}

std::optional<std::vector<std::byte>> CommandRecordBytes(std::string_view text, bool unicode) {
  std::vector<std::byte> bytes;
  if (unicode) {
    const std::u16string w = Utf8ToUtf16(text);
    // The limit counts UTF-16 units, so a pair uses two of the 511; resize leaves the last two
    // bytes zero as terminator, so "AB" gives 41 00 42 00 00 00.
    if (w.size() > kMaxCommandUnicodeChars) return std::nullopt;
    bytes.resize(2 * (w.size() + 1));
    for (std::size_t i = 0; i < w.size(); ++i) {
      bytes[2 * i] = static_cast<std::byte>(w[i] & 0xFF);
      bytes[2 * i + 1] = static_cast<std::byte>(w[i] >> 8);
    }
  } else {
    // At most 255 bytes plus the zero; the text is copied as it is, without UTF-8 checking.
    if (text.size() > kMaxCommandAnsiBytes) return std::nullopt;
    bytes.resize(text.size() + 1);
    if (!text.empty()) std::memcpy(bytes.data(), text.data(), text.size());
  }
  return bytes;  // ends with its zero terminator
}

std::optional<std::string> CopyDataText(const CopyDataRecord& record, bool unicode) {
  if (record.dwData != kCommandDataId) return std::nullopt;
  if (record.cbData == 0 || record.lpData == nullptr) return std::nullopt;
  const auto* p = static_cast<const unsigned char*>(record.lpData);
  if (unicode) {
    // Odd byte counts and records over 512 units (1024 bytes) are rejected; the first zero unit
    // ends the text and anything after it is ignored.
    if (record.cbData % 2 != 0 || record.cbData > 2 * (kMaxCommandUnicodeChars + 1)) return std::nullopt;
    std::u16string w;
    const std::size_t n = record.cbData / 2;
    for (std::size_t i = 0; i < n; ++i) {
      // Units are read low byte first, the order CommandRecordBytes writes.
      const auto c = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
      if (c == 0) return Utf16ToUtf8(w);
      w += c;
    }
    return std::nullopt;  // no terminator
  }
  // The narrow text is returned as raw bytes up to the first zero, within at most 256 bytes.
  if (record.cbData > kMaxCommandAnsiBytes + 1) return std::nullopt;
  const auto* end = static_cast<const unsigned char*>(std::memchr(p, 0, record.cbData));
  if (end == nullptr) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p));
}

// ---------------------------------------------------------------------------
// WindowRegistry

const WindowRegistry::Window* WindowRegistry::find(WindowHandle window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

WindowRegistry::Window* WindowRegistry::find(WindowHandle window) {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

WindowHandle WindowRegistry::Create(const WindowDesc& desc, WindowHooks hooks) {
  WindowDesc d = desc;
  // A parent that is not a live window makes the new window top-level instead of failing.
  if (d.parent != 0 && !IsWindow(d.parent)) d.parent = 0;
  const WindowHandle h = next_;
  // Handles step by two from 0x10010 (0x10010, 0x10012, ...) and next_ only grows, so no handle is
  // handed out twice.
  next_ += 2;
  windows_.emplace(h, Window{d, std::move(hooks), {}});
  if (d.parent != 0) {
    // The parent was just checked by IsWindow and nothing runs in between, so find returns it; new
    // windows go to the back of their list.
    find(d.parent)->children.push_back(h);
  } else {
    topLevel_.push_back(h);
  }
  return h;
}

void WindowRegistry::Destroy(WindowHandle window) {
  Window* w = find(window);
  if (w == nullptr) return;
  // The child list is copied because each recursive Destroy erases that child from this list.
  const std::vector<WindowHandle> children = w->children;
  for (WindowHandle c : children) Destroy(c);
  // The window is looked up again after its children are gone rather than relying on the earlier
  // pointer.
  w = find(window);
  if (w == nullptr) return;
  if (w->desc.parent != 0) {
    if (Window* parent = find(w->desc.parent)) std::erase(parent->children, window);
  } else {
    std::erase(topLevel_, window);
  }
  if (foreground_ == window) foreground_ = 0;
  windows_.erase(window);
}

void WindowRegistry::SetHooks(WindowHandle window, WindowHooks hooks) {
  if (Window* w = find(window)) w->hooks = std::move(hooks);
}

void WindowRegistry::SetTitle(WindowHandle window, const std::string& title) {
  if (Window* w = find(window)) w->desc.title = title;
}

void WindowRegistry::SetVisible(WindowHandle window, bool visible) {
  if (Window* w = find(window)) w->desc.visible = visible;
}

void WindowRegistry::SetEnabled(WindowHandle window, bool enabled) {
  if (Window* w = find(window)) w->desc.enabled = enabled;
}

void WindowRegistry::EnumWindows(const std::function<bool(WindowHandle)>& callback) const {
  // A snapshot lets the callback create or destroy windows: new ones are not visited in this pass
  // and destroyed ones are skipped by IsWindow.
  const std::vector<WindowHandle> snapshot = topLevel_;
  for (WindowHandle h : snapshot) {
    if (!IsWindow(h)) continue;
    if (!callback(h)) return;
  }
}

// Visits each child before that child's descendants; a false result is passed up so each outer
// level stops too.
bool WindowRegistry::enumChildren(WindowHandle parent,
                                  const std::function<bool(WindowHandle)>& callback) const {
  const Window* w = find(parent);
  if (w == nullptr) return true;
  const std::vector<WindowHandle> snapshot = w->children;
  for (WindowHandle c : snapshot) {
    if (!IsWindow(c)) continue;
    if (!callback(c)) return false;
    if (!enumChildren(c, callback)) return false;
  }
  return true;
}

void WindowRegistry::EnumChildWindows(WindowHandle parent,
                                      const std::function<bool(WindowHandle)>& callback) const {
  enumChildren(parent, callback);
}

std::string WindowRegistry::GetWindowText(WindowHandle window, int maxChars) const {
  const Window* w = find(window);
  // maxChars counts the terminating zero, so 1 or less leaves no room and 4 keeps up to three code
  // points.
  if (w == nullptr || maxChars <= 1) return {};
  return firstChars(w->desc.title, static_cast<std::size_t>(maxChars - 1));
}

std::string WindowRegistry::GetClassName(WindowHandle window, int maxChars) const {
  const Window* w = find(window);
  if (w == nullptr || maxChars <= 1) return {};
  return firstChars(w->desc.className, static_cast<std::size_t>(maxChars - 1));
}

std::uint32_t WindowRegistry::GetWindowThreadProcessId(WindowHandle window) const {
  const Window* w = find(window);
  return w == nullptr ? 0 : w->desc.processId;
}

bool WindowRegistry::IsWindow(WindowHandle window) const { return find(window) != nullptr; }

bool WindowRegistry::IsWindowVisible(WindowHandle window) const {
  const Window* w = find(window);
  return w != nullptr && w->desc.visible;
}

bool WindowRegistry::IsWindowEnabled(WindowHandle window) const {
  const Window* w = find(window);
  return w != nullptr && w->desc.enabled;
}

bool WindowRegistry::IsWindowUnicode(WindowHandle window) const {
  const Window* w = find(window);
  return w != nullptr && w->desc.unicode;
}

bool WindowRegistry::SetForegroundWindow(WindowHandle window) {
  WindowHandle top = window;
  // Follows parent links up to the top-level window; for a handle that is not a window the loop
  // does not run and IsWindow fails below.
  for (const Window* w = find(top); w != nullptr && w->desc.parent != 0; w = find(top)) {
    top = w->desc.parent;
  }
  if (!IsWindow(top)) return false;
  // The window moves to the front of the order, so EnumWindows reports it first.
  std::erase(topLevel_, top);
  topLevel_.insert(topLevel_.begin(), top);
  foreground_ = top;
  const Window* w = find(top);
  if (w->hooks.activated) {
    auto hook = w->hooks.activated;  // the hook may replace the window's hooks
    hook();
  }
  return true;
}

namespace {
// What a window shows: its text hook's answer, else its caption. The hook is
// copied first, since it may change the window's hooks while it runs.
template <class W>
std::string windowText(const W& w) {
  if (!w.hooks.text) return w.desc.title;
  auto hook = w.hooks.text;
  return hook();
}
}  // namespace

std::intptr_t WindowRegistry::SendMessage(WindowHandle window, WindowMessage& message) {
  const Window* w = find(window);
  if (w == nullptr) return 0;
  switch (message.id) {
    case WM_GETTEXTLENGTH: {
      const std::string text = windowText(*w);
      return static_cast<std::intptr_t>(CharCount(text));
    }
    case WM_GETTEXT: {
      // wParam is the buffer size with its zero: 0 writes nothing, 1 writes an empty text; the
      // result is the number of code points written.
      if (message.text == nullptr || message.wParam == 0) return 0;
      const std::string text = windowText(*w);
      *message.text = firstChars(text, message.wParam - 1);
      return static_cast<std::intptr_t>(CharCount(*message.text));
    }
    case WM_COPYDATA: {
      if (message.copyData == nullptr || !w->hooks.copyData) return 0;
      // The hook is copied before it runs, as for the other hooks; 1 means the record was taken.
      auto hook = w->hooks.copyData;
      return hook(message.wParam, *message.copyData) ? 1 : 0;
    }
    default:
      return 0;
  }
}

bool WindowRegistry::PostMessage(WindowHandle window, unsigned message) {
  const Window* w = find(window);
  if (w == nullptr) return false;
  // A live window without a posted hook still reports success.
  if (w->hooks.posted) {
    auto hook = w->hooks.posted;
    hook(message);
  }
  return true;
}

}  // namespace shado::automation
