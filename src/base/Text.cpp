/*
 * Encodes code points as UTF-8 and compares or upper-cases text by ASCII letters only. Other
 * bytes, including those of multibyte UTF-8 sequences, are left as they are.
 */
#include "base/Text.h"

namespace shado::base {

namespace {
// Only a to z change, so bytes 0x80 and above pass through unchanged.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  // The byte count follows the range: U+3042 takes three bytes, E3 81 82.
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // Case folding keeps the length, so different sizes can never match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

std::string ToUpperAscii(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = upper(c);
  return u;
}

}  // namespace shado::base
