// The drawing window: the open drawing in the drawing view, the command line at the bottom (prompt,
// typed input, scrollable history), menus File / Edit / View, and the question about unsaved changes
// on close.
#pragma once

#include <QMainWindow>
#include <QMessageBox>
#include <filesystem>
#include <functional>

#include "host/automation/Host.h"
#include "host/view/DrawingView.h"

class QLabel;
namespace shado::gui {
class PropertiesPanel;
}
class QLineEdit;
class QPlainTextEdit;
class QMenu;

namespace shado::gui {

// The prompt, the typed input and the history of the host's command line.
class CommandLinePane : public QWidget {
  Q_OBJECT
 public:
  CommandLinePane(host::Host& host, host::DrawingView& view, QWidget* parent = nullptr);
  QLineEdit* input() const { return input_; }
  QPlainTextEdit* history() const { return history_; }
  QLabel* prompt() const { return prompt_; }
  // Shows the host's current prompt and history.
  void refresh();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void enter(bool space);
  void escape();

  host::Host& host_;
  host::DrawingView& view_;
  QPlainTextEdit* history_;
  QLabel* prompt_;
  QLineEdit* input_;
};

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  // `configDir` keeps the list of recent files.
  MainWindow(host::Host& host, std::filesystem::path configDir, QWidget* parent = nullptr);
  ~MainWindow() override;

  host::DrawingView* view() const { return view_; }
  CommandLinePane* commandLine() const { return commandLine_; }
  host::Host& host() { return host_; }

  // Each shows what went wrong in a message box and returns false on failure.
  bool openFile(const QString& path);
  // A new, empty drawing in place of the open one (after the question about unsaved changes).
  bool newDrawing();
  // The open drawing read again from its file, its changes dropped (after asking).
  bool revert();
  bool save();
  bool saveAs(const QString& path);
  bool exportPicture(const QString& path);  // by extension: .png, .svg, .pdf
  // Runs a script of command-line input (ファイル > スクリプトを実行); its first error in a message.
  bool runScript(const QString& path);
  QString currentFile() const { return file_; }
  QStringList recentFiles() const { return recent_; }

  // Replaces the modal questions and messages (tests, scripted runs): the question about unsaved
  // changes gets Save, Discard or Cancel; a message box only its text.
  std::function<QMessageBox::StandardButton(const QString& question)> askHook;
  std::function<void(const QString& message)> messageHook;

  // The tool window, shown again from the View menu.
  void setToolWindow(QWidget* tool) { tool_ = tool; }

 signals:
  // The window is about to close for good (after the question about unsaved changes).
  void closing();
  // Another drawing took the place of the open one (opened, created or reverted).
  void drawingReplaced();
  // ファイル > 申請図PDF出力... was chosen.
  void sheetRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildMenus();
  void updateTitle();
  void updateActions();
  void addRecent(const QString& path);
  void loadRecent();
  void saveRecent() const;
  void restorePlacement();
  void savePlacement() const;
  void message(const QString& text);
  bool maybeSave();

  host::Host& host_;
  std::filesystem::path configDir_;
  host::DrawingView* view_;
  CommandLinePane* commandLine_;
  gui::PropertiesPanel* properties_ = nullptr;
  QWidget* tool_ = nullptr;
  QString file_;
  QStringList recent_;
  QMenu* recentMenu_ = nullptr;
  QAction* undo_ = nullptr;
  QAction* redo_ = nullptr;
  int listener_ = 0;
  bool closing_ = false;
};

}  // namespace shado::gui
