// Low-level DXF layer: group-code/value tags, the tag reader and writer, text encodings.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace shado::host {

// A load or save failure. line() is the 1-based line of the offending group code or value
// in the input file, or 0 when the failure is not tied to a line (I/O, binary file, ...).
// The message is always well-formed UTF-8 (see printableText).
class DxfError : public std::runtime_error {
 public:
  DxfError(const std::string& what, int line = 0);
  int line() const { return line_; }
  // The message without the "line N: " prefix.
  const std::string& reason() const { return reason_; }

 private:
  int line_;
  std::string reason_;
};

// Text from a file, made fit to quote in a message: well-formed UTF-8 stays as it is, other bytes
// become \xNN, control characters \n, \r, \t or \xNN; text longer than maxChars characters is cut
// and ends in "...".
std::string printableText(std::string_view raw, size_t maxChars = 40);

// One group code with its value, value already decoded to UTF-8.
struct Tag {
  int code = 0;
  std::string value;
  bool operator==(const Tag&) const = default;
};

// Value kind of a group code, as the DXF reference assigns them.
enum class TagKind { String, Double, Int, Handle, Binary };
TagKind tagKind(int code);

// Version number of an $ACADVER string: "AC1009" -> 1009; 0 when unknown.
int acadVersionNumber(std::string_view acadver);

// One tag as it sits in a loaded file: the value is the raw (still encoded) bytes of its line,
// without the line end; line is the 1-based line of the group code.
struct RawTag {
  int code = 0;
  uint32_t line = 0;
  std::string_view value;
  // Byte offset of the first character of the group-code line in the buffer.
  size_t offset = 0;
  // The value as a number, where the check of the loader has read it already; NaN where not.
  double number = std::numeric_limits<double>::quiet_NaN();
};

// Reads ASCII DXF tags from a buffer: LF or CRLF line ends, blanks around codes, 999 comments
// skipped. Throws DxfError with the line number on a malformed code or a value line missing.
class TagReader {
 public:
  explicit TagReader(std::string_view buffer, size_t start = 0, uint32_t firstLine = 1);
  // Reads the next tag (999 comments skipped); false at the end of the buffer.
  bool next(RawTag& tag);
  // Reads the next tag, 999 comments included.
  bool nextWithComments(RawTag& tag) { return readRaw(tag); }
  // Looks at the next tag without consuming it.
  bool peek(RawTag& tag);
  // Where the next tag starts; at the end, the end of the last tag's value line (blank lines
  // and end-of-file marks after it are not part of any tag).
  size_t position() const { return pos_; }
  uint32_t line() const { return line_; }

 private:
  bool readRaw(RawTag& tag);
  std::string_view buf_;
  size_t pos_;
  uint32_t line_;
};

// True when the buffer starts with the binary DXF sentinel.
bool isBinaryDxf(std::string_view buffer);

// Parses numeric tag values; false on text that is not a number (blanks around it are allowed).
// parseDouble takes finite numbers only; parseInt takes whole numbers a 64-bit integer holds,
// written with or without a decimal point ("1.0").
bool parseDouble(std::string_view text, double& out);
bool parseInt(std::string_view text, int64_t& out);
bool parseHandle(std::string_view text, uint64_t& out);
// A numeric tag's value as the model keeps it: 0 where the text is not a number; whole numbers
// beyond the range of int are clamped (the record itself is written back as it came unless changed).
double tagDouble(const RawTag& tag);
int tagInt(const RawTag& tag);
std::string formatHandle(uint64_t handle);
// Shortest text that reads back as the same double (precision <= 0), else that many
// significant digits.
std::string formatDouble(double v, int precision = 0);

// Converts tag text between a drawing's encoding and UTF-8. The encoding comes from the
// version (AC1021 and later: UTF-8) and $DWGCODEPAGE ("ANSI_932", "ANSI_1252", "dos932", ...).
// Reading decodes \U+XXXX escapes; writing escapes characters the code page cannot hold.
class TextCodec {
 public:
  TextCodec();  // UTF-8
  TextCodec(int versionNumber, std::string_view dwgCodepage);
  ~TextCodec();
  TextCodec(const TextCodec&);
  TextCodec& operator=(const TextCodec&);

  bool isUtf8() const { return utf8_; }
  // The iconv name used ("UTF-8", "CP932", "CP1252", ...).
  const std::string& charset() const { return charset_; }
  std::string decode(std::string_view raw) const;
  std::string encode(std::string_view utf8) const;

 private:
  bool utf8_ = true;
  std::string charset_ = "UTF-8";
  struct Iconv;
  std::shared_ptr<Iconv> conv_;
};

// Writes tags as ASCII DXF text in a target encoding.
class TagWriter {
 public:
  TagWriter(std::string& out, const TextCodec& codec, bool crlf = false, int precision = 0);
  void raw(std::string_view bytes) { out_.append(bytes); }
  void tag(int code, std::string_view utf8);       // text, encoded
  void rawTag(int code, std::string_view encoded);  // value already encoded
  void tag(int code, const char* utf8) { tag(code, std::string_view(utf8)); }
  void tag(int code, double v);
  void tag(int code, int v) { integer(code, v); }
  void integer(int code, int64_t v);
  void handle(int code, uint64_t h);
  void point(int code, double x, double y, double z);
  void point2(int code, double x, double y);
  const TextCodec& codec() const { return codec_; }
  int precision() const { return precision_; }
  // Called with each group code just before it is written (not for tags the hook writes itself);
  // an empty function removes the hook.
  void setCodeHook(std::function<void(int)> hook) { hook_ = std::move(hook); }

 private:
  void code(int c);
  void endLine() { out_.append(crlf_ ? "\r\n" : "\n"); }
  std::string& out_;
  const TextCodec& codec_;
  bool crlf_;
  int precision_;
  std::function<void(int)> hook_;
  bool inHook_ = false;
};

}  // namespace shado::host
