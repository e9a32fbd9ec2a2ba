#include "cad/TextHelpers.h"

namespace shado::cad {

namespace {
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// What is left after removing everything up to and including the first
// occurrence of the marker, for as long as it occurs; nullopt-like `found`
// false when it never occurs.
std::string_view restAfter(std::string_view marker, std::string_view text, bool& found) {
  found = false;
  if (marker.empty()) return {};
  for (auto pos = text.find(marker); pos != std::string_view::npos; pos = text.find(marker)) {
    found = true;
    text.remove_prefix(pos + marker.size());
  }
  return text;
}
}  // namespace

std::string Trim(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string TextAfter(std::string_view marker, std::string_view text) {
  bool found = false;
  const std::string_view rest = restAfter(marker, text, found);
  return found ? Trim(rest) : std::string();
}

std::string TextBetween(std::string_view marker, std::string_view endMarker, std::string_view text) {
  bool found = false;
  restAfter(marker, text, found);
  if (!found || endMarker.empty()) return {};
  const std::string after = TextAfter(marker, text);
  const auto end = after.find(endMarker);
  if (end == std::string::npos) return {};
  return Trim(std::string_view(after).substr(0, end));
}

}  // namespace shado::cad
