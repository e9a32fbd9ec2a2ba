// What a long command needs of the window that started it: progress and cancel (TProgress), and the
// few other effects every diagram command shares. The app implements it over the tool window; tests
// and the command line use their own implementations. No toolkit here.
#pragma once

#include <string>

#include "engine/Progress.h"

namespace shado {

class TCommandUi : public TProgress {
 public:
  ~TCommandUi() override;
  // running: RunFlag set, the starting buttons off and the stop button on. Not running: the starting
  // buttons back and the stop button off (RunFlag is left as it is).
  virtual void SetRunning(bool running) { (void)running; }
  // The stop button: the running command ends at its next check (IsCancelled turns true).
  virtual void Cancel() {}
  // Current position of the progress bar.
  virtual int Position() const { return 0; }
  // A status line under the command's controls (0 first, 1 second).
  virtual void SetStatus(int line, const std::string& text) { (void)line, (void)text; }
  // A message box on the tool window, captioned with the application title.
  virtual void ShowMessage(const std::string& text) { (void)text; }
  // Hides the tool window while the user works in the drawing, and brings it back.
  virtual void MinimizeWindow() {}
  virtual void RestoreWindow() {}
  // In animation mode, once per outline while it is shown (after the drawing was regenerated, before
  // the pause). t is the solar time.
  virtual void AnimationFrame(double t) { (void)t; }
};

}  // namespace shado
