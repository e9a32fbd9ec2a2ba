// Prompts of the automation utility, selection sets with their modes and
// filters, system variables read through the window layer.
#include <cmath>

#include "HostFixture.h"
#include "cad/TextHelpers.h"

using namespace testing_host;
using namespace shado::cad;
using namespace shado::automation;

namespace {

using Prompts = HostFixture;
using Selections = HostFixture;
using SysVars = HostFixture;

// Each case empties the script, queues only its own answers, makes one utility call and expects a
// GcadError of the given kind. An empty script ends as Cancelled, while Enter, a missed pick or an
// unknown handle end as NoInput.
TEST_F(Prompts, UnansweredOrRefusedPromptsFailTheCall) {
  auto util = Doc()->Utility();
  struct Case {
    const char* what;
    std::function<void(host::ScriptedInput&)> answer;
    std::function<void()> call;
    GcadError::Kind kind;
  };
  const std::vector<Case> cases = {
      {"point, nothing left", [](auto&) {}, [&] { util->GetPoint("点を指定: "); }, GcadError::Kind::Cancelled},
      {"point, Enter", [](auto& s) { s.Enter(); }, [&] { util->GetPoint("点を指定: "); }, GcadError::Kind::NoInput},
      {"angle, Escape", [](auto& s) { s.Cancel(); }, [&] { util->GetAngle("角度: "); }, GcadError::Kind::Cancelled},
      {"angle, second point missing", [](auto& s) { s.Point({0, 0, 0}); },
       [&] { util->GetAngle("角度: "); }, GcadError::Kind::Cancelled},
      {"entity, nothing left", [](auto&) {}, [&] { util->GetEntity("選択: "); }, GcadError::Kind::Cancelled},
      {"entity, pick misses", [](auto& s) { s.PickAt({500, 500, 0}); },
       [&] { util->GetEntity("選択: "); }, GcadError::Kind::NoInput},
      {"entity, unknown handle", [](auto& s) { s.PickHandle("FFFF"); },
       [&] { util->GetEntity("選択: "); }, GcadError::Kind::NoInput},
  };
  // A line from 0,0 to 10,0 gives entity picks something in the drawing; the pick at 500,500 lies
  // far from it and so misses.
  Doc()->ModelSpace()->AddLine({0, 0, 0}, {10, 0, 0});
  for (const auto& c : cases) {
    // Clearing before each case keeps an answer that one case left unused from being consumed by
    // the next call.
    script->Clear();
    c.answer(*script);
    try {
      c.call();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const GcadError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.what;
    }
    // Whether the call returned or threw, the command line must be back at the idle prompt
    // afterwards.
    EXPECT_EQ(host.PromptText(), "コマンド: ") << c.what;  // the prompt has ended
  }
}

TEST_F(Prompts, AnswersComeBackAsTheCallExpects) {
  auto doc = Doc();
  auto util = doc->Utility();
  auto circle = doc->ModelSpace()->AddCircle({100, 100, 0}, 50);
  doc->ModelSpace()->AddLine({0, 0, 0}, {1000, 0, 0});

  // Answers are consumed in queue order: the first point goes to GetPoint, "90" to the first
  // GetAngle, the next two points form the second angle, and "4,5" is typed to the last GetPoint.
  script->Point({1, 2, 3}).Type("90").Point({0, 0, 0}).Point({-10, -10, 0}).Type("4,5");
  EXPECT_EQ(util->GetPoint("基準点を指定: "), (GcadPoint{1, 2, 3}));
  // An answered point is also recorded as LASTPOINT.
  EXPECT_EQ(std::get<GcadPoint>(doc->GetVariable("LASTPOINT")), (GcadPoint{1, 2, 3}));
  EXPECT_NEAR(util->GetAngle("北の方向: "), M_PI / 2, 1e-12);
  // Worked: the direction from 0,0 to -10,-10 is atan2(-10,-10) = -3π/4, which is reported in the
  // range 0..2π as 5π/4.
  EXPECT_NEAR(util->GetAngle("北の方向: "), 5 * M_PI / 4, 1e-12);
  // A typed "4,5" has no third value, so z comes back as 0.
  EXPECT_EQ(util->GetPoint("点: "), (GcadPoint{4, 5, 0}));
  // Asked() records each prompt in order; index 3 is the second-point prompt of the second angle,
  // which carries the first point 0,0 as its base.
  EXPECT_EQ(script->Asked()[3].basePoint, (GcadPoint{0, 0, 0}));  // the second point of the angle

  // The pick at 150.4,100 lies 0.4 outside the rim of the circle (center 100,100, radius 50) and
  // still selects it; the second answer names the circle by its handle.
  script->PickAt({150.4, 100, 0}).PickHandle(circle->Handle());
  EXPECT_EQ(util->GetEntity("円を選択: ")->ObjectID(), circle->ObjectID());
  EXPECT_EQ(util->GetEntity("円を選択: ")->ObjectName(), "AcDbCircle");

  // The trailing "\r\n" must show up in the history as a single "\n".
  util->Prompt("建物図形を選択して下さい.\r\n");
  // The history echoes each answered prompt together with its point, written with four decimals.
  EXPECT_NE(host.HistoryText().find("基準点を指定: 1.0000,2.0000,3.0000\n"), std::string::npos);
  EXPECT_NE(host.HistoryText().find("\n建物図形を選択して下さい.\n"), std::string::npos);
}

TEST_F(Selections, ModesAndFilters) {
  auto doc = Doc();
  auto ms = doc->ModelSpace();
  // The drawing gets two entities on WALL, a text far off at 500,500, a polyline through 0,0, and
  // a far line that is added last.
  doc->Layers()->Add("WALL");
  ms->AddLine({0, 0, 0}, {100, 0, 0})->SetLayer("WALL");
  ms->AddCircle({50, 50, 0}, 10)->SetLayer("WALL");
  ms->AddText("t", {500, 500, 0}, 10);
  ms->AddLightWeightPolyline({0, 0, 100, 100});
  auto far = ms->AddLine({5000, 5000, 0}, {6000, 5000, 0});

  auto sets = doc->SelectionSets();
  auto ss = sets->Add("ssShado");
  // Selection-set names are compared without case, so the same name in upper case is refused.
  EXPECT_THROW(sets->Add("SSSHADO"), GcadError);

  auto names = [&] {
    std::vector<std::string> n;
    for (int i = 0; i < ss->Count(); ++i) n.push_back(ss->Item(i)->ObjectName());
    return n;
  };
  // Last mode ignores both points and takes the most recently added entity, which is the far line.
  ss->Select(GcadSelectMode::Last, {0, 0, 0}, {0, 0, 0}, {});
  EXPECT_EQ(names(), (std::vector<std::string>{"AcDbLine"}));
  EXPECT_EQ(ss->Item(0)->ObjectID(), far->ObjectID());

  struct Case {
    GcadFilter filter;
    std::vector<std::string> expected;
  };
  // Group 0 filters match on entity type. They accept comma-separated lists with spaces, match
  // without case, and allow wildcards: "*LINE" catches LINE and LWPOLYLINE. The text lies outside
  // the box, so "TEXT" selects nothing.
  const std::vector<Case> cases = {
      {{}, {"AcDbLine", "AcDbCircle", "AcDbPolyline"}},
      {{{0, "LINE"}}, {"AcDbLine"}},
      {{{0, "circle, LWPOLYLINE"}}, {"AcDbCircle", "AcDbPolyline"}},
      {{{0, "*LINE"}}, {"AcDbLine", "AcDbPolyline"}},
      {{{0, "TEXT"}}, {}},
  };
  for (const auto& c : cases) {
    ss->Clear();
    // Crossing: the text at 500,500 lies outside, the circle only touches the window.
    ss->Select(GcadSelectMode::Crossing, {-1, -1, 0}, {45, 45, 0}, c.filter);
    EXPECT_EQ(names(), c.expected) << ::testing::PrintToString(c.filter.empty() ? "" : c.filter[0].value);
  }
  // An out-of-range mode number and a layer filter (group 8) on Select are both refused with
  // GcadError.
  EXPECT_THROW(ss->Select(static_cast<GcadSelectMode>(5), {0, 0, 0}, {1, 1, 0}, {}), GcadError);
  EXPECT_THROW(ss->Select(GcadSelectMode::Crossing, {0, 0, 0}, {1, 1, 0}, {{8, "WALL"}}), GcadError);

  // On screen: a layer answer through a type filter; an empty answer leaves the set alone.
  ss->Clear();
  // The layer answer is given in lower case and still matches WALL; the type filter keeps only its
  // circle. The queued Enter is left for the next on-screen call.
  script->SelectLayer("wall").Enter();
  ss->SelectOnScreen({{0, "CIRCLE"}});
  EXPECT_EQ(names(), (std::vector<std::string>{"AcDbCircle"}));
  // This call consumes the queued Enter, which adds nothing and keeps the circle.
  ss->SelectOnScreen({});
  EXPECT_EQ(ss->Count(), 1);
  ss->SelectOnScreen({});  // nothing left: Escape
  EXPECT_EQ(ss->Count(), 1);

  ss->Clear();
  // The window from -1,-1 to 101,101 encloses the line, the circle and the polyline; the text and
  // the far line lie outside it.
  script->SelectWindow({-1, -1, 0}, {101, 101, 0});
  ss->SelectOnScreen({});
  EXPECT_EQ(names(), (std::vector<std::string>{"AcDbLine", "AcDbCircle", "AcDbPolyline"}));

  // After Delete the set is gone from the collection, and any further use of it throws.
  ss->Delete();
  EXPECT_EQ(sets->Count(), 0);
  EXPECT_THROW(ss->Count(), GcadError);
}

// PushSpec parses one answer written as text. Well-formed specs are accepted; too few coordinates,
// non-numbers, a missing or unknown verb and extra words all throw invalid_argument.
TEST_F(Selections, ScriptedAnswersParseOrFail) {
  host::ScriptedInput s;
  for (const char* ok : {"point 1,2", "text 45", "pick 2A", "pickat 1,2,3 0.5", "select all", "select layer 0",
                         "select window 0,0 10,10", "select crossing 0,0 10,10", "select handles 2A,2B", "enter",
                         "cancel"}) {
    EXPECT_NO_THROW(s.PushSpec(ok)) << ok;
  }
  for (const char* bad : {"point 1", "pickat x,y", "select window 0,0", "select", "jump", "enter now"}) {
    EXPECT_THROW(s.PushSpec(bad), std::invalid_argument) << bad;
  }
}

TEST_F(SysVars, GetSysVarReadsThePromptOrTheHistoryThroughTheWindows) {
  // CadWindowControl goes through the platform's windows and clock, so these values are read from
  // the host's command line and text window.
  CadWindowControl control(Platform());
  auto doc = Doc();
  // The value the host reports before anything has been set.
  EXPECT_EQ(control.GetSysVar("OSMODE"), "4133");
  doc->SetVariable("OSMODE", 0);
  EXPECT_EQ(control.GetSysVar("OSMODE"), "0");
  EXPECT_EQ(control.GetSysVar("CECOLOR"), "BYLAYER");
  // Names match without case, and real values come back with four decimals.
  EXPECT_EQ(control.GetSysVar("dimscale"), "1.0000");
  EXPECT_EQ(control.GetSysVar("LASTPOINT"), "0.0000,0.0000,0.0000");
  // Read-only: the history form "NAME = value (読み込み専用)".
  EXPECT_EQ(control.GetSysVar("DWGNAME"), "Drawing1.dxf");
  // An unknown variable gives an empty string here, whereas the document's GetVariable throws for
  // it.
  EXPECT_EQ(control.GetSysVar("NOSUCHVAR"), "");
  EXPECT_EQ(control.GetCommandLineText(), "コマンド: ");
  // The read leaves this cancelled set-value prompt behind in the text window.
  EXPECT_NE(control.GetTextWindowText().find("OSMODE の新しい値を入力 <0>: *キャンセル*"), std::string::npos);

  // Header-backed variables go into the drawing; session ones do not.
  Run("CECOLOR 1 OSMODE 0 FILEDIA 0 ");
  // CECOLOR is written to the drawing header; FILEDIA changes only the session value and adds no
  // header entry.
  EXPECT_EQ(host.document().headerString("$CECOLOR"), "1");
  EXPECT_EQ(std::get<std::string>(doc->GetVariable("CECOLOR")), "1");
  EXPECT_TRUE(host.document().headerVar("$FILEDIA").empty());
  EXPECT_EQ(std::get<std::int32_t>(doc->GetVariable("FILEDIA")), 0);
  // SetVariable refuses a layer that does not exist, a real for an integer variable, and a
  // read-only variable.
  EXPECT_THROW(doc->SetVariable("CLAYER", std::string("NOLAYER")), GcadError);
  EXPECT_THROW(doc->SetVariable("OSMODE", 2.5), GcadError);
  EXPECT_THROW(doc->SetVariable("DWGNAME", std::string("x")), GcadError);
  EXPECT_THROW(doc->GetVariable("NOSUCHVAR"), GcadError);
}

TEST_F(SysVars, WaitCommandEndAgainstTheHost) {
  CadWindowControl control(Platform());
  // Ends normally.
  control.SendAcadCommand("LINE 0,0 10,0\r\r");
  // A result of 1 means the command ended normally. ManualClock counts sleeps without waiting, so
  // the number of polls can be checked; here it is two.
  EXPECT_EQ(control.WaitCommandEnd("LINE", 100, 600), 1);
  EXPECT_EQ(clock.Sleeps(), 2);

  // Cancelled: the selection gets no answer.
  control.SendAcadCommand("SELECT ");
  // The SELECT gets no scripted answer, so it ends cancelled and the wait returns 0.
  EXPECT_EQ(control.WaitCommandEnd("SELECT", 100, 600), 0);

  // A command waiting for typed input never gets idle: the time limit ends the wait.
  const int before = clock.Sleeps();
  control.SendAcadCommand("'SETVAR OSMODE\r");
  EXPECT_EQ(control.WaitCommandEnd("SETVAR", 100, 600), -1);
  // With 100 and 600 as arguments, the wait gives up after 6001 sleeps; the manual clock makes
  // this instant.
  EXPECT_EQ(clock.Sleeps() - before, 6001);
  // kCancel ends the SETVAR that is still waiting, so the next step starts from idle.
  control.SendAcadCommand(kCancel);

  // The main window disabled (a dialog is up): failed at once.
  host.SetMainWindowState(true, false);
  control.SendAcadCommand("LINE 0,0 10,0\r\r");
  // With the main window disabled, the wait returns -1 while the LINE command is still pending.
  EXPECT_EQ(control.WaitCommandEnd("LINE", 100, 600), -1);
}

}  // namespace
