// The one table from a control's designer name (e.g. "Button3", a pop-up item "N6") to what it runs,
// shared by every front end: the tool window calls Run when a button is pressed, shado-cli calls it
// for the commands it offers. Run is the one place where an error of a command becomes the error
// display of the window, so a failing command never ends the program.
#pragma once

#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace shado::form {

class IFormUi;

class TCommandRegistry {
 public:
  using THandler = std::function<void()>;

  // Sets (or with an empty handler removes) the handler of a control.
  void Add(const std::string& control, THandler handler);
  void Remove(const std::string& control) { handlers_.erase(control); }
  bool Has(const std::string& control) const { return handlers_.count(control) != 0; }
  std::vector<std::string> Names() const;

  // Runs the handler of `control` through Guard. False when there is none or it failed.
  bool Run(const std::string& control, IFormUi& ui) const;

  // Runs `fn`; an error becomes ui.ShowError, except one Quiet accepts (a prompt the user cancelled
  // with Escape ends the command quietly). False when it failed.
  bool Guard(IFormUi& ui, const std::function<void()>& fn) const;

  // Errors that end a command without a message; set by whoever knows the CAD's errors.
  std::function<bool(const std::exception&)> Quiet;

 private:
  std::map<std::string, THandler> handlers_;
};

}  // namespace shado::form
