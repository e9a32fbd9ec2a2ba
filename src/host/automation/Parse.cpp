/*
 * Parses and formats the text that the host's prompts read and show: reals, 32-bit integers,
 * comma-separated points, and points typed relative to a last point, plus case-insensitive
 * comparison and wildcard matching. ParsePoint and ParseTypedPoint build on ParseReal, so every
 * coordinate follows its decimal-only rule, and FormatPoint builds on FormatReal.
 */
#include "host/automation/Parse.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include "base/Text.h"

namespace shado::host {

namespace {

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

char upperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

}  // namespace

std::optional<double> ParseReal(std::string_view text) {
  text = trimBlanks(text);
  if (text.empty()) return std::nullopt;
  const std::string s(text);
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // end must reach the string's end, so "1.5x" fails, and ERANGE rejects overflow such as "1e999".
  if (end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
  // strtod also reads hexadecimal and "inf"/"nan"; a prompt takes plain decimals only.
  for (char c : s) {
    // "0x1A" is read by strtod but its 'x' is refused here, while "-1.5e3" passes as -1500.
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) {
      return std::nullopt;
    }
  }
  return v;
}

std::optional<std::int32_t> ParseInt(std::string_view text) {
  text = trimBlanks(text);
  if (text.empty()) return std::nullopt;
  std::size_t i = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    i = 1;
  }
  if (i == text.size()) return std::nullopt;
  long long v = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
    // Stopping above 2147483648 keeps long long from overflowing on long digit runs and still lets
    // "-2147483648" through; "2147483648" passes here and fails at the range check after the sign.
    if (v > 2147483648LL) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > 2147483647LL || v < -2147483648LL) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

std::optional<automation::GcadPoint> ParsePoint(std::string_view text) {
  automation::GcadPoint p{0, 0, 0};
  int n = 0;
  while (true) {
    const auto comma = text.find(',');
    const std::string_view part = text.substr(0, comma);
    // A fourth part is refused, so "1,2,3,4" yields nothing, and an empty part as in "1,,2" fails
    // in ParseReal.
    if (n == 3) return std::nullopt;
    auto v = ParseReal(part);
    if (!v) return std::nullopt;
    p[n++] = *v;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  // "1,2" yields {1,2,0}, while a lone "5" fails.
  if (n < 2) return std::nullopt;
  return p;
}

std::string FormatReal(double v) {
  if (std::fabs(v) < 0.00005) v = 0;  // no "-0.0000"
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  return buf;
}

std::string FormatPoint(const automation::GcadPoint& p) {
  return FormatReal(p[0]) + "," + FormatReal(p[1]) + "," + FormatReal(p[2]);
}

std::string Upper(std::string_view s) { return base::ToUpperAscii(s); }

bool IEquals(std::string_view a, std::string_view b) {
  return base::EqualsIgnoreCase(a, b);
}

bool WildMatch(std::string_view pattern, std::string_view text) {
  // star is the pattern index of the last '*' seen, and mark is the text position it was last
  // retried from.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || upperChar(pattern[p]) == upperChar(text[t]))) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (star != std::string_view::npos) {
      // The '*' first matches nothing, and each later mismatch makes it swallow one more
      // character: "A*C" against "abxc" tries 'C' at 'b', then 'x', then matches at 'c'.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::optional<automation::GcadPoint> ParseTypedPoint(std::string_view text, const automation::GcadPoint& last) {
  if (text.empty() || text[0] != '@') return ParsePoint(text);
  text.remove_prefix(1);
  if (const auto lt = text.find('<'); lt != std::string_view::npos) {
    const auto d = ParseReal(text.substr(0, lt));
    const auto a = ParseReal(text.substr(lt + 1));
    if (!d || !a) return std::nullopt;
    // "@10<90" from last {1,1,5} gives about {1,11,5}; the polar form keeps last's z.
    const double r = *a * M_PI / 180;
    return automation::GcadPoint{last[0] + *d * std::cos(r), last[1] + *d * std::sin(r), last[2]};
  }
  const auto d = ParsePoint(text);
  if (!d) return std::nullopt;
  // ParsePoint leaves a missing dz at 0, so "@2,3" from {1,1,5} gives {3,4,5}.
  return automation::GcadPoint{last[0] + (*d)[0], last[1] + (*d)[1], last[2] + (*d)[2]};
}

}  // namespace shado::host
