// The command UI over the tool window: progress bar, RunFlag and the page's stop button, the status
// labels, message boxes, hiding the window during prompts and the event loop. One per stop button
// (中止 of the 時刻 tab, 中止 of the 等時間 tab, ...).
#pragma once

#include <functional>

#include "app/form/TForm1.h"
#include "commandui/CommandUi.h"

namespace shado::command {

class TFormCommandUi : public TCommandUi {
 public:
  TFormCommandUi(form::TForm1& form, form::TButton& stop) : form_(form), stop_(stop) {}

  void SetMaximum(int maximum) override { form_.SetProgressMax(maximum); }
  void SetPosition(int position) override { form_.SetProgress(position); }
  void Advance() override { form_.SetProgress(form_.ProgressBar1.Position + 1); }
  void ProcessMessages() override { form_.Ui().ProcessMessages(); }
  bool IsCancelled() const override { return !form_.RunFlag; }

  void SetRunning(bool running) override;
  void Cancel() override { form_.RunFlag = false; }
  int Position() const override { return form_.ProgressBar1.Position; }
  void SetStatus(int line, const std::string& text) override;
  void ShowMessage(const std::string& text) override { form_.ShowMessage(text); }
  void MinimizeWindow() override { form_.Ui().MinimizeMainWindow(); }
  void RestoreWindow() override { form_.Ui().RestoreMainWindow(); }
  void AnimationFrame(double t) override {
    if (OnAnimationFrame) OnAnimationFrame(t);
  }

  // What the front end does while an animation shows an outline (repaint the drawing, save a frame).
  std::function<void(double t)> OnAnimationFrame;

 private:
  form::TForm1& form_;
  form::TButton& stop_;
};

}  // namespace shado::command
