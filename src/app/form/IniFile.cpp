/*
 * Keeps an INI file as a list of sections, each holding its raw lines with the key name pulled
 * out, so ToString gives back every line unchanged except those WriteString rewrote or added.
 * Parse builds that list, the Read family searches it by case-insensitive name across every part
 * of a section, and WriteString edits a matching line in place or inserts a new one. Load and Save
 * wrap Parse and ToString around the file system. The first entry of sections_ holds the lines
 * before any header and has no header of its own.
 */
#include "app/form/IniFile.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "app/form/TextCodec.h"
#include "base/Files.h"

namespace shado::form {
namespace {

// Newline is absent from the set because Parse has already cut lines at '\n'.
std::string_view TrimBlanks(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Only ASCII letters are folded; other bytes, UTF-8 sequences included, must match exactly, so
// "Tenku" equals "TENKU".
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Splits "key=value" into the trimmed key and the trimmed, unquoted value.
bool SplitKeyLine(std::string_view line, std::string_view& key, std::string_view& value) {
  const auto t = TrimBlanks(line);
  // Comment and header lines are never key lines, even when they hold an '='.
  if (t.empty() || t.front() == ';' || t.front() == '#' || t.front() == '[') return false;
  // The first '=' splits, so "a=b=c" gives key "a" and value "b=c".
  const auto eq = t.find('=');
  if (eq == std::string_view::npos) return false;
  key = TrimBlanks(t.substr(0, eq));
  if (key.empty()) return false;
  value = TrimBlanks(t.substr(eq + 1));
  // Only a matching pair is stripped: "'x'" gives x, while "'x\"" and a lone quote are kept as
  // they are.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return true;
}

// A value that would lose blanks or quotes on reading is written in double quotes.
std::string QuoteIfNeeded(std::string_view value) {
  // An empty value is written bare and reads back as empty.
  if (value.empty()) return {};
  const bool edgeBlank = TrimBlanks(value).size() != value.size();
  const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
  // E.g. " a" is written as "\" a\"", and reading strips the added pair and restores the blank;
  // "'x'" is written as "\"'x'\"" and reads back as 'x'.
  if (edgeBlank || quoted) return "\"" + std::string(value) + "\"";
  return std::string(value);
}

}  // namespace

TIniFile TIniFile::Parse(std::string_view text) {
  TIniFile ini;
  // This headerless part always exists, so sections_.back() below is valid even for empty text.
  ini.sections_.push_back({});  // lines before the first header
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    // On the last line pos passes text.size() and ends the loop, so a trailing '\n' adds no empty
    // line.
    pos = end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    const auto t = TrimBlanks(raw);
    if (!t.empty() && t.front() == '[') {
      const auto close = t.find(']');
      TSection s;
      // A header without ']' takes the rest of the line as its name; Header keeps the raw line so
      // ToString writes it unchanged.
      s.Name = std::string(TrimBlanks(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
      s.HasHeader = true;
      s.Header = std::string(raw);
      ini.sections_.push_back(std::move(s));
      continue;
    }
    TLine line;
    line.Raw = std::string(raw);
    std::string_view key, value;
    // Non-key lines such as comments, blanks or text without '=' are still kept as raw lines.
    if (SplitKeyLine(raw, key, value)) {
      line.IsKey = true;
      line.Key = std::string(key);
    }
    ini.sections_.back().Lines.push_back(std::move(line));
  }
  return ini;
}

TIniFile TIniFile::Load(const std::filesystem::path& path) {
  std::error_code ec;
  // An error while checking for the file also sets ec and returns false, so it too gives an empty
  // INI.
  if (!std::filesystem::exists(path, ec)) return {};
  auto text = ReadTextFile(path);
  if (!text) throw std::system_error(std::make_error_code(std::errc::io_error), "cannot read " + path.string());
  return Parse(*text);
}

const TIniFile::TSection* TIniFile::FindSection(std::string_view name) const {
  for (const auto& s : sections_)
    if (s.HasHeader && SameName(s.Name, name)) return &s;
  return nullptr;
}

TIniFile::TSection* TIniFile::FindSection(std::string_view name) {
  for (auto& s : sections_)
    if (s.HasHeader && SameName(s.Name, name)) return &s;
  return nullptr;
}

std::optional<std::string> TIniFile::Read(std::string_view section, std::string_view key) const {
  // A section may be split in several parts of the file; the first key found wins.
  for (const auto& s : sections_) {
    if (!s.HasHeader || !SameName(s.Name, section)) continue;
    for (const auto& line : s.Lines) {
      if (!line.IsKey || !SameName(line.Key, key)) continue;
      std::string_view k, v;
      // The value is split again from Raw, so a value that WriteString quoted reads back without
      // the quotes.
      SplitKeyLine(line.Raw, k, v);
      return std::string(v);
    }
  }
  return std::nullopt;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  auto v = Read(section, key);
  return v ? *v : std::string(def);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
  auto v = Read(section, key);
  if (!v) return def;
  std::string_view s = TrimBlanks(*v);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (!s.empty() && s.front() == '$') {
    base = 16;
    s.remove_prefix(1);
  } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return def;
  long long value = 0;
  // The whole rest must be digits of the base: "$1F" gives 31, "12a" gives def.
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  if (ec != std::errc() || ptr != s.data() + s.size()) return def;
  if (negative) value = -value;
  // The range is checked after the sign is applied, so "-2147483648" is accepted while
  // "2147483648" gives def.
  if (value < INT32_MIN || value > INT32_MAX) return def;
  return static_cast<int>(value);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  auto v = Read(section, key);
  if (!v) return def;
  if (SameName(*v, "true")) return true;
  if (SameName(*v, "false")) return false;
  // Any other text goes through ReadInteger, so "2" gives true and "yes" gives def.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  const std::string line = std::string(key) + "=" + QuoteIfNeeded(value);
  for (auto& s : sections_) {
    if (!s.HasHeader || !SameName(s.Name, section)) continue;
    for (auto& l : s.Lines) {
      if (l.IsKey && SameName(l.Key, key)) {
        // Only the first matching key line is rewritten, the one Read finds; later duplicates stay
        // as they are.
        l.Raw = l.Key + "=" + QuoteIfNeeded(value);  // the key keeps its spelling
        return;
      }
    }
  }
  // Reached only when no key matched; for a section split into parts, FindSection returns the
  // first part, which gets the key.
  TSection* s = FindSection(section);
  if (!s) {
    // A new section is set apart from the text before it by a blank line.
    if (!sections_.empty()) {
      auto& last = sections_.back();
      // A blank line is added only when the last section has a header or lines and does not
      // already end in a blank line.
      if ((last.HasHeader || !last.Lines.empty()) && (last.Lines.empty() || !TrimBlanks(last.Lines.back().Raw).empty()))
        last.Lines.push_back(TLine{});
    }
    TSection fresh;
    fresh.Name = std::string(section);
    fresh.HasHeader = true;
    fresh.Header = "[" + fresh.Name + "]";
    sections_.push_back(std::move(fresh));
    s = &sections_.back();
  }
  // Append after the last non-blank line of the section, so a blank separator stays at its end.
  auto it = s->Lines.end();
  while (it != s->Lines.begin() && TrimBlanks(std::prev(it)->Raw).empty()) --it;
  // E.g. for lines "a=1" and "" the new key goes between them, keeping the blank before whatever
  // follows.
  s->Lines.insert(it, TLine{line, std::string(key), true});
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  // Stored as 1 or 0, which ReadBool reads back through ReadInteger.
  WriteString(section, key, value ? "1" : "0");
}


std::vector<std::string> TIniFile::Sections() const {
  std::vector<std::string> names;
  for (const auto& s : sections_) {
    if (!s.HasHeader) continue;
    bool seen = false;
    // Names differing only in ASCII case count once, spelled as first seen.
    for (const auto& n : names) seen = seen || SameName(n, s.Name);
    if (!seen) names.push_back(s.Name);
  }
  return names;
}

std::vector<std::string> TIniFile::Keys(std::string_view section) const {
  std::vector<std::string> keys;
  for (const auto& s : sections_) {
    if (!s.HasHeader || !SameName(s.Name, section)) continue;
    // Keys of every part of the section are collected, duplicates included.
    for (const auto& l : s.Lines)
      if (l.IsKey) keys.push_back(l.Key);
  }
  return keys;
}

std::string TIniFile::ToString() const {
  std::string out;
  for (const auto& s : sections_) {
    if (s.HasHeader) {
      out += s.Header;
      out += '\n';
    }
    for (const auto& l : s.Lines) {
      out += l.Raw;
      out += '\n';
    }
  }
  return out;
}

void TIniFile::Save(const std::filesystem::path& path) const {
  // A bare file name saves into the current folder.
  const auto dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) throw std::system_error(ec, "cannot create " + dir.string());

  base::WriteFileAtomically(path.string(), ToString());
}

}  // namespace shado::form
