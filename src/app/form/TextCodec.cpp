/*
 * Turns the bytes of a text file into UTF-8. ReadTextFile reads the whole file in binary mode and
 * hands it to DecodeText. DecodeText drops a UTF-8 byte-order mark, sends UTF-16 with a mark
 * through Convert, keeps bytes that IsValidUtf8 accepts, and otherwise falls back to CP932.
 * Convert wraps iconv so that a bad sequence becomes U+FFFD and decoding goes on.
 */
#include "app/form/TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>

#include "base/Iconv.h"

namespace shado::form {

// Each lead byte fixes the sequence length, and the code point is rebuilt from the continuation
// bytes so the range checks can run on it. Lead bytes 0xC0, 0xC1 and 0xF5 upward are refused at
// once, which rules out overlong two-byte forms without decoding them. Example: "\xC3\xA9" gives
// (0x03 << 6) | 0x29 = 0xE9, which is accepted.
bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int len = 0;
    char32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the input fails here, before any byte past the end is read.
    if (i + static_cast<std::size_t>(len) > n) return false;
    for (int k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Example: "\xE0\x80\x80" decodes to 0 with length 3, which is below 0x800, so it is an
    // overlong form and is refused.
    if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += static_cast<std::size_t>(len);
  }
  return true;
}

namespace {

// Converts with iconv; an invalid or truncated sequence becomes U+FFFD and `skip` input bytes are dropped.
std::string Convert(const char* from, std::string_view bytes, std::size_t skip) {
  base::Iconv cd("UTF-8", from);
  // If iconv cannot open the conversion, the bytes are returned unchanged.
  if (!cd.valid()) return std::string(bytes);
  return cd.convertAll(bytes, [skip](std::string& out, const char*& in, std::size_t& inLeft) {
    out += "\xEF\xBF\xBD";
    // The input is stepped over by one unit of the source encoding (skip). The step is capped at
    // the bytes left, so a truncated tail never moves `in` past the end.
    const std::size_t drop = std::min(skip, inLeft);
    in += drop;
    inLeft -= drop;
  });
}

}  // namespace

std::string Cp932ToUtf8(std::string_view bytes) { return Convert("CP932", bytes, 1); }

std::string DecodeText(std::string_view bytes) {
  // A UTF-8 mark is dropped and decoding goes on below. A UTF-16 mark picks the byte order and
  // returns, with skip 2 so one code unit is dropped per bad sequence.
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  else if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE")
    return Convert("UTF-16LE", bytes.substr(2), 2);
  else if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF")
    return Convert("UTF-16BE", bytes.substr(2), 2);
  // Valid UTF-8, including plain ASCII, is tested before the CP932 fallback, so it is kept as it
  // is.
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return Cp932ToUtf8(bytes);
}

std::optional<std::string> ReadTextFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only bad() counts as a failure, because reaching the end of the file is expected here.
  if (in.bad()) return std::nullopt;
  return DecodeText(bytes);
}

}  // namespace shado::form
