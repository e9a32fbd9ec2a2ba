// The version the programs show: in the tool window's caption, on its about panel and for --version.
#pragma once

#include <string>

namespace shado::base {

// The project version, e.g. "2023.2.9".
const char* ProgramVersion();
// The commit the build was configured from (a short hash), or "" when the sources were not a git
// checkout.
const char* ProgramCommit();
// "2023.2.9 (1a2b3c4d5e6f)", or "2023.2.9" without a commit.
std::string ProgramVersionText();

}  // namespace shado::base
