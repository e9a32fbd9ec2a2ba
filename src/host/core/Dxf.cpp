/*
 * Reads and writes text DXF as pairs of lines, a group code and then its value. tagKind sorts each
 * code into the kind of value it carries, and strict parsers for numbers and hex handles check and
 * convert those values. TagReader walks a buffer one tag at a time, keeping a byte position and a
 * line counter, and peek restores both afterwards. TextCodec converts between a legacy code page
 * and UTF-8, with \U+XXXX escapes for characters the code page lacks. TagWriter emits tags in the
 * same layout the reader's fast path expects.
 */
#include "host/core/Dxf.h"
#include "host/core/DxfCheck.h"


#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>

#include "base/Iconv.h"
#include "base/Text.h"

namespace shado::host {

namespace {

// Length of the well-formed UTF-8 sequence at s[i] (no overlong forms, no surrogates, nothing
// above U+10FFFF), 0 when there is none.
size_t utf8Length(std::string_view s, size_t i) {
  // A lead byte picks the length: C2..DF gives 2, E0..EF gives 3 and F0..F4 gives 4. C0, C1, F5
  // and above and stray continuation bytes give 0. For example, "é" as C3 A9 is 2 bytes.
  auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = at(i);
  if (c < 0x80) return 1;
  size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k)
    if ((at(i + k) & 0xC0) != 0x80) return 0;
  unsigned char c1 = at(i + 1);
  // The second byte's limits reject overlong forms and the out-of-range cases. For example, E0 80
  // 80 is turned away because its second byte is below A0.
  if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F) || (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F))
    return 0;
  return len;
}

}  // namespace

// Counts characters, not bytes: each well-formed multi-byte sequence and each escaped byte counts
// as one. With maxChars 2, "abc" becomes "ab...", while "ab" stays "ab" because the cut-off is
// only checked when more input remains.
std::string printableText(std::string_view raw, size_t maxChars) {
  std::string out;
  out.reserve(std::min(raw.size(), maxChars) + 8);
  size_t chars = 0;
  for (size_t i = 0; i < raw.size();) {
    if (chars == maxChars) {
      out += "...";
      break;
    }
    ++chars;
    unsigned char c = static_cast<unsigned char>(raw[i]);
    size_t len = utf8Length(raw, i);
    // Only printable ASCII and well-formed multi-byte sequences are copied as they are. Control
    // bytes, DEL and bytes outside any valid sequence fall through to the escapes.
    if (len > 1 || (len == 1 && c >= 0x20 && c != 0x7F)) {
      out.append(raw.substr(i, len));
      i += len;
      continue;
    }
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else {
      // An unnamed byte is written as two upper-case hex digits, so 0x1B becomes "\x1B".
      static const char hex[] = "0123456789ABCDEF";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
    ++i;
  }
  return out;
}

// The "line N: " prefix appears only for positive lines, and reason_ keeps the text without it.
// npos disables truncation.
DxfError::DxfError(const std::string& what, int line)
    : std::runtime_error(line > 0 ? "line " + std::to_string(line) + ": " + printableText(what, std::string::npos)
                                  : printableText(what, std::string::npos)),
      line_(line),
      reason_(printableText(what, std::string::npos)) {}

// Code ranges not listed here, negative codes included, fall to String.
static constexpr TagKind kindOf(int c) {
  if (c >= 10 && c <= 59) return TagKind::Double;
  if (c >= 60 && c <= 99) return TagKind::Int;
  if (c == 105) return TagKind::Handle;
  if (c >= 110 && c <= 149) return TagKind::Double;
  if (c >= 160 && c <= 179) return TagKind::Int;
  if (c >= 210 && c <= 239) return TagKind::Double;
  if (c >= 270 && c <= 299) return TagKind::Int;
  if (c >= 310 && c <= 319) return TagKind::Binary;
  if (c >= 320 && c <= 369) return TagKind::Handle;
  if (c >= 370 && c <= 389) return TagKind::Int;
  if (c >= 390 && c <= 399) return TagKind::Handle;
  if (c >= 400 && c <= 409) return TagKind::Int;
  if (c >= 420 && c <= 429) return TagKind::Int;
  if (c >= 440 && c <= 459) return TagKind::Int;
  if (c >= 460 && c <= 469) return TagKind::Double;
  if (c >= 480 && c <= 481) return TagKind::Handle;
  if (c == 1004) return TagKind::Binary;
  if (c >= 1010 && c <= 1059) return TagKind::Double;
  if (c >= 1060 && c <= 1071) return TagKind::Int;
  return TagKind::String;
}

namespace {
// Built at compile time, so tagKind costs one array lookup instead of a chain of range tests.
struct KindTable {
  TagKind kinds[1072];
  constexpr KindTable() : kinds() {
    for (int c = 0; c < 1072; ++c) kinds[c] = kindOf(c);
  }
};
constexpr KindTable kKinds;
}  // namespace

// Outside 0..1071 the answer is String, the same as kindOf returns there.
TagKind tagKind(int c) { return c >= 0 && c < 1072 ? kKinds.kinds[c] : TagKind::String; }

int acadVersionNumber(std::string_view v) {
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  // Needs at least six characters after trimming and the "AC" prefix. from_chars reads the leading
  // digits, so "AC1015" gives 1015, and a non-digit right after "AC" gives 0.
  if (v.size() < 6 || v.substr(0, 2) != "AC") return 0;
  int n = 0;
  auto r = std::from_chars(v.data() + 2, v.data() + v.size(), n);
  return r.ec == std::errc() ? n : 0;
}

// A carriage return is trimmed only at the end, where it is left over from a CRLF line end.
static std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Reads the run of decimal digits at p on into m (m * 10 + digit each; m wraps for long runs).
static inline void digitRun(const char*& p, const char* end, uint64_t& m) {
  for (; p != end && static_cast<unsigned>(*p - '0') < 10; ++p) m = m * 10 + static_cast<uint64_t>(*p - '0');
}

// Plain decimals of up to 15 digits with up to 22 after the point: the digits as an integer and
// the power of ten are both exact doubles, so one division gives the correctly rounded value,
// the same that from_chars gives.
static bool plainDouble(std::string_view s, double& out) {
  // Powers up to 1e22 are exactly representable doubles, which is what makes the single division
  // exact enough.
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char* p = s.data();
  const char* const end = p + s.size();
  // Only '-' is taken here; a '+', blanks or an exponent make the fast path fail and leave the
  // work to from_chars.
  const bool neg = p != end && *p == '-';
  p += neg;
  const char* const first = p;
  uint64_t m = 0;  // wraps for long runs of digits, which are turned away below
  digitRun(p, end, m);
  size_t digits = static_cast<size_t>(p - first), frac = 0;
  if (digits == 0) return false;
  if (p != end) {
    if (*p != '.') return false;
    const char* const point = ++p;
    digitRun(p, end, m);
    frac = static_cast<size_t>(p - point);
    // "5." and ".5" are both refused: digits are required before and after the point.
    if (p != end || frac == 0) return false;
    digits += frac;
  }
  if (digits > 15 || frac > 22) return false;
  // For example, "-12.5" gives m = 125 and frac = 1, so 125 / 10 = 12.5, then negated.
  double v = static_cast<double>(m) / kPow10[frac];
  out = neg ? -v : v;
  return true;
}

bool parseDouble(std::string_view text, double& out) {
  // from_chars does not take a leading '+', so it is stripped before the full parse.
  if (plainDouble(text, out)) return true;
  text = trimBlanks(text);
  if (text.empty()) return false;
  if (text.front() == '+') text.remove_prefix(1);
  // Only finite numbers: "nan" and "inf" are no DXF numbers, and nothing downstream expects them.
  double v;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be consumed, so "1.5x" fails rather than giving 1.5.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool parseInt(std::string_view text, int64_t& out) {
  text = trimBlanks(text);
  if (text.empty()) return false;
  if (text.front() == '+') text.remove_prefix(1);
  auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  // For example, "1.0" stops from_chars at the point, so it goes on to the decimal path and yields
  // 1. "1.5" is refused by the trunc test.
  if (r.ec == std::errc() && r.ptr == text.data() + text.size()) return true;
  // Some writers put a decimal point into integer groups ("1.0"). Whole numbers only, and only
  // those a 64-bit integer holds: 2^63 itself and beyond (and NaN) are not integers here.
  double d;
  if (!parseDouble(text, d) || !(d >= -0x1p63 && d < 0x1p63) || d != std::trunc(d)) return false;
  out = static_cast<int64_t>(d);
  return true;
}

// The common shapes of numbers ("-12", "3.25") are recognised without converting them; anything
// else goes through the full parse, so that what is accepted is exactly what parseDouble and
// parseInt accept.
static bool plainDecimal(std::string_view s, bool integer) {
  size_t i = 0, n = s.size();
  // The 64-character cap keeps the shortcut to short values; anything longer still gets the full
  // parse.
  if (n == 0 || n > 64) return false;
  if (s[0] == '-') ++i;
  size_t digits = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (digits == 0) return false;
  // Eighteen digits always fit in int64, so these need no range check. Longer runs go to parseInt,
  // which can fail on overflow.
  if (i == n) return integer ? digits <= 18 : true;
  if (integer || s[i] != '.') return false;
  ++i;
  size_t frac = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++frac;
  return frac > 0 && i == n;
}

// needs receives the wording for the error message. Only Double and Int kinds are checked; string,
// handle and binary values always fit.
bool tagValueFits(int code, std::string_view value, const char*& needs) {
  switch (tagKind(code)) {
    case TagKind::Double: {
      double v;
      needs = "a number";
      return plainDecimal(value, false) || parseDouble(value, v);
    }
    case TagKind::Int: {
      int64_t v;
      needs = "an integer";
      return plainDecimal(value, true) || parseInt(value, v);
    }
    default:
      return true;
  }
}

bool tagValueFits(RawTag& t, const char*& needs) {
  switch (tagKind(t.code)) {
    case TagKind::Double:
      // On success plainDouble stores the value in t.number, so tagDouble need not parse it again.
      // On failure t.number is left untouched.
      return plainDouble(t.value, t.number) || tagValueFits(t.code, t.value, needs);
    case TagKind::Int:
      return tagValueFits(t.code, t.value, needs);
    default:
      return true;
  }
}

DxfError badTagValue(int code, std::string_view value, const char* needs, uint32_t codeLine) {
  // The code line is codeLine and its value sits on the next line, so the error reports codeLine +
  // 1.
  return DxfError("group code " + std::to_string(code) + " needs " + needs + ", found '" + printableText(value) + "'",
                  static_cast<int>(codeLine + 1));
}

double tagDouble(const RawTag& tag) {
  // NaN means nothing was cached, as readRaw leaves it. A value that does not parse gives 0.
  if (!std::isnan(tag.number)) return tag.number;
  double v = 0;
  parseDouble(tag.value, v);
  return v;
}

int tagInt(const RawTag& tag) {
  int64_t v = 0;
  parseInt(tag.value, v);
  // Out-of-range values saturate, so 5000000000 becomes INT_MAX. Unparseable text gives 0.
  return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

bool parseHandle(std::string_view text, uint64_t& out) {
  text = trimBlanks(text);
  // Sixteen hex digits is the most a uint64_t holds. A "0x" prefix fails because from_chars stops
  // at the 'x'.
  if (text.empty() || text.size() > 16) return false;
  auto r = std::from_chars(text.data(), text.data() + text.size(), out, 16);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

std::string formatHandle(uint64_t h) {
  char buf[20];
  // Twenty bytes cover the sixteen hex digits of any uint64_t. The result is upper case, so 255
  // becomes "FF".
  auto r = std::to_chars(buf, buf + sizeof buf, h, 16);
  return base::ToUpperAscii(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

std::string formatDouble(double v, int precision) {
  // Negative zero also compares equal to 0, so it is written as "0.0".
  if (v == 0) return "0.0";
  char buf[64];
  // Precision is capped at 17 digits. Without a precision, to_chars writes the shortest text that
  // reads back to the same double.
  std::to_chars_result r = precision > 0
      ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, std::min(precision, 17))
      : std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, r.ptr);
  // Integral output such as "12" becomes "12.0". Exponent forms and "inf"/"nan" (which contain
  // 'n') are left as they are.
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

// ---------------------------------------------------------------- reader

TagReader::TagReader(std::string_view buffer, size_t start, uint32_t firstLine)
    : buf_(buffer), pos_(start), line_(firstLine) {}

bool isBinaryDxf(std::string_view b) {
  // Only the 18-byte sentinel at the start is checked.
  return b.size() >= 18 && b.substr(0, 18) == "AutoCAD Binary DXF";
}

// The first line end in [p, end), nullptr when there is none. Lines are short: eight bytes at a
// time finds it sooner than memchr, which takes over for a long line.
static const char* lineEnd(const char* p, const char* end) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull, kLf = kOnes * '\n';
  // Words are scanned only within the first 32 bytes; a longer line goes to memchr below.
  const char* const stop = end - p > 32 ? p + 32 : end;
  if constexpr (std::endian::native == std::endian::little) {
    for (; stop - p >= 8; p += 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      // XOR with repeated '\n' turns each line-feed byte into zero, so finding a line end becomes
      // finding a zero byte.
      w ^= kLf;
      // The lowest byte that is zero sets its high bit here (bytes above it may be wrong).
      if (const uint64_t z = (w - kOnes) & ~w & kHigh) return p + (std::countr_zero(z) >> 3);
    }
  }
  // Covers the tail of the first 32 bytes, shorter than a word, and the whole span on big-endian
  // hosts.
  for (; p < stop; ++p)
    if (*p == '\n') return p;
  return p < end ? static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))) : nullptr;
}

// Three paths are tried in turn: a fixed three-character code line, a short all-digit code line,
// then a general parse that throws on bad input. The first two only ever accept what the third
// would accept.
bool TagReader::readRaw(RawTag& t) {
  // Skip blank lines at the very end of the file.
  size_t p = pos_;
  const size_t n = buf_.size();
  if (p >= n) return false;
  const char* base = buf_.data();
  // The value line after the code line that ends at codeEnd (a line end there), when there is one.
  auto value = [&](int code, size_t codeEnd) {
    const size_t vStart = codeEnd + 1;
    // A missing value line makes this return false, so the general path below reports the error.
    if (vStart >= n) return false;
    const char* nl2 = lineEnd(base + vStart, base + n);
    const size_t vEnd = nl2 ? static_cast<size_t>(nl2 - base) : n;
    size_t valEnd = vEnd;
    if (valEnd > vStart && base[valEnd - 1] == '\r') --valEnd;
    t.code = code;
    t.line = line_;
    // offset marks the start of the code line, not of the value.
    t.offset = p;
    t.value = std::string_view(base + vStart, valEnd - vStart);
    // NaN marks the number as not yet parsed; tagValueFits and tagDouble rely on this.
    t.number = std::numeric_limits<double>::quiet_NaN();
    pos_ = nl2 ? vEnd + 1 : n;
    line_ += 2;
    return true;
  };
  // The code line as writers mostly put it: three characters, digits with blanks before them.
  if (n - p >= 4 && base[p + 3] == '\n') {
    auto digit = [](char c) { return static_cast<unsigned>(c - '0') < 10; };
    const char a = base[p], b = base[p + 1], c = base[p + 2];
    if (digit(c)) {
      int code = c - '0';
      bool plain = true;
      if (digit(b)) {
        code += 10 * (b - '0');
        if (digit(a)) code += 100 * (a - '0');
        else plain = a == ' ';
      } else {
        plain = a == ' ' && b == ' ';
      }
      if (plain && value(code, p + 3)) return true;
    }
  }
  const char* nl = lineEnd(base + p, base + n);
  size_t codeEnd = nl ? static_cast<size_t>(nl - base) : n;
  // The usual code line: blanks, then digits, then the line end.
  {
    size_t q = p;
    while (q < codeEnd && base[q] == ' ') ++q;
    size_t end = codeEnd > q && base[codeEnd - 1] == '\r' ? codeEnd - 1 : codeEnd;
    // Up to four digits after leading spaces, with no tabs, and at most 1071. A line such as
    // "1071\r" qualifies, but a code line without a line end goes on to the general path.
    if (q < end && end - q <= 4) {
      int code = 0;
      size_t k = q;
      while (k < end && base[k] >= '0' && base[k] <= '9') code = code * 10 + (base[k++] - '0');
      if (k == end && code <= 1071 && nl && value(code, codeEnd)) return true;
    }
  }
  std::string_view codeText = trimBlanks(buf_.substr(p, codeEnd - p));
  if (codeText.empty()) {
    // Only trailing whitespace left: a normal end of the buffer.
    size_t q = p;
    // NUL and 0x1A bytes also count as trailing padding.
    while (q < n && (base[q] == ' ' || base[q] == '\t' || base[q] == '\r' || base[q] == '\n' ||
                     base[q] == '\0' || base[q] == 0x1a)) ++q;
    // The position stays after the last tag, so that a record's span ends with its last line.
    if (q == n) return false;
    throw DxfError("empty line where a group code was expected", static_cast<int>(line_));
  }
  int code = 0;
  auto r = std::from_chars(codeText.data(), codeText.data() + codeText.size(), code);
  // Anything but a whole number in 0..1071 is an error, "-5" and "12a" included.
  if (r.ec != std::errc() || r.ptr != codeText.data() + codeText.size() || code < 0 || code > 1071) {
    throw DxfError("invalid group code '" + printableText(codeText) + "'", static_cast<int>(line_));
  }
  t.code = code;
  t.line = line_;
  t.offset = p;
  if (!nl) throw DxfError("file ends after group code " + std::to_string(code) + " (value missing)",
                          static_cast<int>(line_));
  size_t vStart = codeEnd + 1;
  const char* nl2 = static_cast<const char*>(std::memchr(base + vStart, '\n', n - vStart));
  size_t vEnd = nl2 ? static_cast<size_t>(nl2 - base) : n;
  if (vStart >= n)
    throw DxfError("file ends after group code " + std::to_string(code) + " (value missing)",
                   static_cast<int>(line_));
  size_t valEnd = vEnd;
  if (valEnd > vStart && base[valEnd - 1] == '\r') --valEnd;
  t.value = buf_.substr(vStart, valEnd - vStart);
  t.number = std::numeric_limits<double>::quiet_NaN();
  pos_ = nl2 ? vEnd + 1 : n;
  line_ += 2;
  return true;
}

bool TagReader::next(RawTag& t) {
  while (readRaw(t)) {
    // Code 999 tags are skipped, so callers never see them.
    if (t.code != 999) return true;
  }
  return false;
}

bool TagReader::peek(RawTag& t) {
  // The position and line are restored, so the next call to next returns the same tag. Errors from
  // readRaw still propagate.
  size_t p = pos_;
  uint32_t l = line_;
  bool ok = next(t);
  pos_ = p;
  line_ = l;
  return ok;
}

// ---------------------------------------------------------------- encodings

struct TextCodec::Iconv {
  // Both directions are opened once per charset. The mutex serialises their use, because copies of
  // a TextCodec share this object.
  explicit Iconv(const std::string& charset) : toUtf8("UTF-8", charset.c_str()), fromUtf8(charset.c_str(), "UTF-8") {}
  base::Iconv toUtf8;
  base::Iconv fromUtf8;
  std::mutex mutex;
};

static std::string charsetOf(std::string_view cp) {
  // For example, "ANSI_1252" and "DOS1252" both give "CP1252", and "ANSI_1361" gives "JOHAB".
  // Empty or unknown names give "CP1252".
  const std::string u = base::ToUpperAscii(trimBlanks(cp));
  if (u.empty()) return "CP1252";
  if (u == "UTF-8" || u == "UTF8") return "UTF-8";
  auto num = [&](std::string_view prefix) -> std::string {
    return u.compare(0, prefix.size(), prefix) == 0 ? u.substr(prefix.size()) : std::string();
  };
  std::string n = num("ANSI_");
  if (n.empty()) n = num("DOS");
  if (!n.empty()) {
    if (n == "1361") return "JOHAB";
    return "CP" + n;
  }
  // "ISO8859-1", "ISO8859_1" and "ISO88591" all become "ISO-8859-1".
  if (u.compare(0, 7, "ISO8859") == 0) return "ISO-8859-" + u.substr(u.find_first_of("0123456789", 7) == std::string::npos ? 7 : (u[7] == '-' || u[7] == '_' ? 8 : 7));
  if (u == "MACINTOSH" || u == "MAC-ROMAN") return "MACINTOSH";
  if (u == "BIG5") return "BIG5";
  if (u == "GB2312") return "CP936";
  return "CP1252";
}

TextCodec::TextCodec() = default;
TextCodec::~TextCodec() = default;
TextCodec::TextCodec(const TextCodec&) = default;
TextCodec& TextCodec::operator=(const TextCodec&) = default;

TextCodec::TextCodec(int versionNumber, std::string_view dwgCodepage) {
  // From version 1021 on, and for a UTF-8 code page, the codec stays as default-constructed.
  if (versionNumber >= 1021) return;
  std::string cs = charsetOf(dwgCodepage);
  if (cs == "UTF-8") return;
  auto conv = std::make_shared<Iconv>(cs);
  // If iconv cannot open either direction, the codec falls back to CP1252.
  if (!conv->toUtf8.valid() || !conv->fromUtf8.valid()) {
    cs = "CP1252";
    conv = std::make_shared<Iconv>(cs);
  }
  utf8_ = false;
  charset_ = cs;
  conv_ = std::move(conv);
}

// Decodes \U+XXXX escapes (four hex digits) in UTF-8 text.
static std::string unescapeUnicode(std::string_view s) {
  if (s.find("\\U+") == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    // Needs exactly four hex digits after "\U+", so "\U+00E9" becomes "é". A malformed escape is
    // copied literally.
    if (s[i] == '\\' && i + 7 <= s.size() && s[i + 1] == 'U' && s[i + 2] == '+') {
      uint32_t cp = 0;
      auto r = std::from_chars(s.data() + i + 3, s.data() + i + 7, cp, 16);
      if (r.ec == std::errc() && r.ptr == s.data() + i + 7) {
        base::AppendUtf8(out, cp);
        i += 7;
        continue;
      }
    }
    out += s[i++];
  }
  return out;
}

static bool isAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::string TextCodec::decode(std::string_view raw) const {
  // ASCII text is identical in every supported code page, so it skips iconv and the lock.
  if (utf8_ || isAscii(raw)) return unescapeUnicode(raw);
  std::lock_guard lock(conv_->mutex);
  const std::string out = conv_->toUtf8.convertAll(raw, [](std::string& o, const char*& in, size_t& inLeft) {
    // A byte the code page does not define: keep it as the Latin-1 character of that value.
    base::AppendUtf8(o, static_cast<unsigned char>(*in));
    ++in;
    --inLeft;
  });
  return unescapeUnicode(out);
}

static uint32_t nextCodePoint(std::string_view s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // Lenient decoding: a byte that cannot start a sequence, or a sequence cut short by the end,
  // counts as a single byte. For example, C3 A9 yields 0xE9.
  int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  if (i + len > s.size()) len = 1;
  uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += len;
  return cp;
}

std::string TextCodec::encode(std::string_view utf8) const {
  if (utf8_ || isAscii(utf8)) return std::string(utf8);
  std::lock_guard lock(conv_->mutex);
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    size_t start = i;
    uint32_t cp = nextCodePoint(utf8, i);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    // Each non-ASCII code point is converted on its own, and reset clears any shift state left by
    // the previous one.
    conv_->fromUtf8.reset();
    const char* in = utf8.data() + start;
    size_t inLeft = i - start;
    char buf[16];
    char* o = buf;
    size_t oLeft = sizeof buf;
    size_t rc = conv_->fromUtf8.convert(in, inLeft, o, oLeft);
    // For example, under CP1252 "é" becomes one byte, while U+4E2D is written as "\U+4E2D".
    if (rc == static_cast<size_t>(-1) || inLeft != 0 || rc > 0) {
      // Not in the code page (or only approximated): write the escape.
      char esc[16];
      std::snprintf(esc, sizeof esc, "\\U+%04X", cp);
      out += esc;
    } else {
      out.append(buf, static_cast<size_t>(o - buf));
    }
  }
  return out;
}

// ---------------------------------------------------------------- writer

TagWriter::TagWriter(std::string& out, const TextCodec& codec, bool crlf, int precision)
    : out_(out), codec_(codec), crlf_(crlf), precision_(precision) {}

void TagWriter::code(int c) {
  // The hook runs before each group code. inHook_ keeps tags the hook writes itself from calling
  // it again.
  if (hook_ && !inHook_) {
    inHook_ = true;
    hook_(c);
    inHook_ = false;
  }
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, c);
  size_t len = static_cast<size_t>(r.ptr - buf);
  // Codes are right-aligned to three characters ("  0"), the shape readRaw's fast path recognises.
  if (len < 3) out_.append(3 - len, ' ');
  out_.append(buf, len);
  endLine();
}

// A value is one line: line ends and NUL inside text are written as \U+ escapes, which the
// reader turns back into the same characters; in other values they are line-end debris.
static bool breaksLine(std::string_view v) { return v.find_first_of(std::string_view("\r\n\0", 3)) != v.npos; }

static std::string oneLine(std::string_view v, bool text) {
  std::string out;
  out.reserve(v.size() + 16);
  for (char c : v) {
    if (c != '\r' && c != '\n' && c != '\0') out += c;
    else if (text) out += c == '\r' ? "\\U+000D" : c == '\n' ? "\\U+000A" : "\\U+0000";
  }
  return out;
}

void TagWriter::tag(int c, std::string_view utf8) {
  code(c);
  std::string safe;
  // safe owns the escaped copy that utf8 then points into, so it must outlive the append below.
  if (breaksLine(utf8)) utf8 = safe = oneLine(utf8, true);
  if (codec_.isUtf8() || isAscii(utf8))
    out_.append(utf8);
  else
    out_.append(codec_.encode(utf8));
  endLine();
}

void TagWriter::rawTag(int c, std::string_view encoded) {
  code(c);
  // The value is already in the file's encoding. Line breaks become escapes only for string codes
  // and are dropped for the other kinds.
  if (breaksLine(encoded)) out_.append(oneLine(encoded, tagKind(c) == TagKind::String));
  else out_.append(encoded);
  endLine();
}

void TagWriter::tag(int c, double v) {
  code(c);
  out_.append(formatDouble(v, precision_));
  endLine();
}

void TagWriter::integer(int c, int64_t v) {
  code(c);
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  size_t len = static_cast<size_t>(r.ptr - buf);
  // Codes 60..79 are padded to width six, so 1 is written as "     1".
  if (c >= 60 && c <= 79 && len < 6) out_.append(6 - len, ' ');
  out_.append(buf, len);
  endLine();
}

void TagWriter::handle(int c, uint64_t h) {
  code(c);
  out_.append(formatHandle(h));
  endLine();
}

void TagWriter::point(int c, double x, double y, double z) {
  tag(c, x);
  // The y and z parts go to c + 10 and c + 20, for example codes 10, 20 and 30.
  tag(c + 10, y);
  tag(c + 20, z);
}

void TagWriter::point2(int c, double x, double y) {
  tag(c, x);
  tag(c + 10, y);
}

}  // namespace shado::host
