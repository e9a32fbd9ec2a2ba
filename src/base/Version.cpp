#include "base/Version.h"

// The build passes both (cmake/ShadoVersion.cmake) to this file alone, so that a new commit
// recompiles one file; a build without them still names itself.
#ifndef SHADO_VERSION
#define SHADO_VERSION "unknown"
#endif
#ifndef SHADO_COMMIT
#define SHADO_COMMIT ""
#endif

namespace shado::base {

const char* ProgramVersion() { return SHADO_VERSION; }

const char* ProgramCommit() { return SHADO_COMMIT; }

std::string ProgramVersionText() {
  std::string text = ProgramVersion();
  const std::string commit = ProgramCommit();
  if (!commit.empty()) text += " (" + commit + ")";
  return text;
}

}  // namespace shado::base
