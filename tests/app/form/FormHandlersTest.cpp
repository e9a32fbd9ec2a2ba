// Handlers of the tool window that need no drawing.
#include <gtest/gtest.h>

#include "TempDir.h"
#include "app/form/Convert.h"
#include "app/form/Settings.h"
#include "app/form/TForm1.h"

using namespace shado::form;

namespace {

// A form on a fresh temporary settings folder with FormCreate already run; the recording ui
// captures messages, errors, focus changes and the clipboard instead of showing them.
struct Fixture {
  TempDir dir;
  TRecordingUi ui;
  TForm1 form{ui, TFormPaths::InFolder(dir.path())};
  Fixture() { form.FormCreate(); }
};

}  // namespace

TEST(FormControls, EveryControlIsFoundByItsDesignerName) {
  Fixture f;
  for (const auto* c : f.form.Controls()) EXPECT_EQ(f.form.FindControl(c->Name), c);
  // Settings keys whose control name starts with Form. are skipped; every other key must name a
  // control that FindControl finds.
  for (const auto& key : SettingKeys()) {
    const std::string control = key.Control;
    if (control.rfind("Form.", 0) != 0) {
      EXPECT_NE(f.form.FindControl(control), nullptr) << control;
    }
  }
  EXPECT_EQ(f.form.Find<TEdit>("Edit27"), &f.form.Edit27);
  EXPECT_EQ(f.form.Find<TEdit>("Button2"), nullptr);  // not an edit
  EXPECT_EQ(f.form.CheckListBox1.Items.front(), "1.5Hr");
  EXPECT_EQ(f.form.CheckListBox1.Items.back(), "8.0Hr");
  EXPECT_EQ(f.form.PageControl1.Pages.size(), 8u);
}

// A row dragged to another place takes all its cells along; the header row
// and rows outside the grid cannot move.
TEST(FormControls, GridRowsMoveWithAllTheirCells) {
  // Five moves are tried on rows a b c d: moving 1 to 3 gives b c a d, and 2 to 2 counts as a move
  // that changes nothing. A move from the header row 0, or to row 5 outside the four data rows, is
  // refused.
  struct Case {
    int from, to;
    bool moved;
    const char* order;  // column 0 of rows 1..4 afterwards
  } cases[] = {
      {1, 3, true, "bcad"}, {4, 1, true, "dabc"}, {2, 2, true, "abcd"},
      {0, 2, false, "abcd"},   {2, 5, false, "abcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    TStringGrid g;
    g.SetColCount(3);
    g.SetRowCount(5);
    // Each cell holds its row's letter followed by its column number, so row 3, column 2 holds c2.
    // Reading columns 0 and 2 back shows both the new order and that whole rows moved.
    for (int r = 1; r <= 4; ++r)
      for (int col = 0; col < 3; ++col) g.SetCell(col, r, std::string(1, static_cast<char>('a' + r - 1)) + std::to_string(col));
    // Row 2 is selected before the move. A move leaves the selection on the destination row, and a
    // refused move leaves it on row 2.
    g.Row = 2;
    EXPECT_EQ(g.MoveRow(c.from, c.to), c.moved);
    std::string order;
    for (int r = 1; r <= 4; ++r) {
      order += g.Cell(0, r)[0];
      EXPECT_EQ(g.Cell(2, r), std::string(1, g.Cell(0, r)[0]) + "2");  // whole rows moved
    }
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(g.Row, c.moved ? c.to : 2);
  }
}

TEST(FormHandlers, SeasonSetsTheDeclination) {
  Fixture f;
  // Items 0 and 2 give declinations of equal size and opposite sign, and item 1 gives zero; the
  // values are compared exactly.
  const double expected[] = {-0.4092797095926703, 0.0, 0.4092797095926703};
  for (int i = 0; i < 3; ++i) {
    f.form.RadioGroup1.ItemIndex = i;
    f.form.RadioGroup1Click();
    EXPECT_EQ(f.form.Sun.Sekii, expected[i]);
  }
}

TEST(FormHandlers, AreaChoiceIsKeptInStepOnBothTabs) {
  Fixture f;
  // Picking item 1 on RadioGroup4 sets RadioGroup2 to match and enables the four check boxes.
  // Setting item 0 back on RadioGroup2 mirrors to RadioGroup4 and disables CheckBox7.
  f.form.RadioGroup4.ItemIndex = 1;
  f.form.RadioGroup4Click();
  EXPECT_EQ(f.form.RadioGroup2.ItemIndex, 1);
  for (auto* b : {&f.form.CheckBox3, &f.form.CheckBox5, &f.form.CheckBox6, &f.form.CheckBox7}) EXPECT_TRUE(b->Enabled);
  f.form.RadioGroup2.ItemIndex = 0;
  f.form.RadioGroup2Click();
  EXPECT_EQ(f.form.RadioGroup4.ItemIndex, 0);
  EXPECT_FALSE(f.form.CheckBox7.Enabled);
}

TEST(FormHandlers, TurnArrowWrapsAtFullCircle) {
  Fixture f;
  int redraws = 0;
  bool building = false;
  // The command hooks are replaced: HasBuilding decides whether a turn redraws, and DrawWaku3D
  // counts redraws and checks that no DXF is asked for.
  f.form.Commands.HasBuilding = [&] { return building; };
  f.form.Commands.DrawWaku3D = [&](bool makeDxf) {
    EXPECT_FALSE(makeDxf);
    ++redraws;
  };
  ASSERT_EQ(f.form.GB_Draw3dHdeg, 315);
  // Nine btNext steps from 315 end on 360, which is kept as a value. The next step wraps to 0, and
  // btPrev from 0 wraps back to 360.
  for (int i = 0; i < 9; ++i) f.form.UpDown3Click(TUDBtnType::btNext);
  EXPECT_EQ(f.form.GB_Draw3dHdeg, 360);
  f.form.UpDown3Click(TUDBtnType::btNext);
  EXPECT_EQ(f.form.GB_Draw3dHdeg, 0);
  f.form.UpDown3Click(TUDBtnType::btPrev);
  EXPECT_EQ(f.form.GB_Draw3dHdeg, 360);
  EXPECT_EQ(redraws, 0);  // no building, no redraw
  building = true;
  f.form.GB_cvsc = 12.5;
  // With a building, btPrev lowers the vertical angle to 55 and redraws. CheckBox1Click then
  // resets GB_cvsc from 12.5 to 0 and redraws as well, which makes the two redraws counted.
  f.form.UpDown4Click(TUDBtnType::btPrev);
  EXPECT_EQ(f.form.GB_Draw3dVdeg, 55);
  f.form.CheckBox1Click();
  EXPECT_EQ(f.form.GB_cvsc, 0);
  EXPECT_EQ(redraws, 2);
}

TEST(FormHandlers, PageChangesRunThePreviewAndSelectAGridRow) {
  Fixture f;
  int previews = 0;
  f.form.Commands.CheckListBox1Click = [&] { ++previews; };
  f.form.PageControl1.ActivePageIndex = 1;
  f.form.PageControl1Change();
  // A change to page 1 runs no preview while the building commands are off. After
  // EnableBuildingCommands, both the page change and RadioGroup5Click run it.
  EXPECT_EQ(previews, 0);  // 等時間日影 still disabled
  f.form.EnableBuildingCommands();
  f.form.PageControl1Change();
  f.form.RadioGroup5Click();
  EXPECT_EQ(previews, 2);
  // Showing page 5 with only the header row selected moves the selection to row 1.
  f.form.StringGrid1.Row = 0;
  f.form.PageControl1.ActivePageIndex = 5;
  f.form.PageControl1Change();
  EXPECT_EQ(f.form.StringGrid1.Row, 1);
}

TEST(FormHandlers, EnterMovesTheFocusAndEditsTheGrid) {
  Fixture f;
  // In Edit3, Enter is swallowed and moves focus to Edit5, a letter is dropped, and a digit passes
  // through. The form-level handler returns Enter unchanged.
  EXPECT_EQ(f.form.KeyPress(f.form.Edit3, U'\r'), 0u);
  EXPECT_EQ(f.form.KeyPress(f.form.Edit3, U'x'), 0u);
  EXPECT_EQ(f.form.KeyPress(f.form.Edit3, U'5'), U'5');
  EXPECT_EQ(f.ui.Focus, std::vector<std::string>{"Edit5"});
  EXPECT_EQ(f.form.FormKeyPress(U'\r'), U'\r');

  auto& g = f.form.StringGrid1;
  g.SetRowCount(3);
  g.SetCell(1, 1, "100");
  g.SetCell(2, 1, "200");
  // Row 1 has a point; row 2 has none yet.
  g.SetCell(4, 1, "0");
  g.Row = 1;
  f.form.Edit26.Text = "1.5";
  EXPECT_EQ(f.form.KeyPress(f.form.Edit26, U'\r'), 0u);
  EXPECT_EQ(g.Cell(4, 1), "1.5");
  EXPECT_EQ(g.Row, 2);
  g.Row = 2;  // last row, no point: nothing written, the row stays
  f.form.KeyPress(f.form.Edit26, U'\r');
  EXPECT_EQ(g.Cell(4, 2), "");
  EXPECT_EQ(g.Row, 2);
  // Once row 2 has a point, a blank height is still not written, but Enter wraps the selection to
  // row 1 and focuses Edit10.
  g.SetCell(1, 2, "1");
  g.SetCell(2, 2, "2");
  f.form.Edit26.Text = "  ";
  f.form.KeyPress(f.form.Edit26, U'\r');
  EXPECT_EQ(g.Cell(4, 2), "");  // a blank height is not written
  EXPECT_EQ(g.Row, 1);          // after the last row, row 1
  EXPECT_EQ(f.ui.Focus.back(), "Edit10");
}

TEST(FormHandlers, SunSettingsFromTheControls) {
  Fixture f;
  f.form.Edit3.Text = "35";
  f.form.Edit5.Text = "40";
  f.form.Edit4.Text = "1.5";
  f.form.Edit12.Text = "60";
  f.form.RadioGroup1.ItemIndex = 1;
  f.form.RadioGroup1Click();
  // The latitude degrees and minutes are read as given, the height in metres becomes millimetres
  // (1.5 gives 1500), and true north and the season are copied. GB_owari is 16, read from Edit7's
  // default.
  f.form.SetSunConstants();
  EXPECT_EQ(f.form.Sun.GB_idodo, 35);
  EXPECT_EQ(f.form.Sun.GB_idohun, 40);
  EXPECT_EQ(f.form.Sun.GB_takasa, 1500);
  EXPECT_EQ(f.form.Sun.GB_kita, 60);
  EXPECT_EQ(f.form.Sun.GB_kisetu, 1);
  EXPECT_EQ(f.form.Sun.Sekii, 0.0);
  EXPECT_EQ(f.form.Sun.GB_owari, 16);
  // A non-numeric end time makes SetSunConstants throw before anything is stored. The latitude
  // stays 35 even though Edit3 now says 34.
  f.form.Edit3.Text = "34";
  f.form.Edit7.Text = "16時";
  EXPECT_THROW(f.form.SetSunConstants(), TInputError);
  EXPECT_EQ(f.form.Sun.GB_idodo, 35);
}

TEST(FormHandlers, ABadNumberIsNamedByTheFieldsCaption) {
  Fixture f;
  struct Case {
    TEdit* edit;
    const char* text;
    const char* message;
  };
  // Each message is the field's caption, the rejected text in quotes, then は数値ではありません; an empty
  // text is rejected the same way.
  const Case cases[] = {
      {&f.form.Edit38, "x", "文字高さ: 'x' は数値ではありません"},
      {&f.form.Edit11, "", "間隔: '' は数値ではありません"},
      {&f.form.Edit7, "16時", "終了時刻: '16時' は数値ではありません"},
      {&f.form.Edit5, "a", "緯度（分）: 'a' は数値ではありません"},
  };
  for (const Case& c : cases) {
    const std::string before = c.edit->Text;
    c.edit->Text = c.text;
    try {
      // Edit38 and Edit11 are checked alone through Number, and the others through
      // SetSunConstants, which reads them. Reaching ADD_FAILURE means nothing was thrown.
      if (c.edit == &f.form.Edit38 || c.edit == &f.form.Edit11)
        f.form.Number(*c.edit);
      else
        f.form.SetSunConstants();
      ADD_FAILURE() << c.message;
    } catch (const TInputError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    // The old text is restored so that the next case fails only on its own field.
    c.edit->Text = before;
  }
}

TEST(FormHandlers, ButtonStatesAfterAcquisitionAndStop) {
  Fixture f;
  f.form.Label2.Caption = "x";
  f.form.GB_toujiidx = 3;
  // N6Click clears Label2, resets GB_toujiidx to -1 and enables Button3, but it leaves Button21
  // off.
  f.form.N6Click();
  EXPECT_EQ(f.form.Label2.Caption, "");
  EXPECT_EQ(f.form.GB_toujiidx, -1);
  EXPECT_TRUE(f.form.Button3.Enabled);
  EXPECT_FALSE(f.form.Button21.Enabled);  // only the full acquisition enables the point commands

  f.form.RunFlag = true;
  f.form.Button2.Enabled = false;
  f.form.Button7.Enabled = true;
  // RunEsc clears RunFlag, turns Button2 back on and turns Button7 off.
  f.form.RunEsc();
  EXPECT_FALSE(f.form.RunFlag);
  EXPECT_TRUE(f.form.Button2.Enabled);
  EXPECT_FALSE(f.form.Button7.Enabled);

  // N8 follows the presence of dxfnow.dxf in the settings folder, checked on each
  // Button2MouseDown; after the file appears, N6 is off.
  f.form.Button2MouseDown();
  EXPECT_FALSE(f.form.PopupMenu2.Find("N8")->Enabled);
  f.dir.Write("dxfnow.dxf", "0\nEOF\n");
  f.form.Button2MouseDown();
  EXPECT_TRUE(f.form.PopupMenu2.Find("N8")->Enabled);
  EXPECT_FALSE(f.form.PopupMenu2.Find("N6")->Enabled);
}

TEST(FormHandlers, DrawingScaleFromTheDrawing) {
  Fixture f;
  // A dimension scale of 0.01 is refused and Edit19 keeps its default of 200. A scale of 150 is
  // taken and written with two decimals.
  EXPECT_FALSE(f.form.ApplyDimScale(0.01));
  EXPECT_EQ(f.form.Edit19.Text, "200");
  EXPECT_TRUE(f.form.ApplyDimScale(150));
  EXPECT_EQ(f.form.Edit19.Text, "150.00");
}

TEST(FormHandlers, SingleSettingsFromTheCommandLine) {
  Fixture f;
  // ApplySetting takes a section, a key and a value. A known key returns true even when its
  // malformed value is ignored, while an unknown key or section returns false.
  EXPECT_TRUE(ApplySetting(f.form, "layer", "JIKOKU", "A-SHADOW"));
  EXPECT_EQ(f.form.Edit27.Text, "A-SHADOW");
  EXPECT_TRUE(ApplySetting(f.form, "Touji", "chk13", "0"));
  EXPECT_FALSE(f.form.CheckListBox1.Checked[13]);
  EXPECT_TRUE(ApplySetting(f.form, "Common", "kisetsu", "x"));  // malformed: unchanged
  EXPECT_EQ(f.form.RadioGroup1.ItemIndex, 0);
  EXPECT_FALSE(ApplySetting(f.form, "Common", "nothing", "1"));
  EXPECT_FALSE(ApplySetting(f.form, "Nini", "kankaku", "1"));
}
