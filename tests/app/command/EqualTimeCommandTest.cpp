// 等時間日影 as the tool window runs it: the sample apartment block opened in the drawing host, the
// building taken with 取得, the diagram drawn through the form's buttons, stopped with 中止, and the
// buttons coming back whatever ended the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "CommandSession.h"

using namespace shado;
namespace fs = std::filesystem;

namespace {

// A window whose event loop presses 中止 at the n-th pump of a running command.
struct StoppingUi : form::TRecordingUi {
  std::function<void()> onPump;
  void ProcessMessages() override {
    TRecordingUi::ProcessMessages();
    if (onPump) onPump();
  }
};

struct Session : test::CommandSession<StoppingUi> {
  Session() : CommandSession("apartment.dxf", "shado-equaltime") {
    // a coarse step keeps the runs short; two durations the block reaches
    form.SetItemIndex(form.RadioGroup5, 2);
    for (int i = 0; i < 14; ++i) form.CheckListBox1.Checked[i] = i == 2 || i == 3;  // 2.5Hr, 3.0Hr
  }

  std::map<std::string, int> Counts(const std::string& layer = "SHADO_TOUJI") {
    std::map<std::string, int> n;
    for (const host::Entity& e : host.document().modelSpace().entities()) {
      if (e.layer != layer) continue;
      if (auto* t = e.as<host::Text>())
        ++n[t->text.find("mm/mesh") != std::string::npos ? "mm/mesh" : t->text];
      else
        ++n[e.dxfName()];
    }
    return n;
  }
  void ExpectIdle() {
    EXPECT_TRUE(form.Button6.Enabled);
    EXPECT_TRUE(form.Button2.Enabled);
    EXPECT_FALSE(form.Button7.Enabled);
    EXPECT_FALSE(form.RunFlag);
    EXPECT_EQ(form.ProgressBar1.Position, 0);
  }
};

TEST(EqualTimeCommand, DrawsTheCheckedLevelsInOneUndoGroupAfterThePreview) {
  Session s;
  ASSERT_TRUE(s.form.Run("Button2"));
  ASSERT_TRUE(s.form.Button6.Enabled);
  // showing the tab computes the mesh size of the first checked duration at the chosen step
  s.form.PageControl1.ActivePageIndex = 1;
  s.form.PageControl1Change();
  const std::string preview = s.form.Label22.Caption;
  EXPECT_EQ(preview.rfind("ﾒｯｼｭｻｲｽﾞ : ", 0), 0u) << preview;
  EXPECT_EQ(s.form.GB_toujiidx, 2);
  EXPECT_EQ(s.form.GB_hyoukaidx, 2);
  const std::size_t before = s.Entities();

  ASSERT_TRUE(s.form.Run("Button6"));
  const auto n = s.Counts();
  const auto& result = s.commands.EqualTime().LastResult();
  ASSERT_FALSE(result.cancelled);
  EXPECT_EQ(result.mesh.p, 1200);
  EXPECT_EQ(result.stepMinutes, 1.0);
  EXPECT_GE(n.count("2.5Hr"), 1u);
  EXPECT_GE(n.count("3.0Hr"), 1u);
  EXPECT_EQ(n.at("LWPOLYLINE"), result.LineCount());
  EXPECT_EQ(n.at("2.5Hr") + n.at("3.0Hr"), result.LineCount());
  EXPECT_EQ(n.at("mm/mesh"), 1);
  EXPECT_EQ(n.size(), 4u);  // nothing of the levels not checked
  EXPECT_EQ(s.form.Label22.Caption, preview);  // the run's mesh is the one the preview announced
  EXPECT_EQ(s.form.Label2.Caption.rfind("所要時間 : ", 0), 0u) << s.form.Label2.Caption;
  EXPECT_TRUE(s.ui.Messages.empty());
  EXPECT_TRUE(s.ui.Errors.empty());
  s.ExpectIdle();

  ASSERT_TRUE(s.host.document().undo());
  EXPECT_EQ(s.Entities(), before);
}

TEST(EqualTimeCommand, StopErrorAndBadInputLeaveTheButtonsAsBefore) {
  {
    SCOPED_TRACE("中止 while sampling: nothing drawn");
    Session s;
    ASSERT_TRUE(s.form.Run("Button2"));
    const std::size_t before = s.Entities();
    int pumps = 0;
    s.ui.onPump = [&] {
      if (s.form.Button7.Enabled && ++pumps == 5) {
        EXPECT_FALSE(s.form.Button6.Enabled);
        EXPECT_TRUE(s.form.Run("Button7"));
      }
    };
    ASSERT_TRUE(s.form.Run("Button6"));
    EXPECT_TRUE(s.commands.EqualTime().LastResult().cancelled);
    EXPECT_EQ(s.Entities(), before);
    EXPECT_EQ(s.form.Label2.Caption.rfind("経過時間：", 0), 0u) << s.form.Label2.Caption;
    s.ExpectIdle();
  }
  {
    SCOPED_TRACE("an error of the drawing after the computation");
    Session s;
    ASSERT_TRUE(s.form.Run("Button2"));
    const std::size_t before = s.Entities();
    s.form.SetText(s.form.Edit28, "a<b");
    EXPECT_FALSE(s.form.Run("Button6"));
    ASSERT_EQ(s.ui.Errors.size(), 1u);
    EXPECT_NE(s.ui.Errors[0].find("a<b"), std::string::npos) << s.ui.Errors[0];
    EXPECT_EQ(s.Entities(), before);
    s.ExpectIdle();
  }
  {
    SCOPED_TRACE("a text height that is no number: nothing starts");
    Session s;
    ASSERT_TRUE(s.form.Run("Button2"));
    s.form.SetText(s.form.Edit38, "x");
    EXPECT_FALSE(s.form.Run("Button6"));
    EXPECT_EQ(s.ui.Errors, std::vector<std::string>{"文字高さ: 'x' は数値ではありません"});
    EXPECT_FALSE(s.host.document().undo());
    s.ExpectIdle();
  }
  {
    SCOPED_TRACE("no building yet");
    Session s;
    EXPECT_TRUE(s.form.Run("Button6"));
    ASSERT_EQ(s.ui.Messages.size(), 1u);
    EXPECT_EQ(s.ui.Messages[0].Text, "基準データが作成されていません．");
    EXPECT_EQ(s.ui.Messages[0].Caption, "Shado 2023");
  }
}

}  // namespace
