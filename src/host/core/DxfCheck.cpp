// The loader's grammar, checked on text as it streams out of the writer (DxfStreamCheck).
// Mirrors TagReader (tags), the Parser of DocumentLoad.cpp (records and their number values)
// and loadInto with its section readers (what may follow what); keep them in step.
#include <algorithm>
#include <charconv>
#include <cstring>

#include "host/core/DxfCheck.h"

namespace shado::host {

namespace {

// Strips spaces and tabs from both ends and a CR from the end, so a CRLF code line or a padded
// code compares as its bare text.
std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// These are the bytes allowed after the last tag: blanks, line ends, NUL and 0x1a.
bool endSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0' || c == 0x1a; }

}  // namespace

DxfStreamCheck::DxfStreamCheck() = default;
DxfStreamCheck::~DxfStreamCheck() = default;

// Grammar errors point at the group code 0 of the record being judged, not at the current line.
void DxfStreamCheck::fail(const std::string& what) const { throw DxfError(what, static_cast<int>(recordLine_)); }

void DxfStreamCheck::feed(std::string_view s) {
  if (done_ || s.empty()) return;
  if (!started_) {
    // The binary mark is looked for before anything is read, as the loader does.
    head_.append(s);
    // Nothing is checked until 18 bytes are held; shorter text waits for more pieces or for
    // finish().
    if (head_.size() < 18) return;
    start();
    return;
  }
  if (!carry_.empty()) {
    // Complete the carried tag: its code line and its value line.
    size_t have = static_cast<size_t>(std::count(carry_.begin(), carry_.end(), '\n'));
    size_t used = 0;
    while (have < 2 && used < s.size()) {
      const void* nl = std::memchr(s.data() + used, '\n', s.size() - used);
      size_t end = nl ? static_cast<size_t>(static_cast<const char*>(nl) - s.data()) + 1 : s.size();
      carry_.append(s.substr(used, end - used));
      used = end;
      if (nl) ++have;
    }
    if (have < 2) return;
    std::string tag;
    tag.swap(carry_);
    chunk(tag, false);
    s.remove_prefix(used);
  }
  chunk(s, false);
}

void DxfStreamCheck::start() {
  // This is set before the replay so feed() takes the normal path instead of buffering the head
  // again.
  started_ = true;
  if (isBinaryDxf(head_)) throw DxfError("binary DXF is not supported: save the drawing as ASCII DXF and open that");
  std::string h;
  h.swap(head_);
  if (!h.empty()) feed(h);
}

void DxfStreamCheck::finish() {
  if (!started_) start();
  if (!done_ && !carry_.empty()) {
    std::string tag;
    tag.swap(carry_);
    // With atEnd set, a last value without a line end is taken as it is, and a code with no value
    // line throws.
    chunk(tag, true);
  }
  if (inRecord_) onRecord();
  if (!anyRecord_) throw DxfError("the file is empty or has no DXF group codes", 1);
  // After EOF, onRecord has judged the sections already; other text that ends inside a section is
  // reported at line_, the line after the last tag.
  if (!done_ && state_ != State::Top)
    throw DxfError("unexpected end of file in " + printableText(section_) + " (ENDSEC missing)", static_cast<int>(line_));
}

// Reads the tags of s; an unfinished one at its end is kept for the next piece (unless atEnd).
void DxfStreamCheck::chunk(std::string_view s, bool atEnd) {
  const char* base = s.data();
  const size_t n = s.size();
  size_t p = 0;
  while (!done_ && p < n) {
    // Once an empty code line was seen, every later byte, in this piece or the next, must be an
    // end byte.
    if (inTrailing_) {
      trailing(s.substr(p));
      return;
    }
    const void* nl = std::memchr(base + p, '\n', n - p);
    size_t codeEnd = nl ? static_cast<size_t>(static_cast<const char*>(nl) - base) : n;
    if (!nl && !atEnd) {
      carry_.assign(s.substr(p));
      return;
    }
    std::string_view codeText = trimBlanks(s.substr(p, codeEnd - p));
    if (codeText.empty()) {
      // Only blanks may follow: a normal end of the text.
      inTrailing_ = true;
      trailingLine_ = line_;
      trailing(s.substr(p));
      return;
    }
    int code = 0;
    auto r = std::from_chars(codeText.data(), codeText.data() + codeText.size(), code);
    // from_chars must take the whole text, so "1x" or a leading '+' is rejected, as are codes
    // outside 0..1071.
    if (r.ec != std::errc() || r.ptr != codeText.data() + codeText.size() || code < 0 || code > 1071)
      throw DxfError("invalid group code '" + printableText(codeText) + "'", static_cast<int>(line_));
    size_t vStart = codeEnd + 1;
    // vStart at n means the code's line end is the last byte of the piece, so the value line has
    // not arrived.
    if (!nl || vStart >= n) {
      if (!atEnd) {
        carry_.assign(s.substr(p));
        return;
      }
      throw DxfError("file ends after group code " + std::to_string(code) + " (value missing)", static_cast<int>(line_));
    }
    const void* nl2 = std::memchr(base + vStart, '\n', n - vStart);
    if (!nl2 && !atEnd) {
      carry_.assign(s.substr(p));
      return;
    }
    size_t vEnd = nl2 ? static_cast<size_t>(static_cast<const char*>(nl2) - base) : n;
    size_t valEnd = vEnd;
    // Only one CR before the LF is dropped; blanks in the value are kept for tagValueFits.
    if (valEnd > vStart && base[valEnd - 1] == '\r') --valEnd;
    onTag(code, s.substr(vStart, valEnd - vStart));
    // Each tag, a 999 comment included, spans two lines, so line_ is now the line of the next
    // group code.
    line_ += 2;
    p = nl2 ? vEnd + 1 : n;
  }
}

void DxfStreamCheck::trailing(std::string_view s) {
  for (char c : s)
    if (!endSpace(c)) throw DxfError("empty line where a group code was expected", static_cast<int>(trailingLine_));
}

void DxfStreamCheck::onTag(int code, std::string_view value) {
  if (code == 999) return;
  if (code != 0) {
    // A tag before the first group 0 belongs to no record.
    if (!inRecord_) throw DxfError("group code 0 expected, found " + std::to_string(code), static_cast<int>(line_));
    const char* needs = nullptr;
    if (!tagValueFits(code, value, needs)) throw badTagValue(code, value, needs, line_);
    // Only the first group 2 counts as the name that SECTION, TABLE and BLOCK are judged by.
    if (code == 2 && !haveName_) {
      name_.assign(trimBlanks(value));
      haveName_ = true;
    }
    return;
  }
  // A group 0 closes the record before it; recordLine_ then points at the new one for fail().
  if (inRecord_) onRecord();
  inRecord_ = true;
  anyRecord_ = true;
  recordLine_ = line_;
  std::string_view t = trimBlanks(value);
  type_.assign(t);
  haveName_ = false;
  name_.clear();
  if (type_ == "EOF") {
    // Nothing after the end mark is read.
    onRecord();
    done_ = true;
  }
}

// One whole record, as the loader's section readers take it.
void DxfStreamCheck::onRecord() {
  inRecord_ = false;
  const std::string& t = type_;
  const bool endsec = t == "ENDSEC", eof = t == "EOF";
  auto sectionMissing = [&] {
    fail("ENDSEC missing at the end of section " + printableText(section_) + ", found '" + printableText(t) + "'");
  };
  // After a POLYLINE or INSERT, its VERTEX or ATTRIB records and a closing SEQEND are absorbed
  // uncounted; the first other record ends the run. Example: POLYLINE, VERTEX, VERTEX, SEQEND,
  // LINE in ENTITIES counts 2.
  if ((state_ == State::Entities || state_ == State::Block) && follow_ != Follow::None) {
    if ((follow_ == Follow::Vertices && t == "VERTEX") || (follow_ == Follow::Attribs && t == "ATTRIB")) return;
    follow_ = Follow::None;
    if (t == "SEQEND") return;
  }
  auto entity = [&] { follow_ = t == "POLYLINE" ? Follow::Vertices : t == "INSERT" ? Follow::Attribs : Follow::None; };
  switch (state_) {
    case State::Top: {
      if (eof) return;
      if (t != "SECTION") fail("SECTION expected, found '" + printableText(t) + "'");
      if (name_.empty()) fail("SECTION without a name (group 2)");
      for (const auto& other : sections_)
        if (other == name_ && name_ != "THUMBNAILIMAGE") fail("section " + printableText(name_) + " appears twice");
      sections_.push_back(name_);
      section_ = name_;
      // HEADER holds no group-0 records, so its next record must be ENDSEC; sections not named
      // here pass any record until ENDSEC.
      if (name_ == "HEADER") state_ = State::SectionEnd;
      else if (name_ == "TABLES") state_ = State::Tables;
      else if (name_ == "BLOCKS") state_ = State::Blocks;
      else if (name_ == "ENTITIES") state_ = State::Entities;
      else state_ = State::Raw;
      return;
    }
    case State::SectionEnd:
      if (!endsec) sectionMissing();
      state_ = State::Top;
      return;
    case State::Raw:
      if (endsec) state_ = State::Top;
      else if (eof) sectionMissing();
      return;
    case State::Tables:
      if (endsec) { state_ = State::Top; return; }
      if (eof) sectionMissing();
      if (t != "TABLE") fail("TABLE expected in the TABLES section, found '" + printableText(t) + "'");
      container_ = name_;
      state_ = State::Table;
      return;
    case State::Table:
      // Table entries pass unchecked; ENDSEC, EOF or a new TABLE before ENDTAB means the table was
      // not closed.
      if (t == "ENDTAB") { state_ = State::Tables; return; }
      if (endsec || eof || t == "TABLE") fail("ENDTAB missing at the end of table " + printableText(container_));
      return;
    case State::Blocks:
      if (endsec) { state_ = State::Top; return; }
      if (eof) sectionMissing();
      if (t != "BLOCK") fail("BLOCK expected in the BLOCKS section, found '" + printableText(t) + "'");
      container_ = name_;
      state_ = State::Block;
      return;
    case State::Block:
      if (t == "ENDBLK") { state_ = State::Blocks; return; }
      if (endsec || eof || t == "BLOCK") fail("ENDBLK missing at the end of block '" + printableText(container_) + "'");
      // Block contents follow POLYLINE and INSERT runs as model space does but are not counted.
      entity();
      return;
    case State::Entities:
      if (endsec) { state_ = State::Top; return; }
      if (eof) sectionMissing();
      entity();
      ++entities_;
      return;
  }
}

}  // namespace shado::host
