// Writing a whole file so that readers see the old contents or the new, never a part.
#pragma once

#include <string>
#include <string_view>

namespace shado::base {

// Writes `bytes` to a temporary file beside `path`, syncs it and renames it over `path`. A file
// replaced keeps its permissions; a new one gets the usual ones of the user (0666 less the
// umask). On failure `path` is untouched, the temporary file is removed, and std::system_error
// is thrown whose text names the file and the reason.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace shado::base
