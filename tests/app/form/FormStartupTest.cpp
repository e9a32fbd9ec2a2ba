// Start-up, the settings file and shut-down of the tool window.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "TempDir.h"
#include "app/form/IniFile.h"
#include "app/form/Settings.h"
#include "app/form/TForm1.h"

using namespace shado::form;

namespace {

struct Fixture {
  TempDir dir;
  TRecordingUi ui;
  TFormPaths paths = TFormPaths::InFolder(dir.path());
};

// A value of the key's type that differs from its default.
std::string OtherValue(const TSettingKey& k, int n) {
  switch (k.Type) {
    case TSettingType::Boolean:
      return std::string(k.Default) == "1" ? "0" : "1";
    case TSettingType::Integer:
      if (std::string(k.Control) == "UpDown5") return "17";
      if (std::string(k.Control) == "RadioGroup22") return "1";  // two windows only
      if (std::string(k.Control) == "RadioGroup61") return "1";  // two clocks only
      if (std::string(k.Control) == "RadioGroup30") return "1";  // two ways of growing only
      if (std::string(k.Control) == "RadioGroup71") return "1";
      return std::string(k.Default) == "2" ? "0" : "2";
    case TSettingType::Text:
      if (std::string(k.Control) == "ComboBox70") return "商業地域";  // one of its items
      return "v" + std::to_string(n) + " 建物";
  }
  return {};
}

}  // namespace

TEST(FormStartup, WithoutSettingsFileEveryControlHasItsDefault) {
  Fixture f;
  f.ui.Screen = {1280, 1024};
  TForm1 form(f.ui, f.paths);
  form.FormCreate();
  for (const auto& key : SettingKeys()) {
    if (!key.Default || key.WriteOnly) continue;
    EXPECT_EQ(SettingValue(form, key), key.Default) << key.Section << "." << key.Key;
  }
  EXPECT_EQ(form.Left, (1280 - 336) / 2);
  EXPECT_EQ(form.Top, (1024 - 261) / 2);
  EXPECT_EQ(f.ui.Pos.Left, form.Left);
  EXPECT_TRUE(f.ui.StayOnTop);
  EXPECT_EQ(form.Edit9.Text, "4");
  EXPECT_EQ(form.RadioGroup4.ItemIndex, 0);
  EXPECT_FALSE(form.CheckBox3.Enabled);  // AREA: no tables offered
  EXPECT_EQ(form.Sun.Sekii, -shado::kSolsticeSekii);
  EXPECT_EQ(form.ComboBox1.Items.size(), 48u);
  EXPECT_EQ(form.DxfFileName, (f.dir.path() / "Shado.dxf").string());
  EXPECT_EQ(form.GB_toujiidx, -1);
  EXPECT_EQ(form.GB_hyoukaidx, -1);
  // Grids.
  EXPECT_EQ(form.StringGrid1.ColCount(), 7);
  EXPECT_EQ(form.StringGrid1.Cell(6, 0), " 外接");
  EXPECT_EQ(form.StringGrid1.ColWidth(0), 27);
  EXPECT_EQ(form.StringGrid1.ColWidth(6), 40);
  EXPECT_EQ(form.StringGrid2.ColCount(), 11);
  EXPECT_EQ(form.StringGrid2.Cell(10, 0), " 出時刻 3");
  EXPECT_EQ(form.StringGrid2.ColWidth(0), 30);
  EXPECT_EQ(form.StringGrid2.ColWidth(5), 64);
  // Commands that need a building wait for the first acquisition.
  EXPECT_TRUE(form.Button2.Enabled);
  for (auto* b : {&form.Button3, &form.Button17, &form.Button10, &form.Button6, &form.Button9})
    EXPECT_FALSE(b->Enabled) << b->Name;
  for (auto* b : {&form.Button20, &form.SpeedButton1, &form.SpeedButton8}) EXPECT_TRUE(b->Enabled) << b->Name;
  EXPECT_FALSE(form.Button4.Visible);
  EXPECT_FALSE(form.Button1.Visible);
  // Nothing is written at start-up.
  EXPECT_FALSE(std::filesystem::exists(f.paths.SettingsFile));
}

TEST(FormStartup, ClosingWritesEveryKeyAndReopeningRestoresThem) {
  Fixture f;
  {
    // Something of another program's in the file survives.
    TIniFile other;
    other.WriteString("Extra", "keep", "this");
    other.Save(f.paths.SettingsFile);
  }
  std::vector<std::pair<const TSettingKey*, std::string>> chosen;
  {
    TForm1 form(f.ui, f.paths);
    form.FormCreate();
    int n = 0;
    for (const auto& key : SettingKeys()) {
      if (key.WriteOnly || !key.Default) continue;
      const std::string v = OtherValue(key, n++);
      ASSERT_TRUE(ApplySetting(form, key.Section, key.Key, v)) << key.Key;
      chosen.emplace_back(&key, v);
    }
    f.ui.Pos = {123, 45};  // the user moved the window
    ASSERT_TRUE(form.FormDestroy());
  }
  const auto ini = TIniFile::Load(f.paths.SettingsFile);
  for (const auto& key : SettingKeys()) EXPECT_TRUE(ini.Read(key.Section, key.Key)) << key.Section << "." << key.Key;
  EXPECT_EQ(ini.ReadString("Extra", "keep", ""), "this");
  EXPECT_EQ(ini.ReadInteger("Form", "Left", 0), 123);
  EXPECT_EQ(ini.ReadInteger("Nini", "kankaku", 0), 2);  // RadioGroup3, written only

  TRecordingUi ui2;
  TForm1 again(ui2, f.paths);
  again.FormCreate();
  for (const auto& [key, value] : chosen) EXPECT_EQ(SettingValue(again, *key), value) << key->Section << "." << key->Key;
  EXPECT_EQ(again.Left, 123);
  EXPECT_EQ(again.Top, 45);
  EXPECT_EQ(again.Edit9.Text, "17");
  EXPECT_EQ(again.RadioGroup4.ItemIndex, 2);  // Menseki goes to both choices
  EXPECT_TRUE(again.CheckBox3.Enabled);
  EXPECT_DOUBLE_EQ(again.Sun.Sekii, shado::kSolsticeSekii);  // summer solstice
  for (bool c : again.CheckListBox1.Checked) EXPECT_FALSE(c);
}

TEST(FormStartup, ReadsAWindowsSettingsFileAndItsCityList) {
  Fixture f;
  f.ui.Screen = {1024, 768};
  // Shift-JIS with CRLF, as the Windows tool leaves it: a Japanese layer name, an off-screen position,
  // out-of-range choices, malformed numbers.
  f.dir.Write("Shado.ini",
              "[Form]\r\nLeft=3000\r\nTop=-2000\r\n"
              "[Common]\r\nido1=35\r\nkisetsu=9\r\n"
              "[Touji]\r\ntyokusen=50\r\nkankaku2=abc\r\nchk3=0\r\n"
              "[Layer]\r\nJikoku=\x8c\x9a\x95\xa8\r\n");
  f.dir.Write("shado_ido.txt", "\x93\x8c\x8b\x9e  ,35\x81\x8b" "40\x81\x8c" "12\x81\x8d\r\n");
  TForm1 form(f.ui, f.paths);
  form.FormCreate();
  EXPECT_EQ(form.Edit27.Text, "建物");
  EXPECT_EQ(form.Edit3.Text, "35");
  EXPECT_EQ(form.Left, (1024 - 336) / 2);
  EXPECT_EQ(form.Top, (768 - 261) / 2);
  EXPECT_EQ(form.RadioGroup1.ItemIndex, 2);  // clamped to the last season
  EXPECT_EQ(form.UpDown5.Position, 20);      // clamped to the up-down's range
  EXPECT_EQ(form.Edit9.Text, "20");
  EXPECT_EQ(form.RadioGroup5.ItemIndex, 1);  // malformed: the default
  EXPECT_FALSE(form.CheckListBox1.Checked[3]);
  EXPECT_TRUE(form.CheckListBox1.Checked[4]);
  ASSERT_EQ(form.ComboBox1.Items.size(), 1u);
  form.ComboBox1.ItemIndex = 0;
  form.ComboBox1Change();
  EXPECT_EQ(form.Edit3.Text, "35");
  EXPECT_EQ(form.Edit5.Text, "40");
  EXPECT_EQ(form.Edit23.Text, "12");
  // Closing rewrites the file as UTF-8.
  ASSERT_TRUE(form.FormDestroy());
  EXPECT_NE(f.dir.Read("Shado.ini").find("Jikoku=建物"), std::string::npos);
}

TEST(FormStartup, UnwritableSettingsAreReported) {
  TempDir dir;
  TRecordingUi ui;
  // The settings folder cannot be created: a file stands where it should be.
  dir.Write("blocked", "");
  TForm1 form(ui, TFormPaths::InFolder(dir.path() / "blocked" / "shado"));
  form.FormCreate();
  EXPECT_TRUE(ui.Messages.empty());
  EXPECT_FALSE(form.FormDestroy());
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0].Caption, "Shado 2023");
  EXPECT_NE(ui.Messages[0].Text.find("設定ファイルを保存できません"), std::string::npos);
}

TEST(FormPaths, UserFolderFollowsXdg) {
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  const std::string keep = oldXdg ? oldXdg : "";
  ::setenv("XDG_CONFIG_HOME", "/tmp/xdg-here", 1);
  EXPECT_EQ(TFormPaths::UserConfigDir(), std::filesystem::path("/tmp/xdg-here/shado"));
  ::setenv("XDG_CONFIG_HOME", "relative/path", 1);  // not absolute: ignored
  ::setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/root", 1);
  EXPECT_EQ(TFormPaths::UserConfigDir(), std::filesystem::path(std::getenv("HOME")) / ".config" / "shado");
  if (oldXdg) ::setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
  else ::unsetenv("XDG_CONFIG_HOME");
  const auto p = TFormPaths::InFolder("/x");
  EXPECT_EQ(p.SettingsFile, "/x/Shado.ini");
  EXPECT_EQ(p.CityFile, "/x/shado_ido.txt");
  EXPECT_EQ(p.DxfNow, "/x/dxfnow.dxf");
}

// Each layer of the table has a colour of its own for when a drawing makes it; a layer is found by
// the name its edit holds, ignoring case.
TEST(FormStartup, EveryLayerOfTheTableHasAColourOfItsOwn) {
  Fixture f;
  TForm1 form(f.ui, f.paths);
  form.FormCreate();
  std::set<int> colours;
  for (const auto& [edit, colour] : form.LayerColors) {
    EXPECT_GE(colour, 1) << edit;
    EXPECT_LE(colour, 255) << edit;
    colours.insert(colour);
  }
  EXPECT_EQ(form.LayerColors.size(), 13u);
  EXPECT_EQ(colours.size(), form.LayerColors.size());
  EXPECT_EQ(form.NewLayerColor("shado_kisei"), 1);
  EXPECT_EQ(form.NewLayerColor("SHADO_TOUJI"), 3);
  EXPECT_EQ(form.NewLayerColor("0"), 0);
  form.SetText(form.Edit27, "日影");
  EXPECT_EQ(form.NewLayerColor("日影"), form.LayerColors.at("Edit27"));
  EXPECT_EQ(form.NewLayerColor("SHADO_JIKOKU"), 0);
}
