// Start-up and shut-down of the tool window.
#include <exception>
#include <filesystem>

#include "app/form/CityList.h"
#include "app/form/IniFile.h"
#include "app/form/Settings.h"
#include "app/form/TForm1.h"

namespace shado::form {

void TForm1::FormCreate() {
  // 1. The exchange file of the line tool.
  DxfFileName = paths_.DxfFile.string();

  // 2. A city file replaces the built-in list.
  ComboBox1.Items = BuiltInCities();
  if (auto cities = LoadCityFile(paths_.CityFile)) ComboBox1.Items = std::move(*cities);

  // 3. Nothing computed yet; the first page.
  GB_hyoukaidx = GB_toujiidx = -1;
  PageControl1.ActivePageIndex = 0;

  // 4. Measurement points of the sky factor.
  StringGrid1.SetColCount(7);
  {
    const int widths[7] = {27, 44, 44, 50, 50, 40, 40};
    const char* const headers[7] = {"番号", " X座標", " Y座標", " 測定点", " 測定面", " 内接", " 外接"};
    for (int c = 0; c < 7; ++c) {
      StringGrid1.SetColWidth(c, widths[c]);
      StringGrid1.SetCell(c, 0, headers[c]);
    }
  }

  // 5. Specific points.
  StringGrid2.SetColCount(11);
  StringGrid2.SetDefaultColWidth(64);
  StringGrid2.SetColWidth(0, 30);
  {
    const char* const headers[11] = {"番号",     " X座標",   " Y座標",   " 測定点",  " 日影時間", " 入時刻 1",
                                     " 出時刻 1", " 入時刻 2", " 出時刻 2", " 入時刻 3", " 出時刻 3"};
    for (int c = 0; c < 11; ++c) StringGrid2.SetCell(c, 0, headers[c]);
  }

  // 6. Design-time choices; status texts emptied.
  RadioGroup1.SetItemIndex(0);
  CheckListBox1.Checked.at(0) = true;
  Label22.Caption.clear();
  Label2.Caption.clear();
  Label24.Caption.clear();
  Label26.Caption.clear();

  // 7. The settings file; an unreadable file is reported and the defaults are used.
  TIniFile ini;
  try {
    ini = TIniFile::Load(paths_.SettingsFile);
  } catch (const std::exception& e) {
    ShowMessage("設定ファイルを読み込めません．既定値を使用します．\n" + paths_.SettingsFile.string() + "\n" + e.what());
  }
  LoadSettings(*this, ini);
  Edit9.Text = std::to_string(UpDown5.Position);

  // 8. Above the drawing window; the season and the sky choice take effect.
  ui_.SetStayOnTop(true);
  NotifyAll();
  RadioGroup1Click();
  RadioGroup2Click();
}

bool TForm1::FormDestroy() {
  try {
    // Keys and sections of the file that this program does not know are kept; a file that cannot be
    // read is not replaced.
    TIniFile ini = TIniFile::Load(paths_.SettingsFile);
    StoreSettings(*this, ini);
    ini.Save(paths_.SettingsFile);
    return true;
  } catch (const std::exception& e) {
    ShowMessage("設定ファイルを保存できません．\n" + paths_.SettingsFile.string() + "\n" + e.what(), kApplicationTitle,
                TMsgButtons::Ok, TMsgIcon::Error);
    return false;
  }
}

}  // namespace shado::form
