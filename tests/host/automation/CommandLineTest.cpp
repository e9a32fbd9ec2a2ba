// The command line as the CAD link types into it: queued text, prompts with
// the current value, history, cancel, transparent SETVAR, the commands.
#include <cmath>

#include "HostFixture.h"
#include "host/core/Document.h"

using namespace testing_host;
using namespace shado::cad;

namespace {

using CommandLine = HostFixture;

std::vector<const host::Entity*> Model(host::Host& h) {
  std::vector<const host::Entity*> out;
  for (const auto& e : h.document().modelSpace().entities()) out.push_back(&e);
  return out;
}

TEST_F(CommandLine, SendingOnlyQueuesAndPromptsShowWhatIsTyped) {
  auto doc = Doc();
  doc->SendCommand("-INS");
  EXPECT_FALSE(automation::ConnectCad(objects)->GetAcadState()->IsQuiescent());
  host.ProcessEvents();
  EXPECT_EQ(host.PromptText(), "コマンド: -INS");  // not ended yet
  doc->SendCommand("ERT\r");
  EXPECT_EQ(host.PromptText(), "コマンド: -INSERT");  // nothing ran yet
  host.ProcessEvents();
  EXPECT_EQ(host.PromptText(), "ブロック名を入力 または [?]: ");
  Run("'SETVAR OSMODE\r");
  EXPECT_EQ(host.PromptText(), "OSMODE の新しい値を入力 <4133>: ");
  Run("0 ");  // back in INSERT
  EXPECT_EQ(host.PromptText(), "ブロック名を入力 または [?]: ");
  Run("\003");
  EXPECT_EQ(host.PromptText(), "コマンド: ");
  EXPECT_TRUE(automation::ConnectCad(objects)->GetAcadState()->IsQuiescent());
  EXPECT_EQ(std::get<std::int32_t>(doc->GetVariable("OSMODE")), 0);
  const std::string history = host.HistoryText();
  EXPECT_NE(history.find("コマンド: -INSERT\nブロック名を入力 または [?]: 'SETVAR\n"), std::string::npos) << history;
  EXPECT_NE(history.find("ブロック名を入力 または [?]: *キャンセル*\n"), std::string::npos) << history;

  // A point step with nothing typed asks the input source; no answer cancels.
  Run("LINE 0,0 ");
  EXPECT_EQ(host.PromptText(), "コマンド: ");
  EXPECT_NE(host.HistoryText().find("次の点を指定 または [元に戻す(U)]: *キャンセル*\n"), std::string::npos);

  Run("\003");
  EXPECT_NE(host.HistoryText().rfind("コマンド: *キャンセル*\n"), std::string::npos);
  Run("FOO ");
  EXPECT_NE(host.HistoryText().find("不明なコマンド \"FOO\"。"), std::string::npos);
}

// The program's clock settles on the host itself: no pause when the host is idle, its queued input
// run until it is, and the old pause as the bound while a prompt waits for an answer that is not there.
TEST_F(CommandLine, TheIdleClockSettlesWhenTheHostSaysItIsIdle) {
  HostIdleClock clock([this] { return host.IsIdle(); }, [this] { host.ProcessEvents(); });
  EXPECT_TRUE(host.IsIdle());
  clock.Settle(100);
  EXPECT_EQ(clock.Pumps(), 0);

  auto doc = Doc();
  doc->SendCommand("\003");
  EXPECT_FALSE(host.IsIdle());  // queued, not run yet
  clock.Settle(100);
  EXPECT_TRUE(host.IsIdle());
  EXPECT_EQ(clock.Pumps(), 1);  // one run of the host's events was all it took

  doc->SendCommand("-INSERT\r");
  const std::int64_t t0 = clock.NowMs();
  clock.Settle(30);  // the block name is asked and nobody answers
  EXPECT_FALSE(host.IsIdle());
  EXPECT_GE(clock.NowMs() - t0, 30);
  EXPECT_GT(clock.Pumps(), 1);
  Run("\003");
  EXPECT_TRUE(host.IsIdle());
  EXPECT_EQ(std::get<std::int32_t>(doc->GetVariable("CMDACTIVE")), 0);
}

TEST_F(CommandLine, LinesTakeTheCurrentPropertiesAndUndoGroupsBindCommands) {
  Run("\003\003UNDO BE ");
  Run("CECOLOR 1 ");
  Run("OSMODE 0 ");
  Run("LINE 0.0000,0.0000,0.0000 1000.0000,0.0000,3000.0000\r\r");
  Run("LINE 0,0 @0,500 @500,0 U @500,0 C ");
  Run("\003\003UNDO E ");
  auto model = Model(host);
  ASSERT_EQ(model.size(), 4u);
  const auto* first = model[0]->as<host::Line>();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->end, (host::Vec3{1000, 0, 3000}));
  EXPECT_EQ(first->color, 1);
  const auto* closing = model[3]->as<host::Line>();
  ASSERT_TRUE(closing);
  // 0,0 -> 0,500, then 500,500 taken back by U and 500,500 again, closed back to the start.
  EXPECT_EQ(closing->start, (host::Vec3{500, 500, 0}));
  EXPECT_EQ(closing->end, (host::Vec3{0, 0, 0}));

  Run("U ");
  EXPECT_TRUE(Model(host).empty());
  EXPECT_EQ(std::get<std::string>(Doc()->GetVariable("CECOLOR")), "BYLAYER");
  Run("REDO ");
  EXPECT_EQ(Model(host).size(), 4u);
}

// Closing a line sequence adds the first point again while the list of points
// may grow: at four points (a full list) and with the input the command-line
// fuzzer found (an undo and an unreadable token before the close).
TEST_F(CommandLine, ClosingALineSequenceEndsAtItsFirstPoint) {
  Run("OSMODE 0 ");
  const std::pair<std::string, std::size_t> cases[] = {
      {"LINE 10,20 @0,500 @500,0 @0,-500 C ", 4},
      {"LINE 10,20 @0,500 @500,0 U \xff\xff\xff\xff\xff\xff\xff\x0f @500,0 C ", 3}};
  for (const auto& [typed, lines] : cases) {
    SCOPED_TRACE(typed);
    const std::size_t before = Model(host).size();
    Run(typed);
    auto model = Model(host);
    ASSERT_EQ(model.size(), before + lines);
    const auto* closing = model.back()->as<host::Line>();
    ASSERT_TRUE(closing);
    EXPECT_EQ(closing->end, (host::Vec3{10, 20, 0}));
    const auto last = std::get<std::array<double, 3>>(Doc()->GetVariable("LASTPOINT"));
    EXPECT_EQ(last, (std::array<double, 3>{10, 20, 0}));
  }
}

TEST_F(CommandLine, InsertAsksTheInputSourceForItsPoint) {
  auto doc = Doc();
  doc->Blocks()->Add({0, 0, 0}, "Mark")->AddLine({0, 0, 0}, {1, 0, 0});
  script->Point({10, 20, 0});
  Run("-INSERT\rmark\rS\r2.5\rR\r90\r");
  auto model = Model(host);
  ASSERT_EQ(model.size(), 1u);
  const auto* ins = model[0]->as<host::Insert>();
  ASSERT_TRUE(ins);
  EXPECT_EQ(ins->blockName, "Mark");
  EXPECT_EQ(ins->insert, (host::Vec3{10, 20, 0}));
  EXPECT_EQ(ins->scale, (host::Vec3{2.5, 2.5, 2.5}));
  EXPECT_EQ(ins->rotationDeg, 90);
  EXPECT_EQ(script->Asked().back().prompt, "挿入位置を指定 または [基点(B)/尺度(S)/X/Y/Z/回転(R)]: ");
  // The block's extents at its scale and rotation follow the cursor: (1, 0) * 2.5 turned by 90°.
  const auto& outline = script->Asked().back().dragOutline;
  ASSERT_EQ(outline.size(), 4u);
  EXPECT_NEAR(outline[1][0], 0, 1e-9);
  EXPECT_NEAR(outline[1][1], 2.5, 1e-9);

  Run("-INSERT\rNOBLOCK\rS\r1.0\rR\r0\r");
  EXPECT_EQ(Model(host).size(), 1u);
  EXPECT_NE(host.HistoryText().find("ブロック \"NOBLOCK\" が見つかりません。"), std::string::npos);
}

// What a program types runs quietly: the user reads neither its commands nor a cancel that ended
// nothing of the user's, and its pick asks in the program's words; the text window keeps it all.
TEST_F(CommandLine, TheProgramsOwnCommandsStayOutOfTheVisibleHistory) {
  auto doc = Doc();
  doc->Blocks()->Add({0, 0, 0}, "Mark")->AddLine({0, 0, 0}, {1, 0, 0});
  host.TypeCommand("LASTPOINT 1,2,3 ");  // the user's
  host.ProcessEvents();
  Run("\003\003LASTPOINT 4,5,6 ");       // the program's
  doc->Utility()->Prompt("図形が選択されました.\r\n");
  doc->Utility()->Prompt("求積表の挿入位置を指定: ");
  script->Point({10, 20, 0});
  Run("-INSERT\rMark\rS\r1.0\rR\r0.000000000000\r");
  EXPECT_EQ(script->Asked().back().prompt, "求積表の挿入位置を指定: ");
  EXPECT_EQ(Model(host).size(), 1u);

  const std::string visible = host.VisibleHistoryText(), all = host.HistoryText();
  EXPECT_NE(visible.find("LASTPOINT の新しい値を入力"), std::string::npos) << visible;
  EXPECT_NE(visible.find("1,2,3"), std::string::npos) << visible;
  EXPECT_NE(visible.find("図形が選択されました."), std::string::npos) << visible;
  for (const char* hidden : {"4,5,6", "*キャンセル*", "INSERT", "0.000000000000", "挿入位置"})
    EXPECT_EQ(visible.find(hidden), std::string::npos) << hidden << "\n" << visible;
  for (const char* kept : {"4,5,6", "*キャンセル*", "-INSERT", "求積表の挿入位置を指定: "})
    EXPECT_NE(all.find(kept), std::string::npos) << kept;

  // The program's words went with the placement; a user's cancel still shows.
  script->Point({30, 20, 0});
  Run("-INSERT\rMark\r");
  EXPECT_EQ(script->Asked().back().prompt, "挿入位置を指定 または [基点(B)/尺度(S)/X/Y/Z/回転(R)]: ");
  host.TypeCommand("LINE 0,0 \003");
  host.ProcessEvents();
  EXPECT_NE(host.VisibleHistoryText().find("*キャンセル*"), std::string::npos);
}

// A view's input source runs a nested event loop while it waits: the host
// must not run queued input inside it, and typed text must end the wait.
struct NestedLoopSource : host::InputSource {
  explicit NestedLoopSource(host::Host& h) : host(h) {}
  host::InputAnswer Ask(const host::InputRequest&) override {
    ++asks;
    if (asks == 1) {
      host.TypeCommand("5,5 ");  // the user types while the view waits
      host.ProcessEvents();      // the nested loop pumps the host
      if (interrupted) return host::InputAnswer::Of(host::InputAnswer::Kind::Interrupted);
    }
    return host::InputAnswer::Of(host::InputAnswer::Kind::Enter);
  }
  void Interrupt() override { interrupted = true; }
  host::Host& host;
  int asks = 0;
  bool interrupted = false;
};

TEST_F(CommandLine, TypingWhileAViewWaitsAnswersThePrompt) {
  auto source = std::make_shared<NestedLoopSource>(host);
  host.SetInputSource(source);
  Run("LINE 0,0 ");
  EXPECT_TRUE(source->interrupted);
  auto model = Model(host);
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(model[0]->as<host::Line>()->end, (host::Vec3{5, 5, 0}));
  EXPECT_EQ(host.PromptText(), "コマンド: ");
}

TEST_F(CommandLine, HostGoesAwayCleanly) {
  auto app = automation::ConnectCad(objects);
  auto doc = app->ActiveDocument();
  const auto main = host.Windows().main;
  {
    automation::RunningObjectTable otherObjects;
    automation::WindowRegistry otherWindows;
    auto second = std::make_unique<host::Host>(otherObjects, otherWindows, nullptr, Options());
    EXPECT_NE(otherObjects.GetActiveObject(automation::kGcadProgId), nullptr);
    second.reset();
    EXPECT_EQ(otherObjects.GetActiveObject(automation::kGcadProgId), nullptr);
    EXPECT_FALSE(otherWindows.IsWindow(main));
  }
  EXPECT_TRUE(windows.IsWindow(main));
  EXPECT_EQ(app->MainWindow(), main);
}

}  // namespace
