/*
 * Converts the texts of the form's edits to numbers and back. StrToFloat checks the number's shape
 * by hand before std::from_chars does the conversion. Every failure throws EConvertError through
 * Fail, with the untrimmed text in the message.
 */
#include "app/form/Convert.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace shado::form {

// Bytes are compared as unsigned, so UTF-8 bytes above 0x7F are never removed.
std::string Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return std::string(s);
}

namespace {

[[noreturn]] void Fail(std::string_view text, const char* kind) {
  throw EConvertError("'" + std::string(text) + "' は有効な" + kind + "ではありません");
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double StrToFloat(std::string_view text) {
  const std::string t = Trim(text);
  std::size_t i = 0;
  const std::size_t n = t.size();
  if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && IsDigit(t[i])) ++i, ++digits;
  if (i < n && t[i] == '.') {
    ++i;
    while (i < n && IsDigit(t[i])) ++i, ++digits;
  }
  // Integer and fraction digits count together, so ".5" and "5." pass while "." fails.
  if (digits == 0) Fail(text, "浮動小数点数");
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exp = 0;
    while (i < n && IsDigit(t[i])) ++i, ++exp;
    // An exponent mark needs digits after it, so "1e" fails.
    if (exp == 0) Fail(text, "浮動小数点数");
  }
  if (i != n) Fail(text, "浮動小数点数");
  const char* first = t.data();
  // std::from_chars does not take a leading '+', so it is skipped; a '-' is left for from_chars.
  if (*first == '+') ++first;
  double value = 0;
  auto [ptr, ec] = std::from_chars(first, t.data() + n, value);
  // Values too large for a double, such as "1e999", fail here.
  if (ec != std::errc() || ptr != t.data() + n || !std::isfinite(value)) Fail(text, "浮動小数点数");
  return value;
}

int StrToInt(std::string_view text) {
  const std::string t = Trim(text);
  const char* first = t.data();
  const char* last = t.data() + t.size();
  if (first != last && *first == '+') ++first;
  int value = 0;
  auto [ptr, ec] = std::from_chars(first, last, value);
  // An empty text or a lone "+" fails, and so does a value outside int's range.
  if (t.empty() || ec != std::errc() || ptr != last) Fail(text, "整数");
  return value;
}

std::string FormatFloat(const char* format, double value) {
  char buffer[64];
  // snprintf returns the full length it needs. When that is 64 or more, a second buffer with room
  // for the terminator is filled and then cut back to n.
  const int n = std::snprintf(buffer, sizeof buffer, format, value);
  if (n < 0) return {};
  if (static_cast<std::size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<std::size_t>(n));
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), format, value);
  big.resize(static_cast<std::size_t>(n));
  return big;
}

}  // namespace shado::form
