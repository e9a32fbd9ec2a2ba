/*
 * Tests CadWindowControl against a WindowRegistry of fake windows instead of a running CAD.
 * FakeCadSide registers the CAD's main window and panes; its hooks record every copy-data record
 * and posted message, and its Pump plays the command line, answering SETVAR queries and cancels.
 * WindowControlTest gives the control a CadPlatform whose pump callback runs Pump, plus a
 * ManualClock, so waits are counted rather than slept. The tests cover window discovery and
 * caching, reading the command line and history, sending commands and their size limits, reading
 * system variables, waiting for a command to end, and the running-object lookup.
 */
#include <gtest/gtest.h>

#include <map>

#include "automation/HostWindows.h"
#include "cad/TextHelpers.h"
#include "cad/WindowControl.h"

using namespace shado::cad;
using namespace shado::automation;

namespace {

// The CAD's side of the windows: a command line that takes typed text and
// answers "'SETVAR" and the cancel character when it gets control.
struct FakeCadSide {
  FakeCadSide(WindowRegistry& w, std::uint32_t pid = 4242, bool unicode = true) : wins(w), unicode(unicode) {
    CadWindowHooks hooks;
    // Records the sender and byte size of each record and queues its decoded text; text that
    // cannot be decoded is refused by returning false.
    hooks.main.copyData = [this](std::uintptr_t sender, const CopyDataRecord& r) {
      senders.push_back(sender);
      records.push_back(r.cbData);
      // Reads the member through `this`, the lambda's only capture; the constructor parameter of
      // the same name is not reachable here.
      auto text = CopyDataText(r, this->unicode);
      if (!text) return false;
      queue.push_back(*text);
      return true;
    };
    hooks.main.posted = [this](unsigned m) { posted.push_back(m); };
    hooks.commandPane.text = [this] { return prompt; };
    hooks.historyPane.text = [this] { return history; };
    // The returned set holds the handles that tests compare against and later pass to
    // UnregisterCadWindows.
    set = RegisterCadWindows(wins, pid, "drawing.dxf", hooks, unicode);
  }

  // Sent text stays queued until Pump runs, so a test can inspect the queue before the CAD reacts,
  // as the send test does with zero pumps.
  void Pump() {
    for (const std::string& in : queue) {
      received.push_back(in);
      // substr(8, size − 9) drops the 8-character prefix and the last character: "'SETVAR
      // CLAYER\r" (15 characters) gives the 6 characters "CLAYER".
      if (in.rfind("'SETVAR ", 0) == 0) {
        const std::string name = in.substr(8, in.size() - 9);
        history += prompt + in + "\n";
        // A read-only variable answers in the history and leaves the prompt idle. A settable one
        // changes the prompt to ask for a new value, with the current one in angle brackets. An
        // unknown name adds one history line.
        if (readOnly.count(name)) {
          history += name + " = " + readOnly[name] + " (読み込み専用)\n";
        } else if (settable.count(name)) {
          prompt = name + " の新しい値を入力 <" + settable[name] + ">: ";
        } else {
          history += "変数名が不明です。\n";
        }
      } else if (in == "\003") {
        // The cancel is logged only when something was pending, and the prompt always returns to
        // idle.
        if (prompt != kIdlePrompt) history += prompt + "*キャンセル*\n";
        prompt = kIdlePrompt;
      }
    }
    // Cleared after the loop, not inside it, because the loop walks the queue by reference.
    queue.clear();
  }

  WindowRegistry& wins;
  bool unicode;
  CadWindowSet set;
  // Starts idle, so a fresh side shows kIdlePrompt as its command line.
  std::string prompt = kIdlePrompt;
  std::string history;
  std::vector<std::string> queue, received;
  std::vector<std::uintptr_t> senders;
  std::vector<std::uint32_t> records;
  std::vector<unsigned> posted;
  // Tests fill these with the value each variable reports; Pump looks names up here.
  std::map<std::string, std::string> settable, readOnly;
};

struct WindowControlTest : ::testing::Test {
  CadPlatform Platform() {
    // The pump callback runs the fake CAD only when one exists and counts every call, so tests can
    // tell whether the control let the CAD run.
    return CadPlatform{objects, windows, clock, [this] { if (cad) cad->Pump(); ++pumps; }, {}, {}};
  }
  WindowHandle Top(const std::string& title, const std::string& cls, std::uint32_t pid = 1) {
    WindowDesc d;
    d.title = title;
    d.className = cls;
    d.processId = pid;
    return windows.Create(d);
  }

  RunningObjectTable objects;
  WindowRegistry windows;
  ManualClock clock;
  std::unique_ptr<FakeCadSide> cad;
  int pumps = 0;
};

// Each case gives the marker, the end marker, the input, the expected TextAfter and the expected
// TextBetween. The cases show that TextAfter gives the trimmed text after the last marker found
// while scanning from the front, and that TextBetween cuts that text at the first end marker. A
// missing marker, an empty marker or a missing end marker gives "".
TEST(TextHelpers, TextAfterAndTextBetween) {
  struct Case {
    std::string marker, end, text, after, between;
  };
  const std::vector<Case> cases = {
      {"LINE", ")", "LINE a (x) LINE  b (y) \n", "b (y)", "b (y"},
      {"LINE", "(", "LINE a (x) LINE  b (y) \n", "b (y)", "b"},
      {"SETVAR", "<", "no marker here", "", ""},
      {"=", "(", "X = 1 (ro)", "1 (ro)", "1"},
      {"A", ")", "xA  no end", "no end", ""},
      {"", "x", "text", "", ""},
      {"aa", "z", "aaa", "a", ""},  // occurrences are removed from the front
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextAfter(c.marker, c.text), c.after) << c.marker << " in " << c.text;
    EXPECT_EQ(TextBetween(c.marker, c.end, c.text), c.between) << c.marker << "/" << c.end << " in " << c.text;
  }
  // Trim strips carriage returns, line feeds, tabs, blanks and the cancel character from both
  // ends.
  EXPECT_EQ(Trim("\r\n\t x y \003"), "x y");
}

TEST_F(WindowControlTest, MainWindowDiscoveryComparesTitlePrefixAndClass) {
  struct Case {
    std::string title, cls;
    bool found;
  };
  const std::string product = kHostProductName;
  // The product name alone, with no trailing blank, is not a match, but the name followed by a
  // blank is; the class must also pass the control's check.
  const std::vector<Case> cases = {
      {product, kMainWindowClass, false},  // no trailing blank
      {product + "Viewer x", kMainWindowClass, false},
      {MainWindowTitle("a.dxf"), kMainWindowClass, true},
      {product + " ", kMainWindowClass, true},
      {std::string(kHostMakerName) + " X", "Afx:1:8:2", true},
      {"shado drawing host x", kMainWindowClass, false},
      {product + " x", "Afx:00400000:b:1", false},
      {product + " x", "XAfx::8:", false},
      {"", kMainWindowClass, false},
  };
  for (const Case& c : cases) {
    // Each case gets its own registry, so the cases never see each other's windows.
    WindowRegistry wins;
    CadPlatform p{objects, wins, clock, {}, {}, {}};
    WindowDesc d;
    d.title = c.title;
    d.className = c.cls;
    const WindowHandle h = wins.Create(d);
    CadWindowControl ctl(p);
    // FindAcadWindow returns a handle even when it finds nothing, so the test asks IsWindow
    // whether a real window came back.
    EXPECT_EQ(wins.IsWindow(ctl.FindAcadWindow()), c.found) << c.title << " / " << c.cls;
    if (c.found) {
      EXPECT_EQ(ctl.FindAcadWindow(), h);
    }
  }
}

TEST_F(WindowControlTest, KeptMainWindowIsSearchedAgainOnlyWhenItIsGone) {
  CadWindowControl ctl(Platform());
  const WindowHandle first = Top(MainWindowTitle("one"), kMainWindowClass, 7);
  EXPECT_EQ(ctl.FindAcadWindow(), first);
  EXPECT_EQ(ctl.AcadProcessId(), 7u);
  const WindowHandle second = Top(MainWindowTitle("two"), kMainWindowClass, 8);
  windows.SetForegroundWindow(second);
  // A kept handle is reused while it is still a window, even though another main window is in
  // front.
  EXPECT_EQ(ctl.FindAcadWindow(), first);  // kept while it is a window
  windows.Destroy(first);
  EXPECT_EQ(ctl.FindAcadWindow(), second);
  EXPECT_EQ(ctl.AcadProcessId(), 8u);
  windows.Destroy(second);
  // When the search finds nothing, the stale handle is returned, and every query below then
  // reports false or "".
  EXPECT_EQ(ctl.FindAcadWindow(), second);  // the old handle stays, no longer a window
  EXPECT_FALSE(ctl.IsAcadReady());
  EXPECT_FALSE(ctl.ActivateAcad());
  EXPECT_EQ(ctl.GetSysVar("CLAYER"), "");
  EXPECT_EQ(ctl.GetCommandLineText(), "");
  EXPECT_EQ(ctl.GetTextWindowText(), "");
}

TEST_F(WindowControlTest, ReadsCommandLineAndHistoryOfTheRegisteredWindows) {
  cad = std::make_unique<FakeCadSide>(windows);
  cad->history = "line 1\nline 2";
  CadWindowControl ctl(Platform());
  EXPECT_EQ(ctl.GetCommandLineText(), "コマンド: ");
  EXPECT_EQ(ctl.GetTextWindowText(), "line 1\nline 2");
  EXPECT_EQ(ctl.FindTextWindow(), cad->set.textWindow);
  EXPECT_EQ(ctl.HistoryPane(), cad->set.historyPane);

  // a text window of another process is not the CAD's
  UnregisterCadWindows(windows, cad->set);
  // The new side uses pid 1 and loses its own text window. The remaining text window belongs to
  // process 99, so FindTextWindow must return 0 rather than take it.
  cad = std::make_unique<FakeCadSide>(windows, 1);
  windows.Destroy(cad->set.textWindow);
  WindowDesc other;
  other.title = TextWindowTitle("x");
  other.className = kTextWindowClass;
  other.processId = 99;
  windows.Create(other);
  EXPECT_EQ(ctl.FindTextWindow(), 0u);
  EXPECT_EQ(ctl.GetTextWindowText(), "");
}

TEST_F(WindowControlTest, FloatingCommandLineIsFoundWhenTheMainWindowHasNoPane) {
  Top(MainWindowTitle("main"), kMainWindowClass);
  // The main window has no command pane here, so the pane is looked for under a top-level window
  // titled with the floating marker.
  const WindowHandle floating = Top(kFloatingCommandLineMarker, "Afx:0:8:0");
  WindowDesc pane;
  pane.title = kCommandPaneName;
  pane.parent = floating;
  // The first WindowHooks member is the text callback the control reads.
  const WindowHandle p = windows.Create(pane, WindowHooks{[] { return std::string("LINE 始点を指定: "); }, {}, {}, {}});
  CadWindowControl ctl(Platform());
  EXPECT_EQ(ctl.FindCommandLine(), p);
  EXPECT_EQ(ctl.GetCommandLineText(), "LINE 始点を指定: ");
}

TEST_F(WindowControlTest, SendAcadCommandTypesARecordAndWakesTheCad) {
  cad = std::make_unique<FakeCadSide>(windows);
  CadWindowControl ctl(Platform());
  ctl.SendAcadCommand("LINE 0,0 1,1\r\r");
  ASSERT_EQ(cad->queue.size(), 1u);
  EXPECT_EQ(cad->queue[0], "LINE 0,0 1,1\r\r");
  // 14 characters plus a terminator, at two bytes each in the wide form, make 30 bytes.
  EXPECT_EQ(cad->records, std::vector<std::uint32_t>{2 * (14 + 1)});
  EXPECT_EQ(cad->senders, std::vector<std::uintptr_t>{0});
  // One WM_NULL is posted to wake the CAD, and the sender handle is 0.
  EXPECT_EQ(cad->posted, std::vector<unsigned>{WM_NULL});
  EXPECT_EQ(pumps, 0);  // sending does not run the CAD
}

TEST_F(WindowControlTest, AnsiWindowGetsNarrowBytes) {
  cad = std::make_unique<FakeCadSide>(windows, 4242, false);
  CadWindowControl ctl(Platform());
  ctl.SendAcadCommand("円");
  // The narrow form sends the text's bytes plus one terminator byte.
  EXPECT_EQ(cad->records, std::vector<std::uint32_t>{3 + 1});
  EXPECT_EQ(cad->queue, std::vector<std::string>{"円"});
  // the frame form always sends Unicode
  EXPECT_TRUE(ctl.SendCadCommand("\003"));
  // In the wide form, one cancel character plus the terminator is 2 × 2 = 4 bytes.
  EXPECT_EQ(cad->records.back(), 4u);
}

TEST_F(WindowControlTest, CommandLongerThanARecordIsRefusedNotCut) {
  cad = std::make_unique<FakeCadSide>(windows);
  CadWindowControl ctl(Platform());
  // Wide text is accepted up to 511 characters, and 512 is refused with GcadError. Refused text
  // never reaches the queue, which stays at one entry.
  ctl.SendAcadCommand(std::string(511, 'a'));
  EXPECT_EQ(cad->queue.size(), 1u);
  EXPECT_THROW(ctl.SendAcadCommand(std::string(512, 'a')), GcadError);
  EXPECT_THROW(ctl.SendCadCommand("DXFOUT " + std::string(600, 'p') + "\r"), GcadError);
  EXPECT_EQ(cad->queue.size(), 1u);

  WindowRegistry alone;
  FakeCadSide ansi(alone, 1, false);
  CadWindowControl actl(CadPlatform{objects, alone, clock, {}, {}, {}});
  actl.SendAcadCommand(std::string(255, 'a'));
  // The narrow limit counts bytes: 255 single-byte characters pass, while 252 characters making
  // 256 bytes are refused.
  EXPECT_THROW(actl.SendAcadCommand(std::string(250, 'a') + "日本"), GcadError);  // 252 characters, 256 bytes
  EXPECT_EQ(ansi.queue.size(), 1u);
}

// GetSysVar types a transparent SETVAR, then a cancel. It reads a settable value from the angle
// brackets of the new prompt, trimmed, and a read-only value from the history line. An unknown
// name gives "".
TEST_F(WindowControlTest, GetSysVarReadsThePromptFormThenTheHistoryForm) {
  cad = std::make_unique<FakeCadSide>(windows);
  cad->settable["CLAYER"] = " SHADO_JIKOKU ";
  cad->readOnly["LASTPOINT"] = "123,456,789";
  CadWindowControl ctl(Platform());

  EXPECT_EQ(ctl.GetSysVar("CLAYER"), "SHADO_JIKOKU");
  EXPECT_EQ(cad->received, (std::vector<std::string>{"'SETVAR CLAYER\r", "\003"}));
  EXPECT_EQ(cad->prompt, kIdlePrompt);  // the cancel ended the SETVAR

  EXPECT_EQ(ctl.GetSysVar("LASTPOINT"), "123,456,789");
  EXPECT_EQ(ctl.GetSysVar("NOSUCHVAR"), "");
}

TEST_F(WindowControlTest, WaitCommandEndPollsAtMostLimitOverIntervalPlusOne) {
  cad = std::make_unique<FakeCadSide>(windows);
  cad->prompt = "始点を指定: ";
  CadWindowControl ctl(Platform());
  // The prompt never turns idle, so the wait runs out with −1. 6001 sleeps of 100 ms give 600100
  // ms, which is 600 × 1000 / 100 polls plus one.
  EXPECT_EQ(ctl.WaitCommandEnd("LINE", 100, 600), -1);
  EXPECT_EQ(clock.Sleeps(), 6001);
  EXPECT_EQ(clock.NowMs(), 600100);
  // The pump runs before each of the 6001 polls and once after the last, making 6002.
  EXPECT_EQ(pumps, 6002);  // before every poll and once at the end
}

// The cases fix these outcomes: two idle polls in a row end the wait with 1, and an interruption
// restarts that count. A cancel mark after the marker in the history gives 0, while one before it
// is ignored. A second empty prompt gives −1 even when the two are not in a row, and a disabled
// main window gives −1.
TEST_F(WindowControlTest, WaitCommandEndOutcomes) {
  struct Step {
    std::string prompt;
    bool ready = true;
  };
  struct Case {
    std::string name;
    std::vector<Step> steps;  // what the CAD shows at each poll
    std::string history;
    int result;
    int polls;
  };
  const std::string idle = kIdlePrompt;
  const std::vector<Case> cases = {
      {"idle twice", {{"x"}, {idle}, {idle}}, "LINE\n", 1, 3},
      {"idle interrupted", {{idle}, {"x"}, {idle}, {idle}}, "LINE\n", 1, 4},
      {"cancelled after the marker", {{idle}, {idle}}, "LINE 始点: *キャンセル*\n", 0, 2},
      {"cancel before the marker only", {{idle}, {idle}}, "*キャンセル*\nLINE ok\n", 1, 2},
      {"empty twice, not in a row", {{""}, {"x"}, {""}}, "", -1, 3},
      {"window disabled", {{"x"}, {"x", false}}, "", -1, 2},
  };
  for (const Case& c : cases) {
    WindowRegistry wins;
    FakeCadSide side(wins);
    side.history = c.history;
    ManualClock clk;
    int poll = 0;
    // Each sleep sets what the CAD shows at the next poll; once the steps run out, the last one
    // repeats.
    clk.onSleep = [&](std::int64_t) {
      const Step& s = c.steps[std::min<std::size_t>(static_cast<std::size_t>(poll), c.steps.size() - 1)];
      side.prompt = s.prompt;
      wins.SetEnabled(side.set.main, s.ready);
      ++poll;
    };
    // There is no pump callback, so the CAD's state changes only through onSleep.
    CadWindowControl ctl(CadPlatform{objects, wins, clk, {}, {}, {}});
    EXPECT_EQ(ctl.WaitCommandEnd("LINE", 100, 10), c.result) << c.name;
    EXPECT_EQ(poll, c.polls) << c.name;
  }
}

TEST_F(WindowControlTest, CadFrameMatchesItsOwnRulesOnEveryCall) {
  CadWindowControl ctl(Platform());
  // With no frame window at all, SendCadCommand reports false.
  EXPECT_FALSE(ctl.SendCadCommand("\003"));
  const std::string viewerName = kHostViewerName;
  // As with the main window, the viewer name without a trailing blank is not a match.
  Top(viewerName, "AfxMDIFrame140u");  // no trailing blank
  Top("Other", "AfxMDIFrame140u");
  EXPECT_EQ(ctl.FindCadFrame(), 0u);
  const WindowHandle viewer = Top(viewerName + " - a.dxf", "AfxMDIFrame140u", 31);
  EXPECT_EQ(ctl.FindCadFrame(), viewer);
  EXPECT_EQ(ctl.FrameProcessId(), 31u);
  const WindowHandle cadMain = Top(MainWindowTitle("b.dxf"), kMainWindowClass, 32);
  windows.SetForegroundWindow(cadMain);
  // The frame is searched on every call; the foreground CAD main window wins over the viewer,
  // which still exists.
  EXPECT_EQ(ctl.FindCadFrame(), cadMain);  // searched again although the old one is a window
  windows.Destroy(cadMain);
  windows.Destroy(viewer);
  // With both windows gone, the last handle comes back, but sending through it fails.
  EXPECT_EQ(ctl.FindCadFrame(), cadMain);
  EXPECT_FALSE(ctl.SendCadCommand("\003"));
}

TEST_F(WindowControlTest, ActivateBringsTheMainWindowToTheFront) {
  cad = std::make_unique<FakeCadSide>(windows);
  int activated = 0;
  WindowHooks hooks;
  hooks.activated = [&] { ++activated; };
  // A foreground window of another program, so ActivateAcad has to move the focus.
  const WindowHandle tool = Top("Shado 2023", "Qt");
  windows.SetForegroundWindow(tool);
  windows.SetHooks(cad->set.main, hooks);
  CadWindowControl ctl(Platform());
  EXPECT_TRUE(ctl.IsAcadReady());
  EXPECT_TRUE(ctl.ActivateAcad());
  EXPECT_EQ(windows.GetForegroundWindow(), cad->set.main);
  EXPECT_EQ(activated, 1);
  windows.SetVisible(cad->set.main, false);
  // A hidden main window no longer counts as ready.
  EXPECT_FALSE(ctl.IsAcadReady());
}

TEST_F(WindowControlTest, CadRunsWhileItsApplicationIsRegistered) {
  CadWindowControl ctl(Platform());
  EXPECT_FALSE(ctl.IsCadRunning());
  // With nothing registered under kGcadProgId, connecting throws GcadError.
  EXPECT_THROW(ConnectCad(objects), GcadError);
  // A minimal application object; only its identity is checked.
  struct App : IGcadApplication {
    std::shared_ptr<IGcadDocument> ActiveDocument() override { return nullptr; }
    WindowHandle MainWindow() override { return 0; }
    std::shared_ptr<IGcadState> GetAcadState() override { return nullptr; }
  };
  auto app = std::make_shared<App>();
  {
    RunningObjectRegistration reg(objects, kGcadProgId, app);
    EXPECT_TRUE(ctl.IsCadRunning());
    EXPECT_EQ(ConnectCad(objects), app);
    // A lookup under another name does not find the application.
    EXPECT_EQ(objects.GetActiveObject("Gcad.Application.22"), nullptr);
  }
  EXPECT_FALSE(ctl.IsCadRunning());
  objects.Register(kGcadProgId, app);
  EXPECT_TRUE(ctl.IsCadRunning());
  app.reset();  // the table does not keep a closed CAD alive
  EXPECT_FALSE(ctl.IsCadRunning());
}

}  // namespace
