// docs/controls.md, produced from the form: every control of the tool window with its tab, caption,
// settings key and what it feeds. shado-controls-doc prints it; a test keeps the committed file in step.
#pragma once

#include <ostream>

namespace shado::form {

class TForm1;

// Writes the page for `form` as built (before start-up reads any settings). Throws std::logic_error when
// the table of uses names a control the form does not have.
void WriteControlsDoc(std::ostream& out, const TForm1& form);

}  // namespace shado::form
