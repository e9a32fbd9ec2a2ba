// The host's system variables: the settings a CAD keeps by name (OSMODE,
// CECOLOR, CLAYER, LASTPOINT, FILEDIA, ...), with their usual defaults.
//
// Variables that a DXF drawing carries in its header ($OSMODE, $CECOLOR,
// $CLAYER, $DIMSCALE, ...) are read from the drawing's header when it has
// them and written there when set (so they are saved with the drawing and
// setting them is undoable); the others live in the host session.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "automation/Automation.h"

namespace shado::host {

class Document;

class SystemVariables {
 public:
  enum class Kind { Int, Real, Text, Point };
  struct Definition {
    const char* name;
    Kind kind;
    automation::GcadValue initial;
    const char* header = nullptr;  // "$OSMODE", or null
    int headerCode = 0;            // group code of the header value
    bool readOnly = false;
    double min = -1e300, max = 1e300;  // Int / Real range
  };

  // `document` gives the drawing the variables belong to now.
  explicit SystemVariables(std::function<Document&()> document);

  // The definition of a variable (name ignoring case), or null.
  static const Definition* Find(std::string_view name);
  static const std::vector<Definition>& All();

  // Throws automation::GcadError for an unknown name.
  automation::GcadValue Get(std::string_view name) const;
  // Throws automation::GcadError for an unknown or read-only name, a value of the
  // wrong kind or out of range, a layer / linetype / style that does not
  // exist.
  void Set(std::string_view name, const automation::GcadValue& value);
  // The value as the command line shows it ("0", "1.0000", "BYLAYER",
  // "0.0000,0.0000,0.0000").
  std::string Text(std::string_view name) const;
  // Sets the value typed at the command line; throws automation::GcadError when it
  // does not read as a value of the variable.
  void SetText(std::string_view name, std::string_view text);

  // Values of read-only variables that the host computes (CMDACTIVE, ...).
  std::function<automation::GcadValue(const Definition&)> computed;

 private:
  automation::GcadValue normalized(const Definition& def, const automation::GcadValue& value) const;
  std::function<Document&()> document_;
  std::map<std::string, automation::GcadValue> session_;
};

}  // namespace shado::host
