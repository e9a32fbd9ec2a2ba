// A small INI file: sections of key=value lines, read and rewritten without losing anything it does not
// know (other sections, other keys, comments, the order of lines).
//
// Reading follows the usual INI conventions: section and key names are compared without regard to ASCII
// case, blanks around names and values are ignored, a value enclosed in matching quotes loses them, lines
// starting with ';' are comments, and the first of several equal keys wins.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shado::form {

class TIniFile {
 public:
  TIniFile() = default;

  // Parses UTF-8 text (line ends LF or CRLF).
  static TIniFile Parse(std::string_view text);
  // Reads a file (decoded with DecodeText); a missing file gives an empty INI. Other read errors throw
  // std::system_error.
  static TIniFile Load(const std::filesystem::path& path);

  std::optional<std::string> Read(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  // Integers in decimal, or hexadecimal with "$" or "0x"; a missing or malformed value gives def.
  int ReadInteger(std::string_view section, std::string_view key, int def) const;
  // Booleans are integers (0 false, anything else true); "true" and "false" are accepted as well.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;

  // Replaces the value of the key, or appends the key to its section (a new section goes at the end).
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  void WriteBool(std::string_view section, std::string_view key, bool value);

  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(std::string_view section) const;

  // The file's text, UTF-8 with LF line ends.
  std::string ToString() const;
  // Writes the file atomically: a temporary file in the same folder, flushed, then renamed over the old
  // one. Creates the folder when it is missing. Throws std::system_error on failure (the old file stays).
  void Save(const std::filesystem::path& path) const;

 private:
  struct TLine {
    std::string Raw;  // the line as read (kept for comments and unknown lines)
    std::string Key;  // empty when the line is not a key line
    bool IsKey = false;
  };
  struct TSection {
    std::string Name;
    bool HasHeader = false;  // false only for lines before the first section header
    std::string Header;
    std::vector<TLine> Lines;
  };
  std::vector<TSection> sections_;

  const TSection* FindSection(std::string_view name) const;
  TSection* FindSection(std::string_view name);
};

}  // namespace shado::form
