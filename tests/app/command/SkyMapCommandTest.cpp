// The sky-map buttons of tabs 天空１ and 天空２ through the form and its command registry, drawing into
// the real drawing host: 作図 of the selected grid row with ↓, 測定点指示 naming the point after a text
// near it, 一括 with a cancelled centre, the messages, and one undo per command.
#include <gtest/gtest.h>

#include "HostBench.h"
#include "TempDir.h"
#include "app/command/ShadoCommands.h"
#include "automation/RunningObjects.h"
#include "automation/Windows.h"
#include "cad/Clock.h"
#include "host/automation/Host.h"
#include "host/automation/ScriptedInput.h"
#include "host/core/Document.h"

using namespace shado;
using namespace shado::form;

namespace {

struct Fixture : test::HostBench {
  TempDir dir;
  TRecordingUi ui;
  TForm1 form{ui, TFormPaths::InFolder(dir.path())};
  std::unique_ptr<command::TShadoCommands> commands;

  Fixture() {
    platform.minimizeMainWindow = [this] { ui.MinimizeMainWindow(); };
    platform.restoreMainWindow = [this] { ui.RestoreMainWindow(); };
    form.FormCreate();
    form.SetText(form.Edit19, "100");
    form.SetText(form.Edit21, "100");
    form.SetText(form.Edit22, "5");
    commands = std::make_unique<command::TShadoCommands>(form, platform);
    // A box 12 m x 8 m, 15 m high.
    const long double h = 15000;
    const TAcadPoint c[4] = {{0, 0, 0}, {12000, 0, 0}, {12000, 8000, 0}, {0, 8000, 0}};
    TLineList& b = commands->Building().AryLineEnt;
    for (int i = 0; i < 4; ++i) {
      TLineEnt top;
      top.st = {c[i].x, c[i].y, h};
      top.ed = {c[(i + 1) % 4].x, c[(i + 1) % 4].y, h};
      b.push_back(top);
      TLineEnt wall;
      wall.st = {c[i].x, c[i].y, 0};
      wall.ed = {c[i].x, c[i].y, h};
      b.push_back(wall);
    }
    form.EnableBuildingCommands();
    TStringGrid& g = form.StringGrid1;
    g.SetRowCount(3);
    const std::vector<std::vector<std::string>> rows = {{"1", "6000", "-4000", "南", "1.5"},
                                                        {"2", "20000", "4000", "東", ""}};
    for (std::size_t r = 0; r < rows.size(); ++r)
      for (std::size_t c = 0; c < rows[r].size(); ++c) g.SetCell(static_cast<int>(c), static_cast<int>(r) + 1, rows[r][c]);
  }
  std::size_t Entities() {
    std::size_t n = 0;
    for (const host::Entity& e : host.document().modelSpace().entities()) n += !e.paperSpace;
    return n;
  }
  const host::Text* FindText(const std::string& s) {
    for (const host::Entity& e : host.document().modelSpace().entities())
      if (const auto* t = e.as<host::Text>(); t && t->text == s) return t;
    return nullptr;
  }
  bool HasText(const std::string& s) { return FindText(s) != nullptr; }
  int SkyBlocks() {
    int n = 0;
    for (const host::Block* b : host.document().blocks()) n += b->name().rfind("TENKU_", 0) == 0;
    return n;
  }
};

}  // namespace

TEST(SkyMapCommand, DrawingTheSelectedRowStepsDownAndUndoesWhole) {
  Fixture f;
  f.form.SetItemIndex(f.form.RadioGroup2, 1);
  f.form.CheckBox9.Checked = true;
  f.form.StringGrid1.Row = 1;
  f.input->Point({100000, 0, 0}).Point({140000, 30000, 0}).Point({140000, -30000, 0});
  ASSERT_TRUE(f.form.Run("Button14"));  // 作図(B)
  EXPECT_TRUE(f.ui.Messages.empty()) << f.ui.Messages[0].Text;
  EXPECT_EQ(f.input->Remaining(), 0u);
  EXPECT_EQ(f.form.StringGrid1.Row, 2);  // ↓
  EXPECT_EQ(f.form.MENTAKA, "1.5");
  EXPECT_EQ(f.form.GB_TenMeiB, "南");
  EXPECT_TRUE(f.HasText("測定点 南"));
  EXPECT_TRUE(f.HasText("正射影 測定面高さ = 1.500 m"));
  EXPECT_TRUE(f.HasText("建物位置確認表"));
  EXPECT_TRUE(f.HasText("三斜計算　　天空率"));
  // The legend the command writes into the map's block: right of the circle (centre 100000,0, R 10000,
  // text height 500), placed with the map.
  const host::Text* legend = f.FindText("真北 90.00°");
  ASSERT_NE(legend, nullptr);
  EXPECT_GT(legend->insert.x, 111000);
  EXPECT_LT(legend->insert.y, 10000);
  EXPECT_EQ(legend->height, 500);
  EXPECT_EQ(f.SkyBlocks(), 0);
  EXPECT_EQ(f.form.ProgressBar1.Position, 0);
  EXPECT_GT(f.ui.Minimized, 0);
  EXPECT_FALSE(f.ui.MinimizedNow);

  f.host.document().undo();
  EXPECT_EQ(f.Entities(), 0u);
  EXPECT_FALSE(f.host.document().canUndo());

  // The second row keeps the height used last; an empty grid selection says so.
  f.input->Point({200000, 0, 0}).Cancel().Cancel();
  ASSERT_TRUE(f.form.Run("Button14"));
  EXPECT_EQ(f.form.MENTAKA, "1.5");
  EXPECT_EQ(f.form.StringGrid1.Row, 1);  // after the last row, the first
  EXPECT_EQ(f.SkyBlocks(), 0);            // the cancelled tables leave no blocks
  f.form.StringGrid1.SetCell(1, 1, "");
  ASSERT_TRUE(f.form.Run("Button13"));
  ASSERT_EQ(f.ui.Messages.size(), 1u);
  EXPECT_EQ(f.ui.Messages[0].Text, "測定点データがありません．");
}

TEST(SkyMapCommand, PointingNamesThePointAfterANearbyText) {
  Fixture f;
  auto doc = automation::ConnectCad(f.objects)->ActiveDocument();
  doc->ModelSpace()->AddText("P7", {30500, -20400, 0}, 300);
  f.form.SetText(f.form.Edit17, "0");
  f.input->Point({30000, -20000, 0}).Point({0, -60000, 0});
  const std::size_t before = f.Entities();
  ASSERT_TRUE(f.form.Run("Button11"));  // 測定点指示 (B)
  EXPECT_EQ(f.form.GB_TenMeiB, "P7");
  EXPECT_TRUE(f.HasText("測定点 P7"));
  EXPECT_TRUE(f.HasText("求積:AREA"));
  EXPECT_EQ(f.form.Edit14.Text, "2");  // the number steps on
  EXPECT_GT(f.Entities(), before);
  f.host.document().undo();
  EXPECT_EQ(f.Entities(), before);
}

TEST(SkyMapCommand, BatchWithACancelledCentreDrawsNothingButSaysItEnded) {
  Fixture f;
  f.input->Cancel();
  ASSERT_TRUE(f.form.Run("Button24"));  // 一括(B)
  EXPECT_EQ(f.Entities(), 0u);
  EXPECT_NE(f.host.HistoryText().find("天空図作成 ... 終了しました．"), std::string::npos);
  EXPECT_TRUE(f.ui.Messages.empty());

  f.input->Point({0, 100000, 0});
  ASSERT_TRUE(f.form.Run("Button24"));
  int maps = 0;
  for (const host::Entity& e : f.host.document().modelSpace().entities())
    if (const auto* c = e.as<host::Circle>(); c && e.layer == "SHADO_TENKU" && c->radius == 10000) ++maps;
  EXPECT_EQ(maps, 2);

  f.commands->Building().AryLineEnt.clear();
  ASSERT_TRUE(f.form.Run("Button18"));
  ASSERT_EQ(f.ui.Messages.size(), 1u);
  EXPECT_EQ(f.ui.Messages[0].Text, "建物データがありません．");
}
