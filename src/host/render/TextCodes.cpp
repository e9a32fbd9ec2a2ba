/*
 * Turns the control codes of TEXT and MTEXT strings into the characters they show. mtextPlainText
 * walks the raw UTF-8 bytes, drops grouping braces and formatting codes, and writes line breaks
 * and escapes itself. It hands each run of ordinary bytes to decodeTextCodes, so "%%" codes are
 * decoded inside MTEXT too. Runs end only at a backslash, so a multibyte UTF-8 character is never
 * split.
 */
#include "host/render/TextCodes.h"

#include <cctype>

namespace shado::host {

namespace {

// The cast is needed because passing a negative char, such as a byte of a multibyte UTF-8
// character, to isxdigit is undefined.
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// "\U+XXXX" left in a string (the document decodes these while loading; new text may hold them).
bool unicodeEscape(std::string_view s, size_t i, QString& out, size_t& used) {
  // Exactly four hex digits are read, so only code points up to U+FFFF come out; "\U+00B0" gives
  // U+00B0 with used 7.
  if (i + 7 > s.size() || s[i] != '\\' || (s[i + 1] != 'U' && s[i + 1] != 'u') || s[i + 2] != '+')
    return false;
  for (size_t k = 3; k < 7; ++k)
    if (!isHex(s[i + k])) return false;
  char32_t cp = static_cast<char32_t>(std::stoul(std::string(s.substr(i + 3, 4)), nullptr, 16));
  out += QString::fromUcs4(&cp, 1);
  used = 7;
  return true;
}

}  // namespace

QString decodeTextCodes(std::string_view s) {
  QString raw = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
  // A string holding neither code is returned without a second pass.
  if (!raw.contains(QLatin1String("%%")) && !raw.contains(QLatin1String("\\U+"), Qt::CaseInsensitive))
    return raw;
  QString out;
  out.reserve(raw.size());
  for (qsizetype i = 0; i < raw.size(); ++i) {
    // i + 6 < size guarantees all seven characters exist; i += 6 plus the loop's increment
    // consumes them.
    if (raw[i] == '\\' && i + 6 < raw.size() && (raw[i + 1] == 'U' || raw[i + 1] == 'u') && raw[i + 2] == '+') {
      bool ok = false;
      uint cp = raw.mid(i + 3, 4).toUInt(&ok, 16);
      if (ok && raw.mid(i + 3, 4).size() == 4) {
        char32_t c = cp;
        out += QString::fromUcs4(&c, 1);
        i += 6;
        continue;
      }
    }
    // toLower makes "%%D" a degree sign too; an unknown letter falls through and the '%' is copied
    // literally.
    if (raw[i] == '%' && i + 2 < raw.size() && raw[i + 1] == '%') {
      QChar c = raw[i + 2].toLower();
      if (c == 'd') { out += QChar(0x00B0); i += 2; continue; }
      if (c == 'p') { out += QChar(0x00B1); i += 2; continue; }
      if (c == 'c') { out += QChar(0x00D8); i += 2; continue; }
      if (c == '%') { out += QChar('%'); i += 2; continue; }
      if (c == 'u' || c == 'o' || c == 'k') { i += 2; continue; }
      // "%%065" gives code 65, 'A', and i += 4 consumes five characters; "%%000" is consumed with
      // nothing written.
      if (c.isDigit() && i + 4 < raw.size() && raw[i + 3].isDigit() && raw[i + 4].isDigit()) {
        int code = raw.mid(i + 2, 3).toInt();
        if (code > 0) out += QChar(code);
        i += 4;
        continue;
      }
    }
    out += raw[i];
  }
  return out;
}

QString mtextPlainText(std::string_view s) {
  QString out;
  std::string plain;  // UTF-8 collected between codes
  auto flush = [&] {
    if (!plain.empty()) {
      out += decodeTextCodes(plain);
      plain.clear();
    }
  };
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '{' || c == '}') continue;
    // A backslash as the last byte is kept as an ordinary byte.
    if (c != '\\' || i + 1 >= s.size()) {
      plain += c;
      continue;
    }
    char k = s[i + 1];
    size_t used = 0;
    QString uni;
    if (unicodeEscape(s, i, uni, used)) {
      flush();
      out += uni;
      // used - 1 because the loop's own increment skips the last byte.
      i += used - 1;
      continue;
    }
    switch (k) {
      case 'P':
      case 'N':
      case 'n':
        flush();
        out += QChar('\n');
        ++i;
        break;
      case '~':
        flush();
        out += QChar(0x00A0);
        ++i;
        break;
      case '\\':
      case '{':
      case '}':
        plain += k;
        ++i;
        break;
      case 'L': case 'l': case 'O': case 'o': case 'K': case 'k':
        ++i;
        break;
      case 'S': {
        // Stacked text up to ';': "a^b", "a/b", "a#b".
        size_t end = s.find(';', i + 2);
        if (end == std::string_view::npos) end = s.size();
        std::string part(s.substr(i + 2, end - i - 2));
        for (char& ch : part)
          if (ch == '^' || ch == '#') ch = '/';
        // A tolerance stack "a^ b" keeps its parts apart.
        plain += part;
        // i lands on the ';', which the loop's increment steps past; "\S1#2;" gives "1/2".
        i = end;
        break;
      }
      default:
        if (std::isalpha(static_cast<unsigned char>(k))) {
          // \A1; \C3; \fArial|b0; \H2.5x; \Q15; \T1.2; \W0.8; \p...; and the like.
          size_t end = s.find(';', i + 2);
          // With no ';' the rest of the string is dropped.
          i = end == std::string_view::npos ? s.size() : end;
        } else {
          // Before any other non-letter the backslash is dropped and the character kept.
          plain += k;
          ++i;
        }
        break;
    }
  }
  flush();
  return out;
}

}  // namespace shado::host
