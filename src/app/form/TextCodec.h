// Reading text files that may come from the Windows version of the tool.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace shado::form {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Converts Shift-JIS (the Windows code page 932) to UTF-8. A byte sequence that is not valid in that code
// page becomes U+FFFD, so the rest of the text is kept.
std::string Cp932ToUtf8(std::string_view bytes);

// The text of a file as UTF-8: a UTF-8 byte-order mark is dropped, UTF-16 with a byte-order mark is
// converted, valid UTF-8 is taken as it is, anything else is read as Shift-JIS.
std::string DecodeText(std::string_view bytes);

// Reads a whole file and decodes it with DecodeText; nullopt when the file cannot be opened.
std::optional<std::string> ReadTextFile(const std::filesystem::path& path);

}  // namespace shado::form
