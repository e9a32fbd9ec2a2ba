// The tool window: the Qt face of TForm1. Every control of the form becomes a widget named by its
// designer name (QObject::objectName), laid out on the seven tabs; user input is written into the form's
// records and the form's handlers run; changes the handlers make come back through IFormUi.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/form/TForm1.h"
#include "app/preview/WirePreview.h"

class QTabWidget;
class QProgressBar;
class QMenu;

namespace shado::gui {

class PreviewImage;

class ToolWindow : public QWidget, public form::IFormUi {
  Q_OBJECT
 public:
  // A top-level tool window of `parent` (it stays above it); without a parent it stays on top of all.
  explicit ToolWindow(form::TFormPaths paths, QWidget* parent = nullptr);
  ~ToolWindow() override;

  form::TForm1& form() { return *form_; }

  // Start-up: sizes the window, runs FormCreate (settings, city list, position) and shows the window.
  void start();
  // Shut-down: writes the settings (once). Also run by the destructor when not called before.
  void shutDown();

  // What a button, a pop-up item or a check box runs besides updating the form (by designer name).
  // Unset buttons do nothing.
  void setHandler(const std::string& name, std::function<void()> handler);
  // The widget of a control (the edit itself for an edit); null when there is none.
  QWidget* widget(const std::string& name) const;
  // The picture of the wire preview.
  void showPreview(const preview::TPreviewPicture& picture);
  const preview::TPreviewPicture& previewPicture() const;

  // Replaces the modal message box (tests, scripted runs).
  using MessageHook = std::function<form::TModalResult(const std::string& text, const std::string& caption)>;
  void setMessageHook(MessageHook hook) { messageHook_ = std::move(hook); }

  // ---- IFormUi
  void ControlChanged(const form::TControl& control) override;
  form::TModalResult MessageBox(const std::string& text, const std::string& caption, form::TMsgButtons buttons,
                                form::TMsgIcon icon) override;
  void ShowError(const std::string& text) override;
  void MinimizeMainWindow() override;
  void RestoreMainWindow() override;
  bool MainWindowMinimized() const override;
  void ProcessMessages() override;
  void SetClipboardText(const std::string& text) override;
  void FocusControl(const form::TControl& control) override;
  form::TScreenSize ScreenSize() const override;
  void PlaceWindow(form::TWindowPos pos) override;
  form::TWindowPos WindowPosition() const override;
  void SetStayOnTop(bool on) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void buildWidgets();
  void layoutPages();
  QWidget* makeWidget(form::TControl& c);
  // Per control kind: the widget, and the widget brought up to date with the record.
  QWidget* make(form::TEdit& c);
  void update(const form::TEdit& c, QWidget* w);
  QWidget* make(form::TButton& c);
  void update(const form::TButton& c, QWidget* w);
  QWidget* make(form::TCheckBox& c);
  void update(const form::TCheckBox& c, QWidget* w);
  QWidget* make(form::TRadioGroup& c);
  void update(const form::TRadioGroup& c, QWidget* w);
  QWidget* make(form::TCheckListBox& c);
  void update(const form::TCheckListBox& c, QWidget* w);
  QWidget* make(form::TUpDown& c);
  void update(const form::TUpDown& c, QWidget* w);
  QWidget* make(form::TStringGrid& c);
  void update(const form::TStringGrid& c, QWidget* w);
  QWidget* make(form::TComboBox& c);
  void update(const form::TComboBox& c, QWidget* w);
  QWidget* make(form::TImage& c);
  void update(const form::TImage& c, QWidget* w);
  QWidget* make(form::TGroupBox& c);
  void update(const form::TGroupBox& c, QWidget* w);
  QWidget* make(form::TLabel& c);
  void update(const form::TLabel& c, QWidget* w);
  QWidget* make(form::TProgressBar& c);
  void update(const form::TProgressBar& c, QWidget* w);
  QWidget* make(form::TPageControl& c);
  void update(const form::TPageControl& c, QWidget* w);
  QWidget* make(form::TPopupMenu& c);
  void update(const form::TPopupMenu& c, QWidget* w);
  void refresh(const form::TControl& c);
  // Runs `before` (the form's own reaction to the input) and then the command registered for the
  // control, both guarded; afterwards the window is back over the drawing window.
  void run(const std::string& name, const std::function<void()>& before = {});
  void keepOnTop();
  void showPopup(const std::string& menu, QWidget* at, QPoint pos);

  std::unique_ptr<form::TForm1> form_;
  std::map<std::string, QWidget*> widgets_;  // by designer name
  std::map<std::string, QWidget*> rows_;     // an edit with its caption and unit
  std::map<std::string, QMenu*> menus_;
  QTabWidget* tabs_ = nullptr;
  QProgressBar* progress_ = nullptr;
  PreviewImage* preview_ = nullptr;
  MessageHook messageHook_;
  bool hidden_ = false;
  bool started_ = false;
  bool shutDown_ = false;
  int updating_ = 0;  // > 0 while widgets are written from the form
};

}  // namespace shado::gui
