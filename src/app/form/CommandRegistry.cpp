/*
 * Keeps a map from control name to handler. Run looks up the handler and runs it through Guard,
 * which turns a thrown std::exception into ui.ShowError unless Quiet accepts it. Names come out in
 * sorted name order because of std::map.
 */
#include "app/form/CommandRegistry.h"

#include "app/form/FormUi.h"

namespace shado::form {

void TCommandRegistry::Add(const std::string& control, THandler handler) {
  if (handler)
    handlers_[control] = std::move(handler);
  else
    handlers_.erase(control);
}

std::vector<std::string> TCommandRegistry::Names() const {
  std::vector<std::string> out;
  out.reserve(handlers_.size());
  for (const auto& [name, handler] : handlers_) out.push_back(name);
  return out;
}

bool TCommandRegistry::Run(const std::string& control, IFormUi& ui) const {
  auto it = handlers_.find(control);
  if (it == handlers_.end()) return false;
  // A copy: the handler may replace itself while it runs.
  const THandler handler = it->second;
  return Guard(ui, handler);
}

bool TCommandRegistry::Guard(IFormUi& ui, const std::function<void()>& fn) const {
  try {
    fn();
    return true;
  } catch (const std::exception& e) {
    // With no Quiet set, every caught error is shown.
    if (!Quiet || !Quiet(e)) ui.ShowError(e.what());
  }
  return false;
}

}  // namespace shado::form
