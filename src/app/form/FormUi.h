// The small set of effects the form needs from its front end.
//
// TForm1 keeps every control value itself; the front end implements this interface to show them and to
// provide what only a window system has (message boxes, the clipboard, the event loop, the screen).
#pragma once

#include <string>
#include <vector>

#include "app/form/Controls.h"

namespace shado::form {

enum class TMsgButtons { Ok, OkCancel, YesNo };
enum class TMsgIcon { None, Information, Warning, Error };
enum class TModalResult { Ok, Cancel, Yes, No };

struct TScreenSize {
  int Width = 1920;
  int Height = 1080;
};

struct TWindowPos {
  int Left = 0;
  int Top = 0;
};

class IFormUi {
 public:
  virtual ~IFormUi() = default;

  // A handler changed the value or state of a control (text, caption, check, index, position, enabled,
  // items, cells, the progress bar's position or maximum). The front end redraws that control.
  virtual void ControlChanged(const TControl& control) = 0;
  // A modal message box owned by the tool window.
  virtual TModalResult MessageBox(const std::string& text, const std::string& caption, TMsgButtons buttons,
                                  TMsgIcon icon) = 0;
  // The general error display for a failed conversion or a failed drawing operation.
  virtual void ShowError(const std::string& text) = 0;
  // Hide the tool window so the user can work in the drawing, and show it again.
  virtual void MinimizeMainWindow() = 0;
  virtual void RestoreMainWindow() = 0;
  virtual bool MainWindowMinimized() const = 0;
  // Let the event loop handle what is pending (long commands call it inside their loops).
  virtual void ProcessMessages() = 0;
  virtual void SetClipboardText(const std::string& text) = 0;
  virtual void FocusControl(const TControl& control) = 0;
  // Size of the screen the window is placed on; the window's place on it.
  virtual TScreenSize ScreenSize() const = 0;
  virtual void PlaceWindow(TWindowPos pos) = 0;
  virtual TWindowPos WindowPosition() const = 0;
  virtual void SetStayOnTop(bool on) = 0;
};

// The tool window out of the way while the user works in the drawing:
// minimized for the guard's life and shown again however the scope ends.
class TMainWindowAside {
 public:
  explicit TMainWindowAside(IFormUi& ui) : ui_(ui) { ui_.MinimizeMainWindow(); }
  ~TMainWindowAside() {
    try {
      ui_.RestoreMainWindow();
    } catch (...) {
    }
  }
  TMainWindowAside(const TMainWindowAside&) = delete;
  TMainWindowAside& operator=(const TMainWindowAside&) = delete;

 private:
  IFormUi& ui_;
};

// An implementation without a window: it records what the form asked for. Used by the tests and usable by
// a command-line front end that prints the messages itself.
class TRecordingUi : public IFormUi {
 public:
  struct TMessage {
    std::string Text;
    std::string Caption;
  };

  std::vector<std::string> Changed;  // names of changed controls, in order
  std::vector<TMessage> Messages;
  std::vector<std::string> Errors;
  std::vector<std::string> Focus;  // names of controls that got the focus
  std::string Clipboard;
  int Minimized = 0;
  int Restored = 0;
  int Pumped = 0;
  bool MinimizedNow = false;
  bool StayOnTop = false;
  TScreenSize Screen;
  TWindowPos Pos;
  TModalResult Answer = TModalResult::Ok;

  void ControlChanged(const TControl& control) override { Changed.push_back(control.Name); }
  TModalResult MessageBox(const std::string& text, const std::string& caption, TMsgButtons, TMsgIcon) override {
    Messages.push_back({text, caption});
    return Answer;
  }
  void ShowError(const std::string& text) override { Errors.push_back(text); }
  void MinimizeMainWindow() override {
    ++Minimized;
    MinimizedNow = true;
  }
  void RestoreMainWindow() override {
    ++Restored;
    MinimizedNow = false;
  }
  bool MainWindowMinimized() const override { return MinimizedNow; }
  void ProcessMessages() override { ++Pumped; }
  void SetClipboardText(const std::string& text) override { Clipboard = text; }
  void FocusControl(const TControl& control) override { Focus.push_back(control.Name); }
  TScreenSize ScreenSize() const override { return Screen; }
  void PlaceWindow(TWindowPos pos) override { Pos = pos; }
  TWindowPos WindowPosition() const override { return Pos; }
  void SetStayOnTop(bool on) override { StayOnTop = on; }
};

}  // namespace shado::form
