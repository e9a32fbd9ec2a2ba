// The application as a user meets it: the sample drawing open, the building taken with a window in the
// drawing view, the hourly diagram drawn and undone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressDialog>
#include <QTableWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <map>

#include "GuiTestApp.h"
#include "app/form/IniFile.h"
#include "app/gui/ShadoApp.h"
#include "app/gui/SheetDialog.h"
#include "app/command/LineToolCommand.h"

using namespace shado;
using namespace shado::gui;

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new test::QtEnvironment);

// Runs `actions` once the drawing view asks (polled, since the command first talks to the host).
void WhenAsking(host::DrawingView* view, std::function<void()> actions) {
  auto* timer = new QTimer(view);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, view, [timer, view, actions] {
    if (!view->isAsking()) return;
    timer->stop();
    timer->deleteLater();
    actions();
  });
  timer->start();
}

struct Scenario {
  explicit Scenario(const std::string& name) : dir(test::TempFolder(name)), app(form::TFormPaths::InFolder(dir)) {
    app.toolWindow().setMessageHook([this](const std::string& text, const std::string&) {
      messages.push_back(text);
      return answer;
    });
    app.mainWindow().messageHook = [this](const QString& text) { messages.push_back(text.toStdString()); };
    app.mainWindow().askHook = [this](const QString& q) {
      questions.push_back(q.toStdString());
      return QMessageBox::Discard;
    };
  }
  QPoint At(double x, double y) { return app.mainWindow().view()->toDevice(x, y).toPoint(); }
  QAbstractButton* Button(const char* name) { return qobject_cast<QAbstractButton*>(app.toolWindow().widget(name)); }
  // 取得 with a window from (x1, y1) to (x2, y2), ended by a right click.
  void Acquire(double x1, double y1, double x2, double y2) {
    auto* view = app.mainWindow().view();
    WhenAsking(view, [this, view, x1, y1, x2, y2] {
      EXPECT_TRUE(app.toolWindow().isHidden());  // out of the way while the user selects
      QTest::mousePress(view, Qt::LeftButton, {}, At(x1, y1));
      QTest::mouseMove(view, At(x2, y2));
      QTest::mouseRelease(view, Qt::LeftButton, {}, At(x2, y2));
      QTest::mouseClick(view, Qt::RightButton, {}, At(x2, y2));
    });
    Button("Button2")->click();
  }
  std::vector<const host::LwPolyline*> Outlines() {
    std::vector<const host::LwPolyline*> out;
    for (const auto& e : app.host().document().modelSpace().entities())
      if (auto* p = e.as<host::LwPolyline>(); p && p->layer == "SHADO_JIKOKU") out.push_back(p);
    return out;
  }
  QAction* MenuAction(const QString& text) {
    for (QAction* a : app.mainWindow().menuBar()->findChildren<QAction*>())
      if (a->text() == text) return a;
    return nullptr;
  }

  std::filesystem::path dir;
  ShadoApp app;
  std::vector<std::string> messages;
  std::vector<std::string> questions;
  form::TModalResult answer = form::TModalResult::Ok;  // to the tool window's questions
};

int Count(const preview::TPreviewPicture& p, int kind) {
  return static_cast<int>(std::count_if(p.pixels.begin(), p.pixels.end(), [&](auto& l) { return l.kind == kind; }));
}

}  // namespace

TEST(ShadoApp, HourlyDiagramFromTheSampleDrawingAndUndo) {
  Scenario s("hourly");
  ASSERT_TRUE(s.app.start(QString::fromUtf8(SHADO_EXAMPLES_DIR "/apartment.dxf")));
  ASSERT_FALSE(s.Button("Button3")->isEnabled());

  // The building only: the site outline and the north line lie outside the window.
  s.Acquire(-1000, -1000, 31000, 31000);
  EXPECT_FALSE(s.app.toolWindow().isHidden());
  ASSERT_FALSE(s.app.commands().AryLineEnt().empty());
  EXPECT_TRUE(s.Button("Button3")->isEnabled());
  EXPECT_TRUE(s.Button("Button17")->isEnabled());
  EXPECT_TRUE(s.messages.empty()) << s.messages.front();

  // The preview is fitted: the larger extent covers 1/1.2 of the 148 pixels.
  const auto& pic = s.app.toolWindow().previewPicture();
  ASSERT_FALSE(pic.pixels.empty());
  const double extent = std::max(pic.maxX - pic.minX, pic.maxY - pic.minY);
  EXPECT_NEAR(extent / s.app.form().GB_cvsc, 148 / 1.2, 1e-6);
  EXPECT_GT(Count(pic, preview::kFootprint), 0);
  EXPECT_GT(Count(pic, preview::kVertical), 0);
  EXPECT_EQ(s.app.form().GB_Draw3dHdeg, 315);
  EXPECT_EQ(s.app.form().GB_Draw3dVdeg, 60);

  // 直下 off: only the building's own edges remain.
  s.Button("CheckBox1")->click();
  const auto& flat = s.app.toolWindow().previewPicture();
  EXPECT_EQ(Count(flat, preview::kFootprint), 0);
  EXPECT_EQ(Count(flat, preview::kVertical), 0);
  EXPECT_EQ(Count(flat, preview::kEdge), static_cast<int>(s.app.commands().AryLineEnt().size()));

  // ｱﾆﾒ shows each outline in the drawing window, leaves nothing and the tool window over it.
  s.Button("Button17")->click();
  EXPECT_TRUE(s.messages.empty()) << s.messages.front();
  EXPECT_TRUE(s.Outlines().empty());
  EXPECT_TRUE(s.app.toolWindow().isVisible());

  // 時刻: one closed outline per hour 8..16 on the hourly layer, with its label.
  s.Button("Button3")->click();
  EXPECT_TRUE(s.messages.empty()) << s.messages.front();
  const auto outlines = s.Outlines();
  EXPECT_EQ(outlines.size(), 9u);
  for (const auto* p : outlines) EXPECT_TRUE(p->closed());
  EXPECT_TRUE(s.Button("Button3")->isEnabled());
  EXPECT_FALSE(s.Button("Button10")->isEnabled());
  EXPECT_TRUE(s.app.toolWindow().isVisible());

  if (const char* dir = std::getenv("SHADO_SCREENSHOT_DIR")) {
    s.app.mainWindow().view()->zoomExtents();
    s.app.mainWindow().grab().save(QString::fromLocal8Bit(dir) + "/scenario-drawing.png");
    s.app.toolWindow().grab().save(QString::fromLocal8Bit(dir) + "/scenario-tool.png");
  }

  // Edit > Undo removes the whole diagram in one step.
  QAction* undo = s.MenuAction(QStringLiteral("元に戻す(&U)"));
  ASSERT_NE(undo, nullptr);
  undo->trigger();
  EXPECT_TRUE(s.Outlines().empty());
  QAction* redo = s.MenuAction(QStringLiteral("やり直し(&R)"));
  ASSERT_NE(redo, nullptr);
  redo->trigger();
  EXPECT_EQ(s.Outlines().size(), 9u);

  // The preview placed in the drawing: a numbered block of lines, placed by the user and exploded.
  const auto countColor = [&s](int aci) {
    int n = 0;
    for (const auto& e : s.app.host().document().modelSpace().entities())
      if (e.as<host::Line>() && e.color == aci) ++n;
    return n;
  };
  const int redBefore = countColor(1);
  WhenAsking(s.app.mainWindow().view(), [&s] {
    QTest::mouseClick(s.app.mainWindow().view(), Qt::LeftButton, {}, s.At(-20000, -20000));
  });
  s.Button("SpeedButton2")->click();
  EXPECT_TRUE(s.messages.empty()) << s.messages.front();
  EXPECT_EQ(countColor(1) - redBefore, static_cast<int>(s.app.commands().AryLineEnt().size()));
  for (const auto* b : s.app.host().document().blocks()) EXPECT_NE(b->name().rfind("SHADO_", 0), 0u) << b->name();
  EXPECT_FALSE(s.app.toolWindow().isHidden());

  // Closing asks about the changed drawing and writes the settings.
  s.app.mainWindow().close();
  EXPECT_EQ(s.questions.size(), 1u);
  EXPECT_TRUE(form::TIniFile::Load(s.dir / "Shado.ini").Read("Layer", "Jikoku").has_value());
}

TEST(ShadoApp, EscapeOrClosingTheWindowCancelsTheSelection) {
  Scenario s("cancel");
  ASSERT_TRUE(s.app.start(QString::fromUtf8(SHADO_EXAMPLES_DIR "/apartment.dxf")));
  auto* view = s.app.mainWindow().view();

  WhenAsking(view, [view] { QTest::keyClick(view, Qt::Key_Escape); });
  s.Button("Button2")->click();
  EXPECT_TRUE(s.app.commands().AryLineEnt().empty());
  EXPECT_FALSE(s.Button("Button3")->isEnabled());
  EXPECT_FALSE(s.app.toolWindow().isHidden());
  EXPECT_TRUE(s.messages.empty());
  EXPECT_NE(s.app.host().HistoryText().find("何も選択されませんでした"), std::string::npos);

  // Closing the drawing window while the selection waits: the prompt ends, then the window closes.
  bool closed = false;
  QObject::connect(&s.app.mainWindow(), &MainWindow::closing, [&] { closed = true; });
  WhenAsking(view, [&s] { s.app.mainWindow().close(); });
  s.Button("Button2")->click();
  EXPECT_FALSE(view->isAsking());
  QTest::qWait(20);
  EXPECT_TRUE(closed);
}

TEST(ShadoApp, CommandLineRunsHostCommands) {
  Scenario s("cmdline");
  ASSERT_TRUE(s.app.start(QString::fromUtf8(SHADO_EXAMPLES_DIR "/apartment.dxf")));
  auto* input = s.app.mainWindow().commandLine()->input();
  auto* view = s.app.mainWindow().view();
  const std::size_t before = s.app.host().document().modelSpace().entities().size();
  // LINE from a typed point to a clicked one, ended by Enter.
  WhenAsking(view, [input, view, &s] {
    // Typed over the drawing, the text goes to the command line.
    QTest::keyClicks(view, "0,0");
    EXPECT_EQ(input->text(), "0,0");
    QTest::keyClick(input, Qt::Key_Return);
    WhenAsking(view, [input, view, &s] {
      QTest::mouseClick(view, Qt::LeftButton, {}, s.At(30000, 0) + QPoint(2, 2));  // snaps to the corner
      WhenAsking(view, [input] { QTest::keyClick(input, Qt::Key_Return); });
    });
  });
  QTest::keyClicks(input, "LINE");
  QTest::keyClick(input, Qt::Key_Space);
  ASSERT_EQ(s.app.host().document().modelSpace().entities().size(), before + 1);
  const auto& last = s.app.host().document().modelSpace().entities()[before];
  const auto* line = last.as<host::Line>();
  ASSERT_NE(line, nullptr);
  EXPECT_DOUBLE_EQ(line->start.x, 0);
  EXPECT_DOUBLE_EQ(line->end.x, 30000);
  EXPECT_DOUBLE_EQ(line->end.y, 0);
  EXPECT_NE(s.app.mainWindow().commandLine()->history()->toPlainText().indexOf("LINE"), -1);

  // A system variable typed at the command line, then read by the drawing-scale button.
  QTest::keyClicks(input, "DIMSCALE");
  QTest::keyClick(input, Qt::Key_Return);
  QTest::keyClicks(input, "50");
  QTest::keyClick(input, Qt::Key_Return);
  s.app.form().SetEnabled(s.app.form().SpeedButton8, true);
  s.Button("SpeedButton8")->click();
  EXPECT_EQ(s.app.form().Edit19.Text, "50.00");
  EXPECT_EQ(qobject_cast<QLineEdit*>(s.app.toolWindow().widget("Edit19"))->text(), "50.00");
}

TEST(ShadoApp, FileMenuOpensSavesAndExports) {
  Scenario s("files");
  ASSERT_TRUE(s.app.start());
  auto& w = s.app.mainWindow();
  // A file that cannot be read is reported and the open drawing stays.
  EXPECT_FALSE(w.openFile(QString::fromStdString((s.dir / "missing.dxf").string())));
  ASSERT_EQ(s.messages.size(), 1u);
  EXPECT_NE(s.messages[0].find("図面を開けません"), std::string::npos);
  EXPECT_TRUE(w.currentFile().isEmpty());

  // Not while a command waits for input.
  WhenAsking(w.view(), [&] {
    EXPECT_FALSE(w.openFile(QString::fromUtf8(SHADO_EXAMPLES_DIR "/two-buildings.dxf")));
    w.view()->cancelInput();
  });
  EXPECT_THROW(automation::ConnectCad(s.app.platform().objects)->ActiveDocument()->Utility()->GetPoint("点: "), automation::GcadError);
  EXPECT_EQ(s.messages.size(), 2u);
  EXPECT_TRUE(w.currentFile().isEmpty());

  ASSERT_TRUE(w.openFile(QString::fromUtf8(SHADO_EXAMPLES_DIR "/apartment.dxf")));
  EXPECT_TRUE(w.windowTitle().contains("apartment.dxf"));
  const QString copy = QString::fromStdString((s.dir / "copy.dxf").string());
  ASSERT_TRUE(w.saveAs(copy));
  EXPECT_EQ(w.currentFile(), copy);
  EXPECT_GT(std::filesystem::file_size(s.dir / "copy.dxf"), 1000u);
  for (const char* ext : {"png", "svg", "pdf"}) {
    const auto file = s.dir / (std::string("picture.") + ext);
    EXPECT_TRUE(w.exportPicture(QString::fromStdString(file.string()))) << ext;
    EXPECT_GT(std::filesystem::file_size(file), 100u) << ext;
  }
  EXPECT_FALSE(w.exportPicture(QString::fromStdString((s.dir / "picture.bmp").string())));
  // The recent list keeps the latest first, also for the next start.
  EXPECT_EQ(w.recentFiles().value(0), copy);
  EXPECT_NE(std::filesystem::file_size(s.dir / "recent.txt"), 0u);
}

TEST(ShadoApp, SkyFactorOfTheGridRowsAndTheirCopy) {
  Scenario s("sky");
  ASSERT_TRUE(s.app.start(QString::fromUtf8(SHADO_EXAMPLES_DIR "/apartment.dxf")));
  s.Acquire(-1000, -1000, 31000, 31000);
  ASSERT_FALSE(s.app.commands().AryLineEnt().empty());
  // Two measurement points south of the block, as the point commands leave them.
  form::TForm1& f = s.app.form();
  f.StringGrid1.SetRowCount(3);
  const char* rows[2][5] = {{"1", "10000", "-8000", "A", "0"}, {"2", "25000", "-20000", "B", "0"}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 5; ++c) f.StringGrid1.SetCell(c, r + 1, rows[r][c]);
  f.Ui().ControlChanged(f.StringGrid1);

  s.Button("Button9")->click();
  EXPECT_TRUE(s.messages.empty()) << s.messages.front();
  auto* table = qobject_cast<QTableWidget*>(s.app.toolWindow().widget("StringGrid1"));
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->columnCount(), 8);
  EXPECT_EQ(table->horizontalHeaderItem(7)->text(), QStringLiteral(" AREA"));
  for (int r = 0; r < 2; ++r) {
    // the drawing host measured the AREA polygon and removed it again
    const double planned = table->item(r, 5)->text().toDouble(), area = table->item(r, 7)->text().toDouble();
    EXPECT_GT(planned, 50) << r;
    EXPECT_NEAR(planned, area, 0.5) << r;
  }
  EXPECT_TRUE(s.Button("Button9")->isEnabled());
  EXPECT_TRUE(s.Button("Button3")->isEnabled());

  // すべてをクリップボードにコピー through the window's clipboard.
  f.Run("N1");
  const QString text = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(text.startsWith(QStringLiteral("番号\t X座標"))) << text.toStdString();
  EXPECT_TRUE(text.contains(table->item(1, 7)->text())) << text.toStdString();
}

TEST(ShadoApp, BoundaryLinesOfThePickedSiteOnTheirLayer) {
  Scenario s("boundary");
  ASSERT_TRUE(s.app.start(QString::fromUtf8(SHADO_EXAMPLES_DIR "/apartment.dxf")));
  // The boundary lines need no building.
  ASSERT_TRUE(s.Button("Button20")->isEnabled());

  // The site outline (a closed polyline from (-6000, -8000) to (40000, 38000)) picked on its left side.
  auto* view = s.app.mainWindow().view();
  WhenAsking(view, [&s, view] {
    EXPECT_TRUE(s.app.toolWindow().isHidden());
    QTest::mouseClick(view, Qt::LeftButton, {}, s.At(-6000, 15000));
    QTest::mouseClick(view, Qt::RightButton, {}, s.At(-6000, 15000));
  });
  s.Button("Button20")->click();
  EXPECT_FALSE(s.app.toolWindow().isHidden());
  EXPECT_TRUE(s.messages.empty()) << s.messages.front();
  std::vector<const host::LwPolyline*> lines;
  for (const auto& e : s.app.host().document().modelSpace().entities())
    if (auto* p = e.as<host::LwPolyline>(); p && p->layer == "SHADO_KYOUKAI") lines.push_back(p);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]->vertices.size(), 8u);
  EXPECT_DOUBLE_EQ(lines[1]->vertices[1].x, 50000);  // 10 m right of the site's right side
}

TEST(ShadoApp, WallShadowsOfThePickedFacadeLineOnTheWallLine) {
  Scenario s("wall");
  ASSERT_TRUE(s.app.start(QString::fromUtf8(SHADO_EXAMPLES_DIR "/apartment.dxf")));
  ASSERT_FALSE(s.Button("Button5")->isEnabled());
  s.Acquire(-1000, -1000, 31000, 31000);
  ASSERT_TRUE(s.Button("Button5")->isEnabled());

  // A facade 15 m north of the wing, with the coarsest evaluation step of the group (60 s).
  auto& doc = s.app.host().document();
  doc.add(doc.modelSpace(), host::Line({0, 45000, 0}, {35000, 45000, 0}));
  auto* view = s.app.mainWindow().view();
  view->zoomExtents();
  const auto step = s.app.toolWindow().widget("RadioGroup6")->findChildren<QAbstractButton*>();
  ASSERT_EQ(step.size(), 3);
  step[2]->click();
  ASSERT_TRUE(qobject_cast<QAbstractButton*>(s.app.toolWindow().widget("CheckBox4"))->isChecked());  // 壁線上に描く

  WhenAsking(view, [&s, view] {
    EXPECT_TRUE(s.app.toolWindow().isHidden());
    QTest::mouseClick(view, Qt::LeftButton, {}, s.At(17500, 45000));
  });
  s.Button("Button5")->click();
  EXPECT_FALSE(s.app.toolWindow().isHidden());
  EXPECT_TRUE(s.messages.empty()) << s.messages.front();

  // The frame, the hourly wall shadows and the equal-time lines of the wall, placed standing on the
  // wall line: within its length, one side of them on the line.
  std::map<std::string, int> layers;
  double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
  for (const auto& e : doc.modelSpace().entities()) {
    if (e.layer.rfind("SHADO_H", 0) != 0 || e.layer == "SHADO_HANREI") continue;  // the legend stands beside
    ++layers[e.layer];
    if (auto* p = e.as<host::LwPolyline>())
      for (const auto& v : p->vertices) {
        xmin = std::min(xmin, v.x), xmax = std::max(xmax, v.x);
        ymin = std::min(ymin, v.y), ymax = std::max(ymax, v.y);
      }
  }
  EXPECT_GT(layers["SHADO_HWAKU"], 20);
  EXPECT_GT(layers["SHADO_HEKIMEN"], 10);
  EXPECT_GE(xmin, -1);
  EXPECT_LE(xmax, 35001);
  EXPECT_TRUE(std::abs(ymin - 45000) < 1 || std::abs(ymax - 45000) < 1) << ymin << " " << ymax;
  EXPECT_TRUE(s.Button("Button5")->isEnabled());
  EXPECT_FALSE(s.Button("Button7")->isEnabled());
  EXPECT_TRUE(qobject_cast<QLabel*>(s.app.toolWindow().widget("Label24"))->text().startsWith(QString::fromUtf8("ﾒｯｼｭｻｲｽﾞ")));
}

// A building belongs to the drawing it was taken from: changed there, the next command says so and
// offers 取得; another drawing opened, it is gone with the preview and the commands that need it.
TEST(ShadoApp, ABuildingBelongsToTheDrawingItWasTakenFrom) {
  Scenario s("stale");
  ASSERT_TRUE(s.app.start(QString::fromUtf8(SHADO_EXAMPLES_DIR "/apartment.dxf")));
  s.Acquire(-1000, -1000, 31000, 31000);
  auto& building = s.app.commands().Building();
  ASSERT_FALSE(building.SourceIds.empty());
  EXPECT_FALSE(building.Stale);

  // One of its entities erased in the drawing: 時刻 draws nothing and says why.
  auto& doc = s.app.host().document();
  for (const auto& e : doc.modelSpace().entities())
    if (static_cast<std::int64_t>(e.objectId()) == building.SourceIds.front()) {
      doc.deleteEntity(e);
      break;
    }
  EXPECT_TRUE(building.Stale);
  s.Button("Button3")->click();
  ASSERT_EQ(s.messages.size(), 1u);
  EXPECT_EQ(s.messages[0], command::kStaleBuilding);
  EXPECT_TRUE(s.Outlines().empty());

  // Taking it again when offered: the diagram of the building as it is now.
  s.answer = form::TModalResult::Yes;
  auto* view = s.app.mainWindow().view();
  WhenAsking(view, [&s, view] {
    QTest::mousePress(view, Qt::LeftButton, {}, s.At(-1000, -1000));
    QTest::mouseMove(view, s.At(31000, 31000));
    QTest::mouseRelease(view, Qt::LeftButton, {}, s.At(31000, 31000));
    QTest::mouseClick(view, Qt::RightButton, {}, s.At(31000, 31000));
  });
  s.Button("Button3")->click();
  EXPECT_FALSE(building.Stale);
  EXPECT_EQ(s.messages.size(), 2u);
  EXPECT_EQ(s.Outlines().size(), 9u);
  ASSERT_FALSE(s.app.toolWindow().previewPicture().wires.empty());

  // Another drawing: no building, an empty preview, the buttons as before the first 取得.
  ASSERT_TRUE(s.app.mainWindow().openFile(QString::fromUtf8(SHADO_EXAMPLES_DIR "/two-buildings.dxf")));
  EXPECT_TRUE(s.app.commands().AryLineEnt().empty());
  EXPECT_TRUE(s.app.toolWindow().previewPicture().wires.empty());
  for (const char* b : {"Button3", "Button17", "Button6", "Button5", "Button9"})
    EXPECT_FALSE(s.Button(b)->isEnabled()) << b;
  EXPECT_TRUE(s.Button("Button2")->isEnabled());
  EXPECT_TRUE(s.Button("Button20")->isEnabled());
  // So does a new drawing after one was taken.
  s.Acquire(-100000, -100000, 100000, 100000);
  ASSERT_FALSE(s.app.commands().AryLineEnt().empty());
  ASSERT_TRUE(s.app.mainWindow().newDrawing());
  EXPECT_TRUE(s.app.commands().AryLineEnt().empty());
  EXPECT_FALSE(s.Button("Button3")->isEnabled());
}

// Undo as the user counts it: an animation leaves no step, and undoing back to the state the drawing
// was opened in leaves it unmodified, so closing asks nothing.
TEST(ShadoApp, UndoHasNoEmptyStepsAndEndsAtTheSavedState) {
  Scenario s("undo");
  ASSERT_TRUE(s.app.start(QString::fromUtf8(SHADO_EXAMPLES_DIR "/apartment.dxf")));
  auto& doc = s.app.host().document();
  s.Acquire(-1000, -1000, 31000, 31000);
  EXPECT_FALSE(doc.isModified());
  s.Button("Button17")->click();  // ｱﾆﾒ: nothing stays, nothing to undo, nothing changed
  EXPECT_FALSE(doc.canUndo());
  EXPECT_FALSE(doc.isModified());
  s.Button("Button3")->click();
  ASSERT_EQ(s.Outlines().size(), 9u);
  EXPECT_TRUE(doc.isModified());
  EXPECT_TRUE(s.app.mainWindow().windowTitle().endsWith(" *"));
  s.Button("Button17")->click();

  QAction* undo = s.MenuAction(QStringLiteral("元に戻す(&U)"));
  ASSERT_NE(undo, nullptr);
  undo->trigger();  // the first undo takes the diagram away
  EXPECT_TRUE(s.Outlines().empty());
  EXPECT_FALSE(doc.canUndo());
  EXPECT_FALSE(doc.isModified());
  EXPECT_FALSE(s.app.mainWindow().windowTitle().endsWith(" *"));
  s.MenuAction(QStringLiteral("やり直し(&R)"))->trigger();
  EXPECT_TRUE(doc.isModified());
  undo->trigger();
  s.app.mainWindow().close();
  EXPECT_TRUE(s.questions.empty());
}

// The line tool's own commands run quietly: the user reads its prompt, not the commands it types.
TEST(ShadoApp, TheLineToolPicksInItsOwnWords) {
  Scenario s("quiet");
  ASSERT_TRUE(s.app.start(QString::fromUtf8(SHADO_EXAMPLES_DIR "/apartment.dxf")));
  auto* view = s.app.mainWindow().view();
  QString prompt;
  WhenAsking(view, [&] {
    prompt = s.app.mainWindow().commandLine()->prompt()->text();
    QTest::mouseClick(view, Qt::LeftButton, {}, s.At(-6000, 15000));  // the site outline
  });
  s.Button("Button19")->click();
  EXPECT_EQ(prompt.toStdString(), command::kLineToolPrompt);
  EXPECT_GT(s.app.commands().LineTool().LastDrawn(), 0);
  EXPECT_TRUE(s.messages.empty()) << s.messages.front();
  QTest::qWait(10);
  const QString history = s.app.mainWindow().commandLine()->history()->toPlainText();
  for (const char* word : {"LASTPOINT", "SELECT", "UNDO", "DXFOUT", "FILEDIA", "CECOLOR", "OSMODE", "LINE", "キャンセル"})
    EXPECT_FALSE(history.contains(QString::fromUtf8(word))) << word << "\n" << history.toStdString();
}

// Picked specific points are marked until the next regeneration (BLIPMODE), and the layers the
// drawings make take their own colours.
TEST(ShadoApp, PickedPointsLeaveBlipsAndNewLayersTheirColours) {
  Scenario s("blips");
  ASSERT_TRUE(s.app.start(QString::fromUtf8(SHADO_EXAMPLES_DIR "/apartment.dxf")));
  s.Acquire(-1000, -1000, 31000, 31000);
  auto* view = s.app.mainWindow().view();
  WhenAsking(view, [&s, view] {
    QTest::mouseClick(view, Qt::LeftButton, {}, s.At(10000, -8000));
    WhenAsking(view, [view] { QTest::keyClick(view, Qt::Key_Escape); });
  });
  s.Button("Button21")->click();
  ASSERT_EQ(view->blips().size(), 1u);
  EXPECT_NEAR(view->blips()[0].x, 10000, 200);
  s.app.host().TypeCommand("REGEN\r");
  s.app.host().ProcessEvents();
  EXPECT_TRUE(view->blips().empty());

  s.Button("Button3")->click();
  const host::Layer* hourly = s.app.host().document().findLayer("SHADO_JIKOKU");
  ASSERT_NE(hourly, nullptr);
  EXPECT_EQ(hourly->color, 4);
}

// ファイル > 申請図PDF出力...: the dialog's choices, the site picked in the drawing window and the PDF of
// the building taken; nothing is drawn into the drawing.
TEST(ShadoApp, ApplicationSheetOfTheBuildingAndThePickedSite) {
  Scenario s("sheet");
  ASSERT_TRUE(s.app.start(QString::fromUtf8(SHADO_EXAMPLES_DIR "/apartment.dxf")));
  ASSERT_NE(s.MenuAction(QStringLiteral("申請図PDF出力(&P)...")), nullptr);
  SheetDialog dialog;
  dialog.titleEdit()->setText(QStringLiteral("試験"));
  dialog.paperBox()->setCurrentText(QStringLiteral("A2"));
  dialog.scaleBox()->setCurrentIndex(dialog.scaleBox()->findData(500));
  const sheet::TSheetOptions options = dialog.options();
  EXPECT_EQ(options.title, "試験");
  EXPECT_EQ(options.paper, sheet::TPaper::A2);
  EXPECT_EQ(options.scale, 500);

  s.Acquire(-1000, -1000, 31000, 31000);
  const std::size_t entities = s.app.host().document().modelSpace().entities().size();
  auto* view = s.app.mainWindow().view();
  WhenAsking(view, [&s, view] {
    // No progress dialog waits while the site is picked: once its delay ran out it stood modal
    // over the drawing window and took the picks away.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(s.app.mainWindow().findChildren<QProgressDialog*>().isEmpty());
    QTest::mouseClick(view, Qt::LeftButton, {}, s.At(-6000, 15000));
    QTest::mouseClick(view, Qt::RightButton, {}, s.At(-6000, 15000));
  });
  const QString path = QString::fromStdString((s.dir / "sheet.pdf").string());
  ASSERT_TRUE(ExportSheet(s.app, &s.app.mainWindow(), path, &options)) << (s.messages.empty() ? "" : s.messages.front());
  QFile pdf(path);
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.read(5) == "%PDF-");
  EXPECT_EQ(s.app.host().document().modelSpace().entities().size(), entities);
}
