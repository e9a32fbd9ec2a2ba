// The automation objects of the drawing host: the CAD automation interfaces
// implemented over the host's document.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "automation/Automation.h"

namespace shado::host {

class HostSession;

// The application object of a host session. Objects handed out by it hold
// the session weakly: once the host is gone, or has opened another drawing,
// every call on them fails with automation::GcadError.
std::shared_ptr<automation::IGcadApplication> MakeApplication(const std::shared_ptr<HostSession>& session);

// Looks a linetype file up: a name with a folder is taken as it is, a bare
// name is searched in the folders in order (exact name first, then ignoring
// case). Empty when not found.
std::string FindSupportFile(const std::vector<std::string>& folders, const std::string& fileName);

// One linetype of a linetype file (.lin).
struct LinetypeDefinition {
  std::string name;
  std::string description;
  std::vector<double> pattern;  // > 0 dash, < 0 gap, 0 dot
  bool complex = false;         // holds text or shape elements
};
// Reads the definitions of a linetype file's text.
std::vector<LinetypeDefinition> ParseLinetypeFile(const std::string& text);

}  // namespace shado::host
