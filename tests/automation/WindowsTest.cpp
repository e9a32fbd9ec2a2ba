/*
 * Exercises WindowRegistry: parent links, enumeration order, foreground changes, destruction, text
 * queries and messages, plus the helpers that pack and unpack command text in copy-data records.
 * Desc builds a minimal description, and Titles gathers captions through the registry's own
 * enumeration callbacks, so order checks become comparisons of title lists. The tests also rely on
 * handles staying unique after destruction and on calls to unknown handles returning neutral
 * values.
 */
#include <gtest/gtest.h>

#include "automation/Windows.h"

using namespace shado::automation;

namespace {

WindowDesc Desc(const std::string& title, WindowHandle parent = 0) {
  WindowDesc d;
  d.title = title;
  d.className = "C";
  d.parent = parent;
  return d;
}

// Parent 0 lists top-level windows, and any other handle lists its descendants. The callback
// always returns true, so enumeration never stops early.
std::vector<std::string> Titles(const WindowRegistry& w, WindowHandle parent) {
  std::vector<std::string> out;
  auto collect = [&](WindowHandle h) {
    out.push_back(w.GetWindowText(h, 256));
    return true;
  };
  if (parent == 0) {
    w.EnumWindows(collect);
  } else {
    w.EnumChildWindows(parent, collect);
  }
  return out;
}

TEST(WindowRegistry, EnumeratesTopLevelFrontToBackAndChildrenDepthFirst) {
  WindowRegistry w;
  const WindowHandle a = w.Create(Desc("a"));
  const WindowHandle b = w.Create(Desc("b"));
  const WindowHandle a1 = w.Create(Desc("a1", a));
  w.Create(Desc("a11", a1));
  w.Create(Desc("a2", a));
  // Before any foreground change, top-level order is creation order.
  EXPECT_EQ(Titles(w, 0), (std::vector<std::string>{"a", "b"}));
  // Children come depth first: a11 follows its parent a1 before the sibling a2.
  EXPECT_EQ(Titles(w, a), (std::vector<std::string>{"a1", "a11", "a2"}));
  EXPECT_TRUE(w.SetForegroundWindow(a1));  // raises its top-level window
  EXPECT_EQ(w.GetForegroundWindow(), a);
  w.SetForegroundWindow(b);
  // Bringing b forward moves it to the front of the top-level list.
  EXPECT_EQ(Titles(w, 0), (std::vector<std::string>{"b", "a"}));

  int seen = 0;
  // Returning false on the second call ends enumeration, so the third descendant is never visited.
  w.EnumChildWindows(a, [&](WindowHandle) { return ++seen < 2; });
  EXPECT_EQ(seen, 2);  // stops when told

  // Destroying a parent also destroys its descendants.
  w.Destroy(a);
  EXPECT_FALSE(w.IsWindow(a));
  EXPECT_FALSE(w.IsWindow(a1));
  EXPECT_EQ(Titles(w, 0), std::vector<std::string>{"b"});
  const WindowHandle c = w.Create(Desc("c"));
  EXPECT_NE(c, a);  // handles are not reused
  EXPECT_NE(c, a1);
}

TEST(WindowRegistry, TextsAreCutByCharactersAndGetTextAsksTheOwner) {
  WindowRegistry w;
  const WindowHandle h = w.Create(Desc("テキスト ウィンドウ"));
  // The count includes room for a terminator and is taken in characters, not bytes. So 4 yields
  // three characters and 1 yields an empty string.
  EXPECT_EQ(w.GetWindowText(h, 4), "テキス");
  EXPECT_EQ(w.GetWindowText(h, 1), "");
  EXPECT_EQ(w.GetWindowText(0, 256), "");

  std::string shown = "コマンド: ";
  // The text hook makes message queries read the owner's current text, which is kept apart from
  // the caption.
  w.SetHooks(h, WindowHooks{[&] { return shown; }, {}, {}, {}});
  WindowMessage len;
  len.id = WM_GETTEXTLENGTH;
  // The length is counted in characters: the hooked text has six, fewer than its UTF-8 byte count.
  EXPECT_EQ(w.SendMessage(h, len), 6);
  std::string text;
  WindowMessage get;
  get.id = WM_GETTEXT;
  get.wParam = 4;
  get.text = &text;
  // wParam is the buffer size including the terminator, so 4 copies three characters and returns
  // that count.
  EXPECT_EQ(w.SendMessage(h, get), 3);
  EXPECT_EQ(text, "コマン");
  EXPECT_EQ(w.GetWindowText(h, 256), "テキスト ウィンドウ");  // the caption, not the content
}

TEST(WindowRegistry, CommandRecordsRoundTripAndMalformedOnesAreRejected) {
  // Each pass checks one encoding. The wide form ends in a two-byte terminator and the narrow form
  // in a one-byte terminator.
  for (bool unicode : {true, false}) {
    const std::string cmd = "\003\003UNDO BE 日影 😀";
    auto bytes = CommandRecordBytes(cmd, unicode);
    ASSERT_TRUE(bytes);
    CopyDataRecord r{kCommandDataId, static_cast<std::uint32_t>(bytes->size()), bytes->data()};
    EXPECT_EQ(CopyDataText(r, unicode), cmd) << unicode;

    CopyDataRecord wrongId = r;
    wrongId.dwData = 2;
    EXPECT_FALSE(CopyDataText(wrongId, unicode));
    CopyDataRecord unterminated = r;
    // Cutting off exactly the terminator must make the record invalid.
    unterminated.cbData -= unicode ? 2 : 1;
    EXPECT_FALSE(CopyDataText(unterminated, unicode));
    CopyDataRecord none{kCommandDataId, 0, nullptr};
    EXPECT_FALSE(CopyDataText(none, unicode));
  }
  // an embedded zero ends the text
  const char raw[] = "LINE\0rm";
  CopyDataRecord r{kCommandDataId, sizeof raw, raw};
  EXPECT_EQ(CopyDataText(r, false), "LINE");
  // a record longer than the buffer is not taken even with a terminator
  std::vector<char> big(300, 'a');
  big.back() = 0;
  CopyDataRecord tooBig{kCommandDataId, 300, big.data()};
  EXPECT_FALSE(CopyDataText(tooBig, false));
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("a\xff")), "a\xEF\xBF\xBD");  // invalid byte becomes U+FFFD
}

TEST(WindowRegistry, MessagesToNoWindowAreDropped) {
  WindowRegistry w;
  WindowMessage m;
  m.id = WM_GETTEXTLENGTH;
  // Every query on an unknown handle returns a neutral value: 0, false or an empty process id.
  EXPECT_EQ(w.SendMessage(12345, m), 0);
  EXPECT_FALSE(w.PostMessage(12345, WM_NULL));
  EXPECT_FALSE(w.SetForegroundWindow(12345));
  EXPECT_FALSE(w.IsWindowVisible(12345));
  EXPECT_EQ(w.GetWindowThreadProcessId(12345), 0u);
}

}  // namespace
