// Text helpers on UTF-8 strings and ASCII letters.
#pragma once

#include <string>
#include <string_view>

namespace shado::base {

// Appends the UTF-8 bytes of code point `cp` (up to U+10FFFF) to `out`.
void AppendUtf8(std::string& out, char32_t cp);

// Equal when the texts differ in the case of ASCII letters only (names of layers, blocks,
// settings keys and DXF names are compared so).
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// The text with its ASCII letters in upper case; other bytes are kept.
std::string ToUpperAscii(std::string_view s);

}  // namespace shado::base
