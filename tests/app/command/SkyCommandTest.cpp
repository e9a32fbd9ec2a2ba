// 再計算 of tab 天空２ and the point grids' context menu, through the form and its command registry,
// without a drawing host (the AREA column stays empty then).
#include <gtest/gtest.h>

#include <functional>

#include "TempDir.h"
#include "app/command/ShadoCommands.h"
#include "automation/RunningObjects.h"
#include "automation/Windows.h"
#include "cad/Clock.h"

using namespace shado;
using namespace shado::form;

namespace {

// Records the enabled states while the command lets the window handle events.
struct WatchingUi : TRecordingUi {
  std::function<void()> onPump;
  void ProcessMessages() override {
    TRecordingUi::ProcessMessages();
    if (onPump) onPump();
  }
};

struct Fixture {
  TempDir dir;
  WatchingUi ui;
  TForm1 form{ui, TFormPaths::InFolder(dir.path())};
  automation::RunningObjectTable objects;
  automation::WindowRegistry windows;
  cad::ManualClock clock;
  cad::CadPlatform platform{objects, windows, clock, {}, {}, {}};
  std::unique_ptr<command::TShadoCommands> commands;

  Fixture() {
    form.FormCreate();
    commands = std::make_unique<command::TShadoCommands>(form, platform);
  }
  // A box 10 m x 10 m, 20 m high, south-west corner at the origin: top edges and vertical edges.
  void Box() {
    const long double h = 20000, s = 10000;
    const TAcadPoint c[4] = {{0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, s, 0}};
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
  }
  void Rows(const std::vector<std::vector<std::string>>& rows) {
    TStringGrid& g = form.StringGrid1;
    g.SetRowCount(static_cast<int>(rows.size()) + 1);
    for (std::size_t r = 0; r < rows.size(); ++r)
      for (std::size_t c = 0; c < rows[r].size(); ++c) g.SetCell(static_cast<int>(c), static_cast<int>(r) + 1, rows[r][c]);
  }
};

bool IsValue(const std::string& s) {
  double v = 0;
  return s.size() > 4 && s[s.size() - 4] == '.' && TextToNumber(s, v) && v > 0 && v < 100;
}

}  // namespace

TEST(SkyCommand, RecalculationFillsTheGridAndLocksTheOtherCommands) {
  Fixture f;
  f.Box();
  // South of the box at 5 m and 30 m, one row under the box's middle (enclosed), one with ":" in its
  // height cell.
  f.Rows({{"1", "5000", "-5000", "A", "0"},
          {"2", "5000", "-30000", "B", "1.5"},
          {"3", "5000", "-10000", "C", "12:00"},
          {"4", "5000", "5000", "D", "0"}});
  std::vector<std::string> seen;
  f.ui.onPump = [&] {
    if (seen.empty())
      for (const TControl* c : std::initializer_list<const TControl*>{&f.form.Button9, &f.form.Button2, &f.form.Button3,
                                                                      &f.form.Button16, &f.form.StringGrid1,
                                                                      &f.form.Edit26})
        if (c->Enabled) seen.push_back(c->Name);
    if (f.form.PopupMenu1.Find("N2")->Enabled) seen.push_back("N2");
  };
  f.form.Button13.Enabled = false;
  ASSERT_TRUE(f.form.Run("Button9")) << (f.ui.Errors.empty() ? "" : f.ui.Errors[0]);
  EXPECT_TRUE(seen.empty()) << seen[0];
  EXPECT_GT(f.ui.Pumped, 0);

  const TStringGrid& g = f.form.StringGrid1;
  ASSERT_EQ(g.ColCount(), 8);
  EXPECT_EQ(g.Cell(5, 0), " 計画");
  EXPECT_EQ(g.Cell(6, 0), " 適合");
  EXPECT_EQ(g.Cell(7, 0), " AREA");
  EXPECT_EQ(g.ColWidth(7), g.ColWidth(6));
  for (int r : {1, 2, 3}) {
    EXPECT_TRUE(IsValue(g.Cell(5, r))) << r << " " << g.Cell(5, r);
    EXPECT_TRUE(IsValue(g.Cell(6, r))) << r << " " << g.Cell(6, r);
    // planned (inscribed) never above conforming (circumscribed); no drawing host: no AREA
    EXPECT_LE(std::stod(g.Cell(5, r)), std::stod(g.Cell(6, r))) << r;
    EXPECT_EQ(g.Cell(7, r), "") << r;
  }
  // farther away, more sky
  EXPECT_GT(std::stod(g.Cell(5, 2)), std::stod(g.Cell(5, 1)));
  EXPECT_EQ(g.Cell(4, 3), "0");
  // under the building: no values
  EXPECT_EQ(g.Cell(5, 4), "");
  EXPECT_EQ(g.Row, 4);
  EXPECT_TRUE(f.ui.Messages.empty());
  EXPECT_EQ(f.form.MENTAKA, "0");

  // Afterwards 再計算 and the four drawing buttons are on, the others as they were.
  for (const TControl* c : std::initializer_list<const TControl*>{&f.form.Button9, &f.form.Button13, &f.form.Button14,
                                                                  &f.form.Button18, &f.form.Button24, &f.form.Button2,
                                                                  &f.form.Button3, &f.form.StringGrid1})
    EXPECT_TRUE(c->Enabled) << c->Name;
  EXPECT_FALSE(f.form.Button15.Enabled);
  EXPECT_TRUE(f.form.PopupMenu1.Find("N2")->Enabled);
}

TEST(SkyCommand, MessagesOfARecalculationThatCannotRun) {
  {
    Fixture f;  // no building
    f.Rows({{"1", "0", "-5000", "A", "0"}});
    EXPECT_TRUE(f.form.Run("Button9"));
    ASSERT_EQ(f.ui.Messages.size(), 1u);
    EXPECT_EQ(f.ui.Messages[0].Text, "建物データがありません．");
    EXPECT_EQ(f.form.StringGrid1.ColCount(), 7);
    EXPECT_TRUE(f.form.Button9.Enabled && f.form.Button24.Enabled);
  }
  {
    Fixture f;  // a row without y ends the loop; the rows done keep their values
    f.Box();
    f.Rows({{"1", "5000", "-5000", "A", "0"}, {"2", "5000", "", "B", "0"}, {"3", "5000", "-9000", "C", "0"}});
    EXPECT_TRUE(f.form.Run("Button9"));
    ASSERT_EQ(f.ui.Messages.size(), 1u);
    EXPECT_EQ(f.ui.Messages[0].Text, "測定点データがありません．");
    EXPECT_TRUE(IsValue(f.form.StringGrid1.Cell(5, 1)));
    EXPECT_EQ(f.form.StringGrid1.Cell(5, 3), "");
  }
  {
    Fixture f;  // a scale that is no number names its field; nothing is computed
    f.Box();
    f.Rows({{"1", "5000", "-5000", "A", "0"}});
    f.form.SetText(f.form.Edit19, "x");
    EXPECT_FALSE(f.form.Run("Button9"));
    ASSERT_EQ(f.ui.Errors.size(), 1u);
    EXPECT_EQ(f.ui.Errors[0], "図面の尺度: 'x' は数値ではありません");
    EXPECT_EQ(f.form.StringGrid1.ColCount(), 7);
  }
}

TEST(SkyCommand, GridEditingFields) {
  Fixture f;
  f.Rows({{"1", "10", "20", "A", "1.5"}, {"2", "30", "40", "B", "2"}});
  TStringGrid& g = f.form.StringGrid1;
  g.Row = 2;
  f.form.Run("StringGrid1");
  EXPECT_EQ(f.form.Edit10.Text, "B");
  EXPECT_EQ(f.form.Edit26.Text, "2");
  f.form.Button13.Enabled = true;
  f.form.Edit26.Text = "3.5";
  f.form.Run("Edit26");
  EXPECT_EQ(g.Cell(4, 2), "3.5");
  EXPECT_FALSE(f.form.Button13.Enabled);
  f.form.Edit10.Text = "南";
  f.form.Run("Edit10");
  EXPECT_EQ(g.Cell(3, 2), "南");
  // Enter in 高さ修正: the height into the row, the next row chosen and shown
  g.Row = 1;
  f.form.Edit26.Text = "4";
  EXPECT_EQ(f.form.KeyPress(f.form.Edit26, U'\r'), U'\0');
  EXPECT_EQ(g.Cell(4, 1), "4");
  EXPECT_EQ(g.Row, 2);
  EXPECT_EQ(f.form.Edit10.Text, "南");
  EXPECT_EQ(f.form.Edit26.Text, "3.5");
  // a row without a point takes nothing
  g.SetCell(1, 1, "");
  g.Row = 1;
  f.form.Run("Edit10");
  EXPECT_EQ(g.Cell(3, 1), "A");
}

TEST(SkyCommand, ContextMenuReversesAndCopiesTheGridOfThePageShown) {
  Fixture f;
  TStringGrid& g = f.form.StringGrid1;
  f.Rows({{"1"}, {"2"}, {"3"}, {"4"}});
  f.form.Run("N2");
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(g.Cell(0, r), std::to_string(5 - r));
  EXPECT_EQ(g.Cell(0, 0), "番号");
  f.Rows({{"1", "10", "", "A"}});
  f.form.Run("N2");
  EXPECT_EQ(g.Cell(1, 1), "10");

  f.form.Run("N1");
  EXPECT_EQ(f.ui.Clipboard, "番号\t X座標\t Y座標\t 測定点\t 測定面\t 内接\t 外接\r\n1\t10\t\tA\t\t\t\r\n");

  // On the page 特定点 the menu acts on its grid.
  f.form.PageControl1.ActivePageIndex = 2;
  TStringGrid& g2 = f.form.StringGrid2;
  g2.SetRowCount(3);
  g2.SetCell(0, 1, "1");
  g2.SetCell(0, 2, "2");
  f.form.Run("N2");
  EXPECT_EQ(g2.Cell(0, 1), "2");
  EXPECT_EQ(g.Cell(1, 1), "10");
  f.form.Run("N1");
  EXPECT_EQ(f.ui.Clipboard.substr(0, 7), "番号\t");
  EXPECT_NE(f.ui.Clipboard.find(" 日影時間"), std::string::npos);
}
