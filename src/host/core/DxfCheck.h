// The loader's grammar checked on DXF text as it is written, and the number checks of tag values
// that the loader and the check share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/core/Dxf.h"

namespace shado::host {

// Whether a tag's value is what its group code needs (numbers for number groups, integers for
// integer groups); other groups take any text. On false, needs says what was needed.
bool tagValueFits(int code, std::string_view value, const char*& needs);
// The same check of a tag read from a buffer; a number it reads on the way is kept in the tag.
bool tagValueFits(RawTag& tag, const char*& needs);
// The error the loader reports for such a value (its line is that of the value).
DxfError badTagValue(int code, std::string_view value, const char* needs, uint32_t codeLine);

// Checks DXF text as it is produced, piece by piece, against the grammar the loader accepts:
// the tags, the values of number groups, and the sections, tables and blocks around the records.
// It holds no more than one tag of the text; what the loader would reject it rejects with the
// loader's message and line. modelEntities() counts what the loader would put into model space.
class DxfStreamCheck {
 public:
  DxfStreamCheck();
  ~DxfStreamCheck();
  // Throws DxfError where the text so far already cannot be read.
  void feed(std::string_view bytes);
  // The end of the text; throws DxfError when the whole would not read.
  void finish();
  size_t modelEntities() const { return entities_; }

 private:
  void start();
  void chunk(std::string_view s, bool atEnd);
  void onTag(int code, std::string_view value);
  void onRecord();
  void trailing(std::string_view s);
  [[noreturn]] void fail(const std::string& what) const;
  enum class State { Top, SectionEnd, Raw, Tables, Table, Blocks, Block, Entities };
  enum class Follow { None, Vertices, Attribs };
  std::string carry_;           // an unfinished tag from the last piece
  std::string head_;            // the first bytes, until the binary mark can be ruled out
  bool started_ = false, done_ = false, inTrailing_ = false, anyRecord_ = false;
  uint32_t line_ = 1, trailingLine_ = 0, recordLine_ = 0;
  std::string type_, name_;     // the record being read: its type and first group 2
  bool haveName_ = false, inRecord_ = false;
  State state_ = State::Top;
  Follow follow_ = Follow::None;
  std::string section_, container_;
  std::vector<std::string> sections_;
  size_t entities_ = 0;
};

}  // namespace shado::host
