// Small text helpers for what the CAD's command line and history show.
#pragma once

#include <string>
#include <string_view>

namespace shado::cad {

// The text with every character up to blank (control characters and blanks)
// removed from both ends.
std::string Trim(std::string_view text);

// The trimmed text after the last occurrence of `marker` (found by removing
// everything up to and including the first occurrence while there is one);
// empty when the marker does not occur or is empty.
std::string TextAfter(std::string_view marker, std::string_view text);

// TextAfter(marker, text), then the trimmed part before the first occurrence
// of `endMarker`; empty when either marker is missing.
std::string TextBetween(std::string_view marker, std::string_view endMarker, std::string_view text);

}  // namespace shado::cad
