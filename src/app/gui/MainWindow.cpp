/*
 * Builds the Qt drawing window of the host: the drawing view above a command-line pane, a
 * properties dock, status-bar labels, and file, edit and view menus. Recent files and window
 * placement are kept as text files under configDir_. CommandLinePane shows the host's prompt and
 * history. It sends a finished line to the view when the view is asking for input, and otherwise
 * types it into the host interpreter and runs ProcessEvents. MainWindow makes the view the host's
 * input source and hooks a view listener plus the onWake and onActivate callbacks; the destructor
 * undoes all of these. Open, new, revert and close pass through maybeSave. When messageHook and
 * askHook are set, they replace the message boxes.
 */
#include "app/gui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <fstream>

#include "base/Version.h"
#include "host/render/Export.h"

#include "app/gui/PropertiesPanel.h"
#include "host/automation/Script.h"
#include "host/core/Snap.h"

namespace shado::gui {

namespace {

// The cap on the recent list: loadRecent stops reading at this count and addRecent trims the list
// back to it.
constexpr int kRecentMax = 8;
const char* const kTitle = "Shado 2023";
// The caption names the version as the tool window and its about panel do.
QString Caption() { return QString::fromStdString(std::string("Shado ") + base::ProgramVersion()); }

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Command line

CommandLinePane::CommandLinePane(host::Host& host, host::DrawingView& view, QWidget* parent)
    : QWidget(parent), host_(host), view_(view) {
  setObjectName(QStringLiteral("CommandLine"));
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(2, 2, 2, 2);
  lay->setSpacing(1);
  history_ = new QPlainTextEdit(this);
  history_->setObjectName(QStringLiteral("CommandHistory"));
  history_->setReadOnly(true);
  history_->setMaximumBlockCount(5000);
  history_->setFocusPolicy(Qt::ClickFocus);
  QFont mono = history_->font();
  mono.setFamilies({QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Monospace")});
  history_->setFont(mono);
  const int line = QFontMetrics(mono).lineSpacing();
  // The history is fixed at five lines of the chosen font, plus 8 pixels for the frame.
  history_->setFixedHeight(line * 5 + 8);
  lay->addWidget(history_);
  auto* row = new QHBoxLayout;
  row->setSpacing(2);
  prompt_ = new QLabel(this);
  prompt_->setObjectName(QStringLiteral("CommandPrompt"));
  prompt_->setFont(mono);
  input_ = new QLineEdit(this);
  input_->setObjectName(QStringLiteral("CommandInput"));
  input_->setFont(mono);
  input_->setFrame(false);
  // The filter catches Return, Enter, Space and Escape before the line edit handles them (see
  // eventFilter).
  input_->installEventFilter(this);
  row->addWidget(prompt_);
  row->addWidget(input_, 1);
  lay->addLayout(row);

  connect(&view_, &host::DrawingView::promptChanged, this, [this](const QString&) { refresh(); });
  // Text typed while the drawing view has the focus moves into the input line.
  connect(&view_, &host::DrawingView::textTyped, this, [this](const QString& text) {
    input_->setFocus();
    input_->insert(text);
  });
  connect(&view_, &host::DrawingView::inputEnded, this, [this](const QString&) {
    // The refresh waits for the next turn of the event loop, so it runs after the slots connected
    // to inputEnded have returned.
    QTimer::singleShot(0, this, [this] { refresh(); });
  });
  refresh();
}

void CommandLinePane::refresh() {
  QString prompt = QString::fromStdString(host_.PromptText());
  // While the view waits for input, its request prompt replaces the host prompt, unless that
  // request prompt is empty.
  if (view_.isAsking() && !view_.request().prompt.empty()) prompt = QString::fromStdString(view_.request().prompt);
  prompt_->setText(prompt.trimmed().isEmpty() ? prompt : prompt);
  // Line ends are turned into "\n" so the text compares equal to what toPlainText returns.
  const QString history = QString::fromStdString(host_.VisibleHistoryText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // The text is only rewritten when it changed, so a refresh with nothing new leaves the scroll
  // position alone; new text scrolls to the last line.
  if (history_->toPlainText() != history) {
    history_->setPlainText(history);
    history_->verticalScrollBar()->setValue(history_->verticalScrollBar()->maximum());
  }
}

// The input is cleared before it is dispatched. Outside a prompt, ProcessEvents runs the typed
// command at once.
void CommandLinePane::enter(bool space) {
  const std::string text = input_->text().toStdString();
  input_->clear();
  if (view_.isAsking()) {
    view_.typed(text);
  } else {
    // The interpreter takes the blank or the line end as the end of the input.
    host_.TypeCommand(text + (space ? " " : "\r"));
    host_.ProcessEvents();
  }
  refresh();
}

void CommandLinePane::escape() {
  input_->clear();
  if (view_.isAsking()) {
    view_.cancelInput();
  } else {
    // Outside a prompt, a control character is sent to the interpreter, and ProcessEvents runs it.
    host_.TypeCommand("\003");
    host_.ProcessEvents();
  }
  refresh();
}

bool CommandLinePane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == input_ && event->type() == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(event);
    switch (ke->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        enter(false);
        return true;
      case Qt::Key_Space:
        enter(true);
        return true;
      case Qt::Key_Escape:
        escape();
        return true;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------------
// Main window

MainWindow::MainWindow(host::Host& host, std::filesystem::path configDir, QWidget* parent)
    : QMainWindow(parent), host_(host), configDir_(std::move(configDir)) {
  setObjectName(QStringLiteral("DrawingWindow"));
  auto* central = new QWidget(this);
  auto* lay = new QVBoxLayout(central);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  view_ = new host::DrawingView(host_, central);
  commandLine_ = new CommandLinePane(host_, *view_, central);
  lay->addWidget(view_, 1);
  lay->addWidget(commandLine_);
  setCentralWidget(central);
  // The no-op deleter stops the host from deleting the view, which its Qt parent owns. The
  // destructor swaps in a ScriptedInput before the view goes away.
  host_.SetInputSource(std::shared_ptr<host::InputSource>(view_, [](host::InputSource*) {}));

  auto* coords = new QLabel(this);
  coords->setObjectName(QStringLiteral("Coordinates"));
  // The drawing aids (F3, F8) beside the coordinates.
  auto* aids = new QLabel(this);
  aids->setObjectName(QStringLiteral("DrawingAids"));
  statusBar()->addPermanentWidget(aids);
  auto showAids = [this, aids] {
    // std::get throws if OSMODE or ORTHOMODE does not hold an int32.
    const int osmode = std::get<std::int32_t>(host_.Variables().Get("OSMODE"));
    const bool ortho = std::get<std::int32_t>(host_.Variables().Get("ORTHOMODE")) != 0;
    // Snapping counts as on only when the kSnapOff bit is clear and at least one other mode bit is
    // set.
    const bool snaps = !(osmode & host::kSnapOff) && (osmode & ~host::kSnapOff) != 0;
    aids->setText(QStringLiteral("スナップ(F3): ") + (snaps ? QStringLiteral("オン") : QStringLiteral("オフ")) +
                  QStringLiteral("  直交(F8): ") + (ortho ? QStringLiteral("オン") : QStringLiteral("オフ")));
  };
  showAids();
  connect(view_, &host::DrawingView::aidsChanged, aids, showAids);
  statusBar()->addPermanentWidget(coords);
  // The properties of the objects selected in the view.
  auto* props = new QDockWidget(QStringLiteral("プロパティ"), this);
  props->setObjectName(QStringLiteral("PropertiesDock"));
  properties_ = new gui::PropertiesPanel(host_, *view_, props);
  props->setWidget(properties_);
  addDockWidget(Qt::RightDockWidgetArea, props);
  connect(view_, &host::DrawingView::cursorMoved, coords,
          [coords](double x, double y) { coords->setText(QString("%1, %2").arg(x, 0, 'f', 1).arg(y, 0, 'f', 1)); });

  // Every view event refreshes the command line, the title and the aids label. The returned token
  // is removed in the destructor.
  listener_ = host_.AddViewListener([this, showAids](const host::ViewEvent&) {
    commandLine_->refresh();
    updateTitle();
    showAids();
  });
  // Typed text queued by the tool (or WM_COPYDATA) runs as soon as the event loop gets control.
  host_.onWake = [this] {
    // onWake only schedules the work; the queued input is processed once the event loop regains
    // control.
    QTimer::singleShot(0, this, [this] {
      host_.ProcessEvents();
      commandLine_->refresh();
    });
  };
  host_.onActivate = [this] {
    raise();
    activateWindow();
  };

  loadRecent();
  buildMenus();
  updateTitle();
  // This default size holds unless restorePlacement finds a usable saved placement.
  resize(1000, 700);
  restorePlacement();
}

// The window's place and size, kept beside the recent files ("x y width height").
void MainWindow::restorePlacement() {
  std::ifstream in(configDir_ / "drawing-window.txt");
  int x = 0, y = 0, w = 0, h = 0;
  // A missing or unreadable file, or a size below 200×150, keeps the default size and position.
  if (!(in >> x >> y >> w >> h) || w < 200 || h < 150) return;
  resize(w, h);
  move(x, y);
}

void MainWindow::savePlacement() const {
  if (configDir_.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(configDir_, ec);
  // normalGeometry is used when valid, so a maximized window stores its restored size. The
  // position comes from pos().
  const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
  std::ofstream out(configDir_ / "drawing-window.txt", std::ios::trunc);
  out << pos().x() << ' ' << pos().y() << ' ' << g.width() << ' ' << g.height() << '\n';
}

MainWindow::~MainWindow() {
  // These are undone in this order so the host no longer calls into this window or its view once
  // they are destroyed.
  host_.RemoveViewListener(listener_);
  host_.onWake = nullptr;
  host_.onActivate = nullptr;
  host_.SetInputSource(std::make_shared<host::ScriptedInput>());
}

bool MainWindow::runScript(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    message(QStringLiteral("スクリプトを読めません: ") + path);
    return false;
  }
  const QByteArray text = f.readAll();
  // The file's bytes run as command-line input. A failure reports the script's file name, the line
  // and the message.
  const host::ScriptResult r = host::RunScript(host_.commandLine(), std::string_view(text.constData(), text.size()));
  commandLine_->refresh();
  if (!r.ok) {
    message(QStringLiteral("スクリプト %1 の %2 行目: %3").arg(QFileInfo(path).fileName()).arg(r.line).arg(QString::fromStdString(r.message)));
    return false;
  }
  return true;
}

void MainWindow::buildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
  QAction* open = file->addAction(QStringLiteral("DXFを開く(&O)..."), this, [this] {
    // Offers to save first; cancelling there skips the dialog.
    if (!maybeSave()) return;
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("DXFを開く"), QFileInfo(file_).absolutePath(),
                                                      QStringLiteral("DXF (*.dxf *.DXF)"));
    if (!path.isEmpty()) openFile(path);
  });
  open->setShortcut(QKeySequence::Open);
  QAction* create = file->addAction(QStringLiteral("新規作成(&N)"), this, [this] { newDrawing(); });
  create->setShortcut(QKeySequence::New);
  file->addAction(QStringLiteral("元の図面に戻す(&V)"), this, [this] { revert(); });
  QAction* save = file->addAction(QStringLiteral("上書き保存(&S)"), this, [this] { this->save(); });
  save->setShortcut(QKeySequence::Save);
  file->addAction(QStringLiteral("名前を付けて保存(&A)..."), this, [this] {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("名前を付けて保存"), file_,
                                                      QStringLiteral("DXF (*.dxf)"));
    if (!path.isEmpty()) saveAs(path);
  });
  // A script of command-line input, as shado-cli draw runs it.
  file->addAction(QStringLiteral("スクリプトを実行(&T)..."), this, [this] {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("スクリプトを実行"), QFileInfo(file_).absolutePath(),
                                                      QStringLiteral("スクリプト (*.scr *.txt);;すべて (*)"));
    if (!path.isEmpty()) runScript(path);
  });
  file->addAction(QStringLiteral("申請図PDF出力(&P)..."), this, [this] { emit sheetRequested(); });
  QMenu* exportMenu = file->addMenu(QStringLiteral("書き出し(&E)"));
  for (const auto& [label, ext] : {std::pair{"PNG...", "png"}, std::pair{"SVG...", "svg"}, std::pair{"PDF...", "pdf"}}) {
    const QString e = QString::fromUtf8(ext);
    exportMenu->addAction(QString::fromUtf8(label), this, [this, e] {
      // The suggested name is the open drawing's base name, or "drawing" when the drawing has no
      // file, in the drawing's folder.
      QString base = file_.isEmpty() ? QStringLiteral("drawing") : QFileInfo(file_).completeBaseName();
      const QString dir = file_.isEmpty() ? QString() : QFileInfo(file_).absolutePath() + "/";
      const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("書き出し"), dir + base + "." + e,
                                                        e.toUpper() + " (*." + e + ")");
      if (!path.isEmpty()) exportPicture(path);
    });
  }
  recentMenu_ = file->addMenu(QStringLiteral("最近使ったファイル(&R)"));
  // The recent menu is rebuilt each time it opens, so it always reflects recent_, and it is
  // disabled when the list is empty.
  connect(recentMenu_, &QMenu::aboutToShow, this, [this] {
    recentMenu_->clear();
    for (const QString& path : recent_) {
      recentMenu_->addAction(path, this, [this, path] {
        if (maybeSave()) openFile(path);
      });
    }
    recentMenu_->setEnabled(!recent_.isEmpty());
  });
  file->addSeparator();
  QAction* quit = file->addAction(QStringLiteral("終了(&X)"), this, &QWidget::close);
  quit->setShortcut(QKeySequence::Quit);

  QMenu* edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
  undo_ = edit->addAction(QStringLiteral("元に戻す(&U)"), this, [this] {
    // Undo and redo are ignored while a command waits for input.
    if (view_->isAsking()) return;
    host_.document().undo();
    view_->update();
    updateTitle();
  });
  undo_->setShortcut(QKeySequence::Undo);
  redo_ = edit->addAction(QStringLiteral("やり直し(&R)"), this, [this] {
    if (view_->isAsking()) return;
    host_.document().redo();
    view_->update();
    updateTitle();
  });
  redo_->setShortcut(QKeySequence::Redo);
  connect(edit, &QMenu::aboutToShow, this, [this] { updateActions(); });

  QMenu* view = menuBar()->addMenu(QStringLiteral("表示(&V)"));
  QAction* extents = view->addAction(QStringLiteral("全体表示(&E)"), view_, &host::DrawingView::zoomExtents);
  extents->setShortcut(QKeySequence(Qt::Key_Home));
  view->addAction(QStringLiteral("再作図(&R)"), this, [this] {
    host_.TypeCommand("REGEN\r");
    host_.ProcessEvents();
    view_->update();
  });
  view->addSeparator();
  view->addAction(QStringLiteral("ツールウィンドウ(&T)"), this, [this] {
    // tool_ may be null; the item then does nothing.
    if (!tool_) return;
    tool_->show();
    tool_->raise();
  });
}

void MainWindow::updateActions() {
  undo_->setEnabled(host_.document().canUndo());
  redo_->setEnabled(host_.document().canRedo());
}

void MainWindow::updateTitle() {
  // Example: for /x/plan.dxf with changes, the title is "Shado <version> - plan.dxf *".
  const QString name = file_.isEmpty() ? QStringLiteral("無題") : QFileInfo(file_).fileName();
  setWindowTitle(QStringLiteral("%1 - %2%3").arg(Caption(), name,
                                                  host_.document().isModified() ? QStringLiteral(" *") : QString()));
}

void MainWindow::message(const QString& text) {
  // With a hook set, the text goes to the hook and no dialog opens.
  if (messageHook) {
    messageHook(text);
    return;
  }
  QMessageBox::warning(this, QString::fromUtf8(kTitle), text);
}

bool MainWindow::openFile(const QString& path) {
  // The drawing is not replaced while a command waits for input.
  if (view_->isAsking()) {
    // A command waiting for input works on the open drawing.
    message(QStringLiteral("コマンドの実行中は図面を開けません．Esc で終了してから開いて下さい．"));
    return false;
  }
  try {
    host_.Open(path.toStdString());
  } catch (const std::exception& e) {
    message(QStringLiteral("図面を開けません．\n%1\n%2").arg(path, QString::fromUtf8(e.what())));
    return false;
  }
  // The absolute path is stored, so the same file opened by different relative paths gives one
  // recent entry.
  file_ = QFileInfo(path).absoluteFilePath();
  addRecent(file_);
  view_->attachDocument();
  commandLine_->refresh();
  updateTitle();
  emit drawingReplaced();
  return true;
}

bool MainWindow::newDrawing() {
  if (view_->isAsking()) {
    message(QStringLiteral("コマンドの実行中は図面を開けません．Esc で終了してから開いて下さい．"));
    return false;
  }
  if (!maybeSave()) return false;
  host_.New();
  file_.clear();
  view_->attachDocument();
  commandLine_->refresh();
  updateTitle();
  emit drawingReplaced();
  return true;
}

bool MainWindow::revert() {
  // Without a file, revert is the same as a new drawing, which itself asks to save through
  // maybeSave.
  if (file_.isEmpty()) return newDrawing();
  if (host_.document().isModified()) {
    const QString question = QStringLiteral("図面 %1 の変更をすべて破棄して，保存された状態に戻しますか？")
                                 .arg(QFileInfo(file_).fileName());
    // Only Discard goes on; the default button is Cancel.
    const auto answer = askHook ? askHook(question)
                                : QMessageBox::question(this, QString::fromUtf8(kTitle), question,
                                                        QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Discard) return false;
  }
  return openFile(file_);
}

bool MainWindow::save() {
  if (file_.isEmpty()) {
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("名前を付けて保存"), QString(), QStringLiteral("DXF (*.dxf)"));
    // A cancelled dialog returns an empty path, which gives false without saving.
    return !path.isEmpty() && saveAs(path);
  }
  return saveAs(file_);
}

bool MainWindow::saveAs(const QString& path) {
  try {
    host_.Save(path.toStdString());
  } catch (const std::exception& e) {
    message(QStringLiteral("図面を保存できません．\n%1\n%2").arg(path, QString::fromUtf8(e.what())));
    return false;
  }
  file_ = QFileInfo(path).absoluteFilePath();
  addRecent(file_);
  updateTitle();
  return true;
}

bool MainWindow::exportPicture(const QString& path) {
  const QString ext = QFileInfo(path).suffix().toLower();
  host::ExportOptions options;
  // When the drawing has no file, the title is empty.
  options.title = QFileInfo(file_).completeBaseName();
  try {
    if (ext == "png") host::exportPng(host_.document(), path, options);
    else if (ext == "svg") host::exportSvg(host_.document(), path, options);
    else if (ext == "pdf") host::exportPdf(host_.document(), path, options);
    else throw std::runtime_error("PNG, SVG, PDF のいずれかを指定して下さい．");
  } catch (const std::exception& e) {
    message(QStringLiteral("書き出せません．\n%1\n%2").arg(path, QString::fromUtf8(e.what())));
    return false;
  }
  return true;
}

void MainWindow::addRecent(const QString& path) {
  // Removing the path first keeps it unique. Example: reopening the third entry moves it to the
  // front, and the list stays at no more than kRecentMax entries.
  recent_.removeAll(path);
  recent_.prepend(path);
  while (recent_.size() > kRecentMax) recent_.removeLast();
  saveRecent();
}

void MainWindow::loadRecent() {
  std::ifstream in(configDir_ / "recent.txt");
  std::string line;
  // Blank lines are skipped, and reading stops at kRecentMax entries.
  while (std::getline(in, line) && recent_.size() < kRecentMax)
    if (!line.empty()) recent_ << QString::fromStdString(line);
}

void MainWindow::saveRecent() const {
  if (configDir_.empty()) return;
  std::error_code ec;
  // Errors from create_directories are dropped through ec. If the file cannot be opened, nothing
  // is written.
  std::filesystem::create_directories(configDir_, ec);
  std::ofstream out(configDir_ / "recent.txt", std::ios::trunc);
  for (const QString& path : recent_) out << path.toStdString() << "\n";
}

bool MainWindow::maybeSave() {
  if (!host_.document().isModified()) return true;
  const QString question = QStringLiteral("図面 %1 は変更されています．保存しますか？")
                               .arg(file_.isEmpty() ? QStringLiteral("無題") : QFileInfo(file_).fileName());
  // Cancel returns false, Save returns the result of save(), and Discard returns true. When
  // askHook is set, its answer stands in for the dialog.
  const auto answer = askHook ? askHook(question)
                              : QMessageBox::question(this, QString::fromUtf8(kTitle), question,
                                                      QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                                      QMessageBox::Save);
  if (answer == QMessageBox::Cancel) return false;
  if (answer == QMessageBox::Save) return save();
  return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (view_->isAsking()) {
    // A prompt waits inside a running command: it is cancelled, and the window closes once the
    // command has ended.
    event->ignore();
    view_->cancelInput();
    // The close is tried again on the next turn of the event loop, after the cancelled command has
    // had a chance to end.
    QTimer::singleShot(0, this, &QWidget::close);
    return;
  }
  if (!maybeSave()) {
    event->ignore();
    return;
  }
  // closing_ makes the placement save and the closing signal happen once, even if closeEvent runs
  // again.
  if (!closing_) {
    closing_ = true;
    savePlacement();
    emit closing();
  }
  event->accept();
}

}  // namespace shado::gui
