// What each control of the tool window feeds: the command a button or pop-up item runs, the value an
// edit, check box or choice gives the commands, the status a label shows. The controls themselves know
// their names, captions and settings keys; this table adds the one thing only the commands know, so
// docs/controls.md can be produced from the form (shado-controls-doc) instead of being written by hand.
#pragma once

#include <string_view>
#include <vector>

namespace shado::form {

struct TControlUse {
  const char* Name;   // designer name of a control or pop-up item
  const char* Feeds;  // the command it runs or the value it gives
};

// In the order of the controls; a control without an entry only lays out or groups others.
const std::vector<TControlUse>& ControlUses();
// The entry of a control, or nullptr.
const TControlUse* FindControlUse(std::string_view name);

}  // namespace shado::form
