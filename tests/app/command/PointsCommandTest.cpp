// The 特定点 tab without a drawing: 再計算 / 中止, the buttons after a stop and after an error, the
// renaming field and the grids' context menu.
#include <gtest/gtest.h>

#include "TempDir.h"
#include "app/command/ShadoCommands.h"

using namespace shado;
using namespace shado::form;

namespace {

// The form's front end that, at a chosen pump of the event loop, presses a button as the user would.
struct ClickingUi : TRecordingUi {
  std::function<void()> atPump;
  int clickAt = -1;
  void ProcessMessages() override {
    TRecordingUi::ProcessMessages();
    if (Pumped == clickAt && atPump) atPump();
  }
};

struct Fixture {
  TempDir dir;
  ClickingUi ui;
  TForm1 form{ui, TFormPaths::InFolder(dir.path())};
  automation::RunningObjectTable objects;
  automation::WindowRegistry windows;
  cad::ManualClock clock;
  cad::CadPlatform platform{objects, windows, clock, {}, {}, {}};
  command::TShadoCommands commands{form, platform};

  Fixture() {
    form.FormCreate();
    // A 10 m box on 10 x 10 m: its vertical and top edges.
    const long double s = 10000, h = 10000;
    const TAcadPoint c[4] = {{0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, s, 0}};
    for (int i = 0; i < 4; ++i) {
      TAcadPoint a = c[i], b = c[(i + 1) % 4], top = c[i];
      top.z = h;
      a.z = b.z = h;
      commands.Building().AryLineEnt.push_back({0, c[i], top});
      commands.Building().AryLineEnt.push_back({0, a, b});
    }
  }
  void Points(const std::vector<std::array<std::string, 3>>& rows) {
    diagrams::TPointRows r;
    for (const auto& p : rows) {
      diagrams::TPointRow row;
      row[0] = std::to_string(r.size() + 1);
      row[1] = p[0], row[2] = p[1], row[3] = p[2];
      r.push_back(row);
    }
    commands.Points().SetRows(form.StringGrid2, r);
  }
};

TEST(PointsCommand, RecalculateRunsAndStopsAfterTheCurrentSample) {
  Fixture f;
  f.Points({{"5000", "15000", "A"}, {"5000", "-15000", "B"}});  // behind the box / on its sunny side
  f.form.SetText(f.form.Edit6, "0.0");
  f.form.SetItemIndex(f.form.RadioGroup3, 2);  // 60 s: 480 samples from 8:00 to 16:00

  ASSERT_TRUE(f.form.Run("Button23")) << (f.ui.Errors.empty() ? "" : f.ui.Errors.front());
  EXPECT_EQ(f.form.Button23.Caption, "再計算");
  EXPECT_TRUE(f.form.Button15.Enabled);
  EXPECT_FALSE(f.form.Button7.Enabled);
  EXPECT_TRUE(f.form.Button2.Enabled);
  const std::string full = f.form.StringGrid2.Cell(4, 1);
  EXPECT_FALSE(full.empty());
  EXPECT_NE(full.rfind("00:00", 0), 0u) << full;         // the point behind the box is shaded a while
  EXPECT_EQ(f.form.StringGrid2.Cell(4, 2).rfind("00:00", 0), 0u);  // the sunny one never
  EXPECT_TRUE(f.form.StringGrid2.Cell(5, 2).empty());

  // Pressed again while it runs (it reads 中止): it stops after the current sample.
  bool sawStop = false;
  f.ui.clickAt = f.ui.Pumped + 3;
  f.ui.atPump = [&] {
    sawStop = f.form.Button23.Caption == "中止" && f.form.Button7.Enabled && !f.form.Button2.Enabled;
    f.form.Run("Button23");
  };
  const int before = f.ui.Pumped;
  ASSERT_TRUE(f.form.Run("Button23"));
  EXPECT_TRUE(sawStop);
  EXPECT_LT(f.ui.Pumped - before, 10);  // far fewer than the 480 samples
  EXPECT_EQ(f.form.Button23.Caption, "再計算");
  EXPECT_TRUE(f.form.Button2.Enabled);
  EXPECT_FALSE(f.form.Button7.Enabled);
  EXPECT_TRUE(f.form.StringGrid2.Cell(4, 1).empty());  // no duration after a stop
  EXPECT_EQ(f.form.ProgressBar1.Position, 0);
}

TEST(PointsCommand, MessagesAndButtonsAfterAnError) {
  Fixture f;
  f.form.Run("Button23");  // the empty grid
  ASSERT_EQ(f.ui.Messages.size(), 1u);
  EXPECT_EQ(f.ui.Messages[0].Text, "測定点データがありません．");

  f.Points({{"5000", "1x", "A"}});
  EXPECT_FALSE(f.form.Run("Button23"));
  ASSERT_EQ(f.ui.Errors.size(), 1u);
  EXPECT_NE(f.ui.Errors[0].find("'1x'"), std::string::npos) << f.ui.Errors[0];
  EXPECT_EQ(f.form.Button23.Caption, "再計算");
  EXPECT_TRUE(f.form.Button2.Enabled);
  EXPECT_FALSE(f.form.Button7.Enabled);

  f.Points({{"5000", "15000", "A"}});
  f.form.SetText(f.form.Edit6, "x");
  EXPECT_FALSE(f.form.Run("Button23"));
  EXPECT_NE(f.ui.Errors.back().find("測定面の高さ"), std::string::npos) << f.ui.Errors.back();

  f.commands.Building().AryLineEnt.clear();
  f.form.Run("Button15");
  EXPECT_EQ(f.ui.Messages.back().Text, "建物データがありません．");
}

TEST(PointsCommand, RenamingAndHeightChange) {
  Fixture f;
  f.Points({{"1", "2", "A"}, {"3", "4", "B"}});
  f.form.StringGrid2.Row = 2;
  f.form.Run("StringGrid2");
  EXPECT_EQ(f.form.Edit41.Text, "B");
  f.form.Edit41.Text = "北側";
  f.form.Run("Edit41");
  EXPECT_EQ(f.form.StringGrid2.Cell(3, 2), "北側");
  EXPECT_EQ(f.form.StringGrid2.Cell(3, 1), "A");

  f.form.SetEnabled(f.form.Button15, true);
  f.form.Run("Edit6");
  EXPECT_FALSE(f.form.Button15.Enabled);
}

TEST(PointsCommand, ContextMenuActsOnTheActivePagesGrid) {
  Fixture f;
  f.Points({{"1", "2", "A"}, {"3", "4", "B"}, {"5", "6", "C"}});
  f.form.PageControl1.ActivePageIndex = 2;
  f.form.Run("N2");  // 順位を反転
  EXPECT_EQ(f.form.StringGrid2.Cell(3, 1), "C");
  EXPECT_EQ(f.form.StringGrid2.Cell(0, 1), "3");
  EXPECT_EQ(f.form.StringGrid2.Cell(3, 3), "A");
  EXPECT_EQ(f.form.StringGrid2.Cell(0, 0), "番号");
  f.form.Run("N1");  // すべてをクリップボードにコピー
  EXPECT_EQ(f.ui.Clipboard.substr(0, f.ui.Clipboard.find("\r\n")),
            "番号\t X座標\t Y座標\t 測定点\t 日影時間\t 入時刻 1\t 出時刻 1\t 入時刻 2\t 出時刻 2\t 入時刻 3\t 出時刻 3");
  EXPECT_NE(f.ui.Clipboard.find("\r\n3\t5\t6\tC\t"), std::string::npos) << f.ui.Clipboard;

  // On another page the sky-factor grid is the one.
  f.form.PageControl1.ActivePageIndex = 4;
  f.form.StringGrid1.SetRowCount(3);
  f.form.StringGrid1.SetCell(3, 1, "P1");
  f.form.StringGrid1.SetCell(3, 2, "P2");
  f.form.Run("N2");
  EXPECT_EQ(f.form.StringGrid1.Cell(3, 1), "P2");
  EXPECT_EQ(f.form.StringGrid2.Cell(3, 1), "C");
  EXPECT_EQ(f.form.sg, &f.form.StringGrid1);
}

}  // namespace
