// The 特定点 tab in the real tool window (offscreen): the grid with its headers, 再計算 pressed again
// while it reads 中止, choosing a row and renaming it, the context menu's copy on the clipboard.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "GuiTestApp.h"
#include "app/command/ShadoCommands.h"
#include "app/gui/ToolWindow.h"

using namespace shado;

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new gui::test::QtEnvironment);

TEST(PointsTab, RecalculateStopRenameAndCopy) {
  const auto dir = gui::test::TempFolder("points");
  gui::ToolWindow w(form::TFormPaths::InFolder(dir));
  w.setMessageHook([](const std::string& text, const std::string&) {
    ADD_FAILURE() << text;
    return form::TModalResult::Ok;
  });
  w.start();
  automation::RunningObjectTable objects;
  automation::WindowRegistry windows;
  cad::ManualClock clock;
  cad::CadPlatform platform{objects, windows, clock, {}, {}, {}};
  command::TShadoCommands commands(w.form(), platform);
  form::TForm1& f = w.form();
  // A 10 m box on 10 x 10 m.
  const TAcadPoint c[4] = {{0, 0, 0}, {10000, 0, 0}, {10000, 10000, 0}, {0, 10000, 0}};
  for (int i = 0; i < 4; ++i) {
    TAcadPoint top = c[i], a = c[i], b = c[(i + 1) % 4];
    top.z = a.z = b.z = 10000;
    commands.Building().AryLineEnt.push_back({0, c[i], top});
    commands.Building().AryLineEnt.push_back({0, a, b});
  }
  diagrams::TPointRows rows(2);
  rows[0][0] = "1", rows[0][1] = "5000", rows[0][2] = "15000", rows[0][3] = "A";
  rows[1][0] = "2", rows[1][1] = "5000", rows[1][2] = "-15000", rows[1][3] = "B";
  commands.Points().SetRows(f.StringGrid2, rows);
  f.SetItemIndex(f.RadioGroup3, 0);  // 10 s: 2880 samples

  auto* table = qobject_cast<QTableWidget*>(w.widget("StringGrid2"));
  auto* recalc = qobject_cast<QPushButton*>(w.widget("Button23"));
  ASSERT_TRUE(table && recalc);
  ASSERT_EQ(table->columnCount(), 11);
  EXPECT_EQ(table->horizontalHeaderItem(4)->text(), QString::fromUtf8(" 日影時間"));
  EXPECT_EQ(table->rowCount(), 2);

  // Pressed while it runs, the button reads 中止 and stops the computation.
  QString during;
  QTimer::singleShot(0, &w, [&] {
    during = recalc->text();
    QTest::mouseClick(recalc, Qt::LeftButton);
  });
  QTest::mouseClick(recalc, Qt::LeftButton);
  EXPECT_EQ(during, QString::fromUtf8("中止"));
  EXPECT_EQ(recalc->text(), QString::fromUtf8("再計算"));
  EXPECT_TRUE(table->item(0, 4)->text().isEmpty());  // stopped: no duration
  EXPECT_TRUE(w.widget("Button2")->isEnabled());

  // Run to the end.
  QTest::mouseClick(recalc, Qt::LeftButton);
  EXPECT_FALSE(table->item(0, 4)->text().isEmpty());
  // Every column shows all of its header and its texts.
  for (int col = 0; col < table->columnCount(); ++col) {
    int widest = table->horizontalHeader()->fontMetrics().horizontalAdvance(table->horizontalHeaderItem(col)->text());
    for (int r = 0; r < table->rowCount(); ++r)
      widest = std::max(widest, table->fontMetrics().horizontalAdvance(table->item(r, col)->text()));
    EXPECT_GE(table->columnWidth(col), widest) << col;
  }
  EXPECT_TRUE(w.widget("Button15")->isEnabled());

  // A row chosen shows its name in 番号修正; typing there renames it.
  const QRect r = table->visualRect(table->model()->index(1, 3));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, r.center());
  auto* rename = qobject_cast<QLineEdit*>(w.widget("Edit41"));
  ASSERT_TRUE(rename);
  EXPECT_EQ(rename->text(), "B");
  rename->selectAll();
  QTest::keyClicks(rename, "S1");
  EXPECT_EQ(table->item(1, 3)->text(), "S1");
  EXPECT_EQ(f.StringGrid2.Cell(3, 2), "S1");

  // A row dragged onto the first one moves there with its results; it stays the chosen row.
  const QString duration = table->item(1, 4)->text();
  QTest::mousePress(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(1, 2)).center());
  QTest::mouseMove(table->viewport(), table->visualRect(table->model()->index(0, 2)).center());
  QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(0, 2)).center());
  EXPECT_EQ(f.StringGrid2.Cell(3, 1), "S1");
  EXPECT_EQ(f.StringGrid2.Cell(3, 2), "A");
  EXPECT_EQ(table->item(0, 3)->text(), "S1");
  EXPECT_EQ(table->item(0, 4)->text(), duration);
  EXPECT_EQ(f.StringGrid2.Row, 1);
  EXPECT_EQ(rename->text(), "S1");

  // すべてをクリップボードにコピー while the tab shows.
  f.PageControl1.ActivePageIndex = 2;
  f.NotifyAll();
  ASSERT_TRUE(f.Run("N1"));
  EXPECT_TRUE(QApplication::clipboard()->text().contains(QString::fromUtf8("\t5000\t-15000\tS1\t")))
      << QApplication::clipboard()->text().toStdString();
  w.shutDown();
}

}  // namespace
