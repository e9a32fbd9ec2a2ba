#include "app/command/FormCommandUi.h"

namespace shado::command {

void TFormCommandUi::SetRunning(bool running) {
  // Starting sets RunFlag again, which clears a Cancel left from an earlier run; stopping leaves
  // RunFlag as it is.
  if (running) form_.RunFlag = true;
  form_.SetCommandRunning(running, stop_);
}

void TFormCommandUi::SetStatus(int line, const std::string& text) {
  form_.SetCaption(line == 0 ? form_.Label22 : form_.Label2, text);
}

}  // namespace shado::command
