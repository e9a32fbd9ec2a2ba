/*
 * Drives the tool window offscreen and checks what a user would see: the starting texts and
 * states, the settings written to Shado.ini on close and read back on the next start, the city and
 * latitude fields, the key filters, the view arrows, the guarded command handlers, the about panel
 * and Qt's own Japanese texts. Each test builds a fresh Window over its own temporary folder, so a
 * settings file from one test never reaches another. Window owns the ToolWindow and gathers every
 * message the window would show into a vector instead of opening a dialog. Widgets are found by
 * object name through ToolWindow::widget and driven with QTest, so input passes through the same
 * filters and handlers as real input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QLabel>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QRegularExpression>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <fstream>

#include "GuiTestApp.h"
#include "app/form/IniFile.h"
#include "app/form/Settings.h"
#include "app/gui/ToolWindow.h"
#include "app/gui/Translations.h"

using namespace shado;
using namespace shado::gui;
using shado::form::TFormPaths;

namespace {

// Registered at static initialisation, so the Qt environment is set up before any test builds a
// widget; Google Test takes ownership of the environment object.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new test::QtEnvironment);

// Test fixture by value: constructing it starts a tool window over the given folder, and
// destroying it at the end of a scope ends that window, which the round-trip test uses to write
// and then reread the settings.
struct Window {
  // The hook is installed before start, so anything start reports is recorded too; answering Ok
  // lets a question go on without a dialog.
  explicit Window(const std::filesystem::path& dir) : w(TFormPaths::InFolder(dir)) {
    w.setMessageHook([this](const std::string& text, const std::string&) {
      messages.push_back(text);
      return form::TModalResult::Ok;
    });
    w.start();
  }
  // Looks a widget up by its object name and casts it to T; a missing name or a wrong type records
  // a failure that names the widget and returns null.
  template <class T = QWidget>
  T* get(const char* name) {
    auto* x = qobject_cast<T*>(w.widget(name));
    EXPECT_NE(x, nullptr) << name;
    return x;
  }
  QString text(const char* name) { return get<QLineEdit>(name)->text(); }
  // Clears the field with select-all and Backspace, then types character by character, so the
  // edit's key filter sees every key, as the key-filter test relies on.
  void type(const char* name, const QString& text) {
    auto* e = get<QLineEdit>(name);
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, text);
  }
  // Items of the check list are separate check boxes named with a zero-based index.
  QCheckBox* checkListItem(int i) { return w.findChild<QCheckBox*>("CheckListBox1_" + QString::number(i)); }
  // Picks the i-th radio button in findChildren order within the named group box.
  QAbstractButton* radio(const char* group, int i) { return get<QGroupBox>(group)->findChildren<QRadioButton*>()[i]; }
  // The second tool button raises the value and the first lowers it; for UpDown3 one press of the
  // second moves the horizontal angle by 5 degrees, as the wrap test counts.
  QToolButton* arrow(const char* updown, bool next) {
    auto buttons = get(updown)->findChildren<QToolButton*>();
    return next ? buttons[1] : buttons[0];
  }

  ToolWindow w;
  std::vector<std::string> messages;
};

}  // namespace

// With no Shado.ini in the folder, every field, choice and grid shows the built-in defaults and
// nothing is reported.
TEST(ToolWindow, StartsWithTheDefaultsWhenThereIsNoSettingsFile) {
  Window t(test::TempFolder("defaults"));
  EXPECT_EQ(t.w.windowTitle(), QString::fromStdString(form::TForm1::WindowCaption()));
  EXPECT_GE(t.w.width(), 336);
  EXPECT_GE(t.w.height(), 261);
  EXPECT_TRUE(t.messages.empty());

  auto* tabs = t.get<QTabWidget>("PageControl1");
  // Some tab titles start with a space; the comparison keeps it.
  const char* pages[] = {" 時刻", "等時間", "特定点", "天空１", "天空２", " 設定１", "設定２", "天空３"};
  ASSERT_EQ(tabs->count(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(tabs->tabText(i), QString::fromUtf8(pages[i]));
  EXPECT_EQ(tabs->currentIndex(), 0);

  // Texts of the settings table.
  const std::pair<const char*, const char*> texts[] = {
      {"Edit3", "36"},    {"Edit5", "0"},      {"Edit23", "0"},          {"Edit12", "90.0"},
      {"Edit4", "4.0"},   {"Edit38", "300.0"}, {"Edit6", "0.0"},         {"Edit2", "8.0"},
      {"Edit7", "16.0"},  {"Edit11", "1.0"},   {"Edit9", "4"},           {"Edit17", "0"},
      {"Edit15", "25"},   {"Edit19", "200"},   {"Edit20", "3.0"},        {"Edit21", "100"},
      {"Edit24", "10"},   {"Edit25", "2"},     {"Edit13", "0"},          {"Edit18", "0"},
      {"Edit22", "10.0"}, {"Edit8", "75"},     {"Edit40", "300"},        {"Edit27", "SHADO_JIKOKU"},
      {"Edit31", "SHADO_HTOJI"}, {"Edit37", "SHADO_TTATEITI"}};
  // Compared as std::string, so formatting counts: "90.0" passes, "90" does not.
  for (auto [name, value] : texts) EXPECT_EQ(t.text(name).toStdString(), value) << name;

  // All 14 items of the check list start checked.
  for (int i = 0; i < 14; ++i) EXPECT_TRUE(t.checkListItem(i)->isChecked()) << i;
  EXPECT_TRUE(t.radio("RadioGroup1", 0)->isChecked());
  EXPECT_TRUE(t.radio("RadioGroup3", 1)->isChecked());
  EXPECT_TRUE(t.radio("RadioGroup5", 1)->isChecked());
  EXPECT_TRUE(t.radio("RadioGroup2", 0)->isChecked());
  EXPECT_TRUE(t.radio("RadioGroup4", 0)->isChecked());
  EXPECT_TRUE(t.get<QCheckBox>("CheckBox11")->isChecked());
  EXPECT_FALSE(t.get<QCheckBox>("CheckBox12")->isChecked());
  EXPECT_TRUE(t.get<QCheckBox>("CheckBox1")->isChecked());

  // The commands that need a building wait for the first acquisition; hidden buttons stay hidden.
  EXPECT_TRUE(t.get("Button2")->isEnabled());
  // Of these, Button10 and Button12 stay disabled here as well, since no building is ever taken in
  // this test.
  for (const char* name : {"Button3", "Button17", "Button10", "Button6", "Button12"})
    EXPECT_FALSE(t.get(name)->isEnabled()) << name;
  // What reads the drawing alone is there from the start: 境界線作成, the two-click north, the scale.
  for (const char* name : {"Button20", "SpeedButton1", "SpeedButton8"}) EXPECT_TRUE(t.get(name)->isEnabled()) << name;
  // Present in the window but never shown.
  EXPECT_TRUE(t.get("Button4")->isHidden());
  EXPECT_TRUE(t.get("Button1")->isHidden());

  EXPECT_EQ(t.get("Image2")->size(), QSize(148, 148));
  EXPECT_EQ(t.get<QProgressBar>("ProgressBar1")->height(), 10);
  EXPECT_EQ(t.get("CheckBox1")->toolTip(), QString::fromUtf8("仮想の直下線分を表示"));
  EXPECT_EQ(t.get("UpDown3")->toolTip(), QString::fromUtf8("左右に回転"));
  EXPECT_EQ(t.get("SpeedButton8")->toolTip(), QString::fromUtf8("DIMSCALEを取得"));

  // Grids: headers and widths, the form's widths at least and the whole header in any case.
  auto* g1 = t.get<QTableWidget>("StringGrid1");
  // Every column must be at least as wide as the form's width and as its header text, whichever is
  // larger.
  ASSERT_EQ(g1->columnCount(), 7);
  const int widths1[] = {27, 44, 44, 50, 50, 40, 40};
  const auto headerWidth = [](QTableWidget* g, int c) {
    return g->horizontalHeader()->fontMetrics().horizontalAdvance(g->horizontalHeaderItem(c)->text());
  };
  for (int c = 0; c < 7; ++c) {
    EXPECT_GE(g1->columnWidth(c), widths1[c]) << c;
    EXPECT_GE(g1->columnWidth(c), headerWidth(g1, c)) << c;
  }
  EXPECT_EQ(g1->horizontalHeaderItem(6)->text(), QString::fromUtf8(" 外接"));
  auto* g2 = t.get<QTableWidget>("StringGrid2");
  ASSERT_EQ(g2->columnCount(), 11);
  EXPECT_GE(g2->columnWidth(0), 30);
  EXPECT_GE(g2->columnWidth(10), std::max(64, headerWidth(g2, 10)));
  EXPECT_EQ(g2->horizontalHeaderItem(10)->text(), QString::fromUtf8(" 出時刻 3"));

  // The city list: 48 built-in items, the reference first.
  auto* cities = t.get<QComboBox>("ComboBox1");
  // The built-in list is used because the folder holds no shado_ido.txt; the later city test shows
  // that file replacing it.
  EXPECT_EQ(cities->count(), 48);
  EXPECT_EQ(cities->itemText(0), QString::fromUtf8("基準  ,36°00′,135°00′"));
  EXPECT_EQ(cities->placeholderText(), QString::fromUtf8("都市参照"));
}

// The first Window lives only in the inner block; closing it writes the file that the second
// Window reads back.
TEST(ToolWindow, ClosingWritesEveryKeyAndReopeningRestoresEveryTab) {
  const auto dir = test::TempFolder("roundtrip");
  QSize size;
  {
    Window t(dir);
    t.type("Edit3", "35");
    t.type("Edit12", "-12.5");
    t.type("Edit4", "6.5");
    t.radio("RadioGroup1", 2)->click();
    t.type("Edit6", "1.5");
    t.get<QCheckBox>("CheckBox11")->click();
    t.type("Edit2", "9.0");
    t.checkListItem(3)->click();
    t.checkListItem(13)->click();
    t.radio("RadioGroup3", 2)->click();
    t.radio("RadioGroup5", 0)->click();
    t.radio("RadioGroup6", 2)->click();
    // Two presses of the raising arrow take Edit9 from its default 4 to 6, which is checked after
    // the reload.
    t.arrow("UpDown5", true)->click();
    t.arrow("UpDown5", true)->click();
    t.get<QCheckBox>("CheckBox8")->click();
    t.get<QCheckBox>("CheckBox12")->click();
    t.type("Edit17", "1.5");
    t.radio("RadioGroup2", 1)->click();
    t.type("Edit19", "500");
    t.get<QCheckBox>("CheckBox9")->click();
    t.type("Edit40", "250");
    t.get<QCheckBox>("CheckBox10")->click();
    // Gives each layer-name edit, Edit27 to Edit37, a distinct value so that a swapped key would
    // show up.
    for (int i = 27; i <= 37; ++i) {
      const std::string name = "Edit" + std::to_string(i);
      t.type(name.c_str(), QString("LAYER_%1").arg(i));
    }
    t.w.move(40, 30);
    t.w.resize(t.w.width() + 120, t.w.height() + 80);  // the window can be made larger
    size = t.w.size();
    // Writing happens on close, so the file must be complete before the block ends.
    t.w.close();  // a window of its own: closing ends the program and writes the settings
  }
  // Every key of the table is in the file.
  const form::TIniFile ini = form::TIniFile::Load(dir / "Shado.ini");
  // Checks the file against the full key table, not only the keys changed above.
  for (const auto& key : form::SettingKeys())
    EXPECT_TRUE(ini.Read(key.Section, key.Key).has_value()) << key.Section << "." << key.Key;

  Window t(dir);
  EXPECT_EQ(t.text("Edit3"), "35");
  EXPECT_EQ(t.text("Edit12"), "-12.5");
  EXPECT_EQ(t.text("Edit4"), "6.5");
  EXPECT_TRUE(t.radio("RadioGroup1", 2)->isChecked());
  EXPECT_EQ(t.text("Edit6"), "1.5");
  EXPECT_FALSE(t.get<QCheckBox>("CheckBox11")->isChecked());
  EXPECT_EQ(t.text("Edit2"), "9.0");
  for (int i = 0; i < 14; ++i) EXPECT_EQ(t.checkListItem(i)->isChecked(), i != 3 && i != 13) << i;
  EXPECT_TRUE(t.radio("RadioGroup3", 2)->isChecked());
  EXPECT_TRUE(t.radio("RadioGroup5", 0)->isChecked());
  EXPECT_TRUE(t.radio("RadioGroup6", 2)->isChecked());
  EXPECT_EQ(t.text("Edit9"), "6");
  EXPECT_FALSE(t.get<QCheckBox>("CheckBox8")->isChecked());
  EXPECT_TRUE(t.get<QCheckBox>("CheckBox12")->isChecked());
  EXPECT_EQ(t.text("Edit17"), "1.5");
  // The sky choice is shown on both sky tabs.
  EXPECT_TRUE(t.radio("RadioGroup2", 1)->isChecked());
  // Only RadioGroup2 was clicked, yet RadioGroup4 shows the same choice after the reload.
  EXPECT_TRUE(t.radio("RadioGroup4", 1)->isChecked());
  EXPECT_EQ(t.text("Edit19"), "500");
  EXPECT_TRUE(t.get<QCheckBox>("CheckBox9")->isChecked());
  EXPECT_EQ(t.text("Edit40"), "250");
  EXPECT_FALSE(t.get<QCheckBox>("CheckBox10")->isChecked());
  for (int i = 27; i <= 37; ++i) {
    const std::string name = "Edit" + std::to_string(i);
    EXPECT_EQ(t.text(name.c_str()), QString("LAYER_%1").arg(i));
  }
  EXPECT_EQ(t.w.pos(), QPoint(40, 30));
  EXPECT_EQ(t.w.size(), size);
}

// Left=20000 and Top=-15000 put the window off any screen, so start centres it: x = (screen width
// - window width) / 2, and the same for y.
TEST(ToolWindow, AStoredPositionOffTheScreenIsCentredAgain) {
  const auto dir = test::TempFolder("offscreen");
  {
    std::ofstream ini(dir / "Shado.ini");
    ini << "[Form]\nLeft=20000\nTop=-15000\n";
  }
  Window t(dir);
  const QSize screen = t.w.screen()->geometry().size();
  EXPECT_EQ(t.w.pos().x(), (screen.width() - t.w.width()) / 2);
  EXPECT_EQ(t.w.pos().y(), (screen.height() - t.w.height()) / 2);
}

// Tokyo, listed as 35°40′,139°41′, fills degrees 35, minutes 40, seconds "00" and the longitude
// field as "139:41:00".
TEST(ToolWindow, ChoosingACityFillsTheLatitude) {
  const auto dir = test::TempFolder("cities");
  {
    Window t(dir);
    auto* box = t.get<QComboBox>("ComboBox1");
    const int tokyo = box->findText(QString::fromUtf8("東京  ,35°40′,139°41′"));
    ASSERT_GE(tokyo, 0);
    box->setCurrentIndex(tokyo);
    // setCurrentIndex alone does not emit activated, which Qt raises only for a user's choice, so
    // the signal is emitted by hand.
    emit box->activated(tokyo);
    EXPECT_EQ(t.text("Edit3"), "35");
    EXPECT_EQ(t.text("Edit5"), "40");
    EXPECT_EQ(t.text("Edit23"), "00");
    EXPECT_EQ(t.text("Edit62"), "139:41:00");
  }
  {
    // A shado_ido.txt in the folder replaces the built-in list: two lines give two items, and
    // seconds written in the file (12″) reach Edit23.
    std::ofstream f(dir / "shado_ido.txt");
    f << "現場,35°40′12″\n別の現場,34°41′\n";
  }
  Window t(dir);
  auto* box = t.get<QComboBox>("ComboBox1");
  ASSERT_EQ(box->count(), 2);
  emit box->activated(0);
  EXPECT_EQ(t.text("Edit3"), "35");
  EXPECT_EQ(t.text("Edit5"), "40");
  EXPECT_EQ(t.text("Edit23"), "12");
}

TEST(ToolWindow, KeyFiltersDropWhatTheEditsDoNotTake) {
  Window t(test::TempFolder("keys"));
  struct Case {
    const char* edit;
    const char* typed;
    const char* shown;
  } cases[] = {
      {"Edit3", "3a5.-", "35"},        // whole degrees
      {"Edit12", "-1x2.5", "-12.5"},   // true north: signed decimal
      {"Edit2", "8.5h", "8.5"},        // time
      {"Edit6", "-2.5", "2.5"},        // specific-point height: no sign
      {"Edit15", "2.5", "25"},         // sky-map radius: whole number
      {"Edit17", "-1.5e", "-1.5"},     // sky plane height: signed decimal
      {"Edit27", "Ab_1-x", "Ab_1-x"},  // layer names take anything
  };
  // Each case types through the filter and checks both the visible text and the form's own TEdit,
  // so dropped characters reach neither.
  for (const auto& c : cases) {
    t.type(c.edit, QString::fromUtf8(c.typed));
    EXPECT_EQ(t.text(c.edit).toStdString(), c.shown) << c.edit;
    EXPECT_EQ(t.w.form().Find<form::TEdit>(c.edit)->Text, c.shown) << c.edit;
  }
  // Ctrl+A selects all of a number field; true north shows all of a picked angle.
  auto* north = t.get<QLineEdit>("Edit12");
  QTest::keyClick(north, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(north->selectedText(), north->text());
  EXPECT_EQ(north->text(), "-12.5");
  // A long picked angle must fit with 4 pixels to spare inside the edit's contents.
  north->setText("-123.4567");
  EXPECT_LE(north->fontMetrics().horizontalAdvance(north->text()), north->contentsRect().width() - 4);
  // Enter in a latitude edit moves on to the next one.
  t.w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&t.w));
  t.get("Edit3")->setFocus();
  QTest::keyClick(t.get("Edit3"), Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), t.get("Edit5"));
}

// The stubs stand in for a taken building and count each redraw, so the arrows move the angles
// without real geometry.
TEST(ToolWindow, TurnArrowWrapsAt360) {
  Window t(test::TempFolder("turn"));
  int redraws = 0;
  t.w.form().Commands.HasBuilding = [] { return true; };
  t.w.form().Commands.DrawWaku3D = [&](bool) { ++redraws; };
  ASSERT_EQ(t.w.form().GB_Draw3dHdeg, 315);
  // From 315 in steps of 5, the ninth press reaches 360 and the tenth wraps to 0; each press
  // redraws once, 10 in all.
  for (int i = 1; i <= 10; ++i) {
    t.arrow("UpDown3", true)->click();
    if (i == 9) {
      EXPECT_EQ(t.w.form().GB_Draw3dHdeg, 360);
    }
  }
  EXPECT_EQ(t.w.form().GB_Draw3dHdeg, 0);
  EXPECT_EQ(redraws, 10);
  // Lowering from 0 wraps to 360, not to 355, so both ends of 0..360 can be reached.
  t.arrow("UpDown3", false)->click();
  EXPECT_EQ(t.w.form().GB_Draw3dHdeg, 360);
  t.arrow("UpDown4", true)->click();
  // The vertical angle moves by the same step of 5: from 60 to 65.
  EXPECT_EQ(t.w.form().GB_Draw3dVdeg, 65);
}

TEST(ToolWindow, EveryCommandIsGuardedAndTheWindowComesBack) {
  Window t(test::TempFolder("guarded"));
  auto* button = t.get<QAbstractButton>("Button19");
  ASSERT_TRUE(t.w.isVisible());
  struct Case {
    const char* what;
    std::function<void()> handler;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"a failing command shows its error", [] { throw std::runtime_error("壊れました"); }, {"壊れました"}},
      {"a command hid the window", [&t] { t.w.hide(); }, {}},
      {"a command minimized the window and failed", [&t] {
         t.w.MinimizeMainWindow();
         throw std::runtime_error("x");
       }, {"x"}},
  };
  // Each case installs its handler on Button19 and enables it first, since the button may start
  // disabled; afterwards the messages must match and the window must be visible with the main
  // window not minimized, whatever the handler did.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.messages.clear();
    t.w.setHandler("Button19", c.handler);
    button->setEnabled(true);
    button->click();
    EXPECT_EQ(t.messages, c.messages);
    EXPECT_TRUE(t.w.isVisible());
    EXPECT_FALSE(t.w.MainWindowMinimized());
  }
  // The form's own reactions run guarded too: a season change with a handler that throws.
  t.messages.clear();
  // Handlers on radio groups run through the same guard: the thrown text becomes the one message.
  t.w.setHandler("RadioGroup1", [] { throw std::runtime_error("季節"); });
  t.radio("RadioGroup1", 2)->click();
  EXPECT_EQ(t.messages, std::vector<std::string>{"季節"});
}

TEST(ToolWindow, AboutPanelNamesThisProgramAndItsBuild) {
  Window t(test::TempFolder("about"));
  const QString about = t.get<QLabel>("LabelAbout1")->text();
  EXPECT_TRUE(about.contains(QStringLiteral("日影図")) && about.contains(QStringLiteral("DXF"))) << about.toStdString();
  // The about text must not contain " for ".
  EXPECT_FALSE(about.contains(QStringLiteral(" for "))) << about.toStdString();
  const std::string version = t.get<QLabel>("LabelAbout2")->text().toStdString();
  // rfind with position 0 only matches at the start, so this checks that the text begins with
  // "Version ".
  EXPECT_EQ(version.rfind("Version ", 0), 0u) << version;
  EXPECT_EQ(version, form::TForm1::VersionText());
  EXPECT_EQ(version.find("unknown"), std::string::npos) << version;
}

// Pictures of every tab for a person to look at (only when SHADO_SCREENSHOT_DIR names a folder).
TEST(ToolWindow, PicturesOfEveryTab) {
  // Skipped unless the variable is set; the pictures are saved, not compared.
  const char* dir = std::getenv("SHADO_SCREENSHOT_DIR");
  if (!dir) GTEST_SKIP() << "SHADO_SCREENSHOT_DIR not set";
  Window t(test::TempFolder("pictures"));
  auto* tabs = t.get<QTabWidget>("PageControl1");
  for (int i = 0; i < tabs->count(); ++i) {
    tabs->setCurrentIndex(i);
    const QString file = QString("%1/tool-tab-%2.png").arg(QString::fromLocal8Bit(dir)).arg(i);
    EXPECT_TRUE(t.w.grab().save(file)) << file.toStdString();
  }
}

// Qt's own texts (the buttons of the save question, the file dialog) in Japanese, whatever the system's language.
TEST(ToolWindow, QtsOwnTextsAreJapanese) {
  // Skipped when Qt's Japanese catalogue is absent, since UseJapanese could not load it.
  if (!std::filesystem::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString() + "/qtbase_ja.qm"))
    GTEST_SKIP() << "Qt's Japanese translations (qt6-translations-l10n) are not installed";
  ASSERT_TRUE(UseJapanese(*QCoreApplication::instance()));
  EXPECT_EQ(QLocale().language(), QLocale::Japanese);
  QMessageBox box;
  box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
  for (auto b : {QMessageBox::Save, QMessageBox::Discard, QMessageBox::Cancel}) {
    const QString text = box.button(b)->text();
    // The pattern matches a label made only of ASCII letters and spaces, with an optional leading
    // & mnemonic, so any untranslated English label fails.
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("^&?[A-Za-z ]+$")))) << text.toStdString();
  }
  // A translation equal to its English source means the catalogue was not loaded for QFileDialog.
  for (const char* english : {"Look in:", "File &name:", "&Open"})
    EXPECT_NE(QCoreApplication::translate("QFileDialog", english), QString::fromUtf8(english)) << english;
}
