// Script files: command-line input read from a file, as CAD script files are. Each line is typed
// into the command line followed by a line end; a blank or a line end ends an answer, so an
// empty line is Enter. ";" starts a comment to the end of the line (the blanks before it go
// with it); a line of only a comment types nothing. Points and selections come from the text
// only: the input source is never asked.
#pragma once

#include <string>
#include <string_view>

namespace shado::host {

class CommandLine;

struct ScriptResult {
  bool ok = true;
  int line = 0;          // the line of the first error (1-based)
  std::string message;   // its message
};

// Runs a script until its first error (an unknown command, a malformed value, a selection that
// found nothing). A command still waiting at the end is cancelled.
ScriptResult RunScript(CommandLine& commandLine, std::string_view text);

}  // namespace shado::host
