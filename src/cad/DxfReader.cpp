/*
 * Reads an ASCII DXF file into TDxfReader's record lists of layers, lines, circles, arcs,
 * polylines with their vertices, texts, inserts and ellipses. ReadDxfFile loads the whole file,
 * LineSource splits it into lines, and the loop hands each code/value pair to a Walk. The Walk
 * tracks the current section and entity kind, appends a record when a 0 group starts an entity,
 * and fills the record at the back of that list from the following pairs. String values pass
 * through TextDecoder, which chooses UTF-8 or an iconv code page from $ACADVER and $DWGCODEPAGE,
 * so strings read before those header pairs are decoded without them. A number that fails to
 * convert or a missing value line stops the read and reports the pair. The vector helpers at the
 * end turn entity-local coordinates into world coordinates.
 */
#include "cad/DxfReader.h"

#include <iconv.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

namespace shado::cad {

namespace {

// Capacity grows linearly, not geometrically. For example, 2500 records pass through capacities
// 1000, 2000 and 3000.
constexpr std::size_t kGrowStep = 1000;

// Lists grow in steps of kGrowStep records.
template <class T>
T& Append(std::vector<T>& list, T record = T{}) {
  if (list.size() == list.capacity()) list.reserve(list.capacity() + kGrowStep);
  list.push_back(std::move(record));
  return list.back();
}

// Called once at the end of a read to release the unused part of the last 1000-record step.
template <class T>
void CutToLength(std::vector<T>& list) {
  list.shrink_to_fit();
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Blanks are trimmed and a leading '+' is dropped before from_chars, which must consume the rest.
// " 10 " gives 10, while "10a", "" and "+" fail.
bool ParseInt(std::string_view text, long& value) {
  std::string_view s = TrimBlanks(text);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// A value outside the 16-bit range fails like a non-number. For example, "40000" stops the read as
// malformed.
bool ParseInt16(std::string_view text, std::int16_t& value) {
  long v = 0;
  if (!ParseInt(text, v) || v < -32768 || v > 32767) return false;
  value = static_cast<std::int16_t>(v);
  return true;
}

std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// Encodes cp in 1 to 4 bytes chosen by its range. For example, 0x3042 gives E3 81 82:
// E0|(0x3042>>12)=E3, 80|((0x3042>>6)&3F)=81, 80|(0x3042&3F)=82.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Length of the well-formed UTF-8 sequence at s[i], 0 when there is none.
std::size_t Utf8SequenceAt(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  std::size_t n = 0;
  std::uint32_t cp = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
    return 0;
  return n;
}

// An empty string counts as valid.
bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = Utf8SequenceAt(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

bool IsAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Bytes that are no UTF-8 become U+FFFD.
std::string SanitizeUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = Utf8SequenceAt(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

// "\U+XXXX" (four hex digits) stands for that character.
std::string Unescape(std::string s) {
  if (s.find("\\U+") == std::string::npos) return s;
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '\\' && i + 7 <= s.size() && s[i + 1] == 'U' && s[i + 2] == '+') {
      std::uint32_t cp = 0;
      const auto r = std::from_chars(s.data() + i + 3, s.data() + i + 7, cp, 16);
      if (r.ec == std::errc() && r.ptr == s.data() + i + 7 && !(cp >= 0xD800 && cp <= 0xDFFF)) {
        AppendUtf8(out, cp);
        i += 7;
        continue;
      }
    }
    out += s[i++];
  }
  return out;
}

// The iconv name of a $DWGCODEPAGE value; "" when it names none we know.
std::string CharsetOf(std::string_view codepage) {
  const std::string u = Upper(std::string(TrimBlanks(codepage)));
  if (u == "UTF-8" || u == "UTF8") return "UTF-8";
  for (std::string_view prefix : {"ANSI_", "DOS"}) {
    if (u.size() > prefix.size() && u.compare(0, prefix.size(), prefix) == 0) {
      const std::string n = u.substr(prefix.size());
      if (n.find_first_not_of("0123456789") != std::string::npos) return "";
      if (n == "1361") return "JOHAB";
      return "CP" + n;
    }
  }
  if (u == "BIG5") return "BIG5";
  if (u == "GB2312") return "CP936";
  return "";
}

// Turns the string values of one drawing into UTF-8.
class TextDecoder {
 public:
  ~TextDecoder() { close(); }

  // Versions are compared as strings, so "AC1024" counts and "AC1018" does not. When set, Decode
  // treats every non-ASCII value as UTF-8 whatever the code page says.
  void SetVersion(const std::string& v) { utf8Version_ = v >= "AC1021"; }
  void SetCodepage(std::string_view cp) {
    const std::string cs = CharsetOf(cp);
    // An unknown code page keeps the charset set earlier.
    if (!cs.empty()) charset_ = cs;
  }

  // The checks go in order: pure ASCII, then the version flag, then the header code page. Without
  // a code page, the value is taken as UTF-8 when it is valid and as CP932 otherwise. When iconv
  // cannot open the charset, the bytes are sanitized as UTF-8. Unescape runs last on every path,
  // so \U+ escapes become characters whatever the encoding.
  std::string Decode(std::string_view raw) {
    if (IsAscii(raw)) return Unescape(std::string(raw));
    if (utf8Version_) return Unescape(SanitizeUtf8(raw));
    std::string cs = charset_;
    if (cs.empty()) cs = IsValidUtf8(raw) ? "UTF-8" : "CP932";
    if (cs == "UTF-8") return Unescape(SanitizeUtf8(raw));
    if (!open(cs)) return Unescape(SanitizeUtf8(raw));
    return Unescape(convert(raw));
  }

 private:
  bool open(const std::string& cs) {
    if (cd_ != invalid() && openCharset_ == cs) return true;
    close();
    cd_ = iconv_open("UTF-8", cs.c_str());
    if (cd_ == invalid()) return false;
    openCharset_ = cs;
    return true;
  }
  void close() {
    if (cd_ != invalid()) iconv_close(cd_);
    cd_ = invalid();
    openCharset_.clear();
  }
  static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }

  // The shift state is reset first. Output is collected in 512-byte chunks, where E2BIG only means
  // the chunk is full. Any other failure, such as a byte the code page lacks or a sequence cut at
  // the end, emits one U+FFFD, skips one input byte, resets the state and goes on.
  std::string convert(std::string_view raw) {
    std::string out;
    out.reserve(raw.size() * 2);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(raw.data());
    std::size_t inLeft = raw.size();
    char buf[512];
    while (inLeft > 0) {
      char* o = buf;
      std::size_t oLeft = sizeof buf;
      const std::size_t rc = iconv(cd_, &in, &inLeft, &o, &oLeft);
      out.append(buf, static_cast<std::size_t>(o - buf));
      if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
        // A byte the code page does not define (or a cut sequence).
        out += "\xEF\xBF\xBD";
        ++in;
        --inLeft;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    return out;
  }

  bool utf8Version_ = false;
  std::string charset_;  // from $DWGCODEPAGE; "" until known
  iconv_t cd_ = invalid();
  std::string openCharset_;
};

// The lines of a file, as a text reader gives them: "\n" or "\r\n" ends a
// line; a last line without an end counts.
class LineSource {
 public:
  // Holds a view into bytes, so the string must outlive the LineSource. A UTF-8 byte order mark is
  // skipped.
  explicit LineSource(const std::string& bytes) : s_(bytes) {
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  }
  bool Next(std::string_view& line) {
    if (pos_ >= s_.size()) return false;
    const std::size_t end = s_.find('\n', pos_);
    const std::size_t stop = end == std::string_view::npos ? s_.size() : end;
    line = s_.substr(pos_, stop - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = end == std::string_view::npos ? s_.size() : end + 1;
    ++number_;
    return true;
  }
  long Number() const { return number_; }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
  long number_ = 0;
};

enum class Section { None, Header, Tables, Blocks, Entities, Other };
enum class Kind { None, Line, Circle, Arc, LwPolyline, Polyline, Vertex, Text, Insert, Ellipse };

// One read: the states of the walk over the pairs.
class Walk {
 public:
  Walk(TDxfReader& r, std::string& version) : r_(r), version_(version) {}

  // False when a number does not convert.
  bool Pair(int code, std::string_view value) {
    if (code == 0) {
      Group0(value);
      prev0_ = value;
      return true;
    }
    const bool afterSection = prevWasSection_;
    prevWasSection_ = false;
    if (afterSection && code == 2) {
      StartSection(value);
      return true;
    }
    switch (section_) {
      case Section::Header: return Header(code, value);
      case Section::Tables: return Table(code, value);
      case Section::Entities: return Entity(code, value);
      default: return true;
    }
  }

  bool Ended() const { return ended_; }

  // Ends the entity being read (also when the read stops early).
  void EndEntity() {
    switch (kind_) {
      case Kind::Line: ByLayer(r_.DxfLines.back()); break;
      case Kind::Circle: ByLayer(r_.DxfCircles.back()); break;
      case Kind::Arc: ByLayer(r_.DxfArcs.back()); break;
      case Kind::Polyline: ByLayer(r_.DxfPolylines.back()); break;
      case Kind::Insert: ByLayer(r_.DxfInserts.back()); break;
      case Kind::Ellipse: ByLayer(r_.DxfEllipses.back()); break;
      case Kind::Text:
        if (r_.DxfTexts.back().str.empty()) {
          r_.DxfTexts.pop_back();
        } else {
          ByLayer(r_.DxfTexts.back());
        }
        break;
      default: break;
    }
    kind_ = Kind::None;
  }

 private:
  template <class T>
  void ByLayer(T& e) {
    // GetLayerColor appends a record for a layer it does not know.
    if (e.color == kColorByLayer) e.color = r_.GetLayerColor(e.layer);
  }

  // The entity being read is ended before anything else, so any 0 group closes it, ENDSEC and EOF
  // included. layer_ is reset so that table groups after a record other than LAYER go nowhere.
  void Group0(std::string_view v) {
    if (section_ == Section::Entities) EndEntity();
    prevWasSection_ = v == "SECTION";
    layer_ = -1;
    if (v == "SECTION") return;
    if (v == "ENDSEC") {
      section_ = Section::None;
      inLayerTable_ = false;
      inPolyline_ = false;
      return;
    }
    if (v == "EOF") {
      ended_ = true;
      return;
    }
    if (section_ == Section::Tables) {
      if (v == "ENDTAB") inLayerTable_ = false;
      // A LAYER record counts only inside a table opened as LAYER; layer_ then indexes the new
      // record for Table.
      if (v == "LAYER" && inLayerTable_) {
        Append(r_.DxfLayers);
        layer_ = static_cast<long>(r_.DxfLayers.size()) - 1;
      }
      return;
    }
    if (section_ != Section::Entities) return;
    StartEntity(v);
  }

  void StartSection(std::string_view name) {
    if (name == "HEADER") section_ = Section::Header;
    else if (name == "TABLES") section_ = Section::Tables;
    else if (name == "BLOCKS") section_ = Section::Blocks;
    else if (name == "ENTITIES") section_ = Section::Entities;
    else section_ = Section::Other;
  }

  // A group 9 names the variable, and the next group 1 ($ACADVER) or group 3 ($DWGCODEPAGE) gives
  // its value; the next group 9 resets both flags.
  bool Header(int code, std::string_view v) {
    if (code == 9) {
      versionNext_ = v == "$ACADVER";
      codepageNext_ = v == "$DWGCODEPAGE";
      return true;
    }
    if (code == 1 && versionNext_) {
      version_ = std::string(v);
      decoder_.SetVersion(version_);
      versionNext_ = false;
    } else if (code == 3 && codepageNext_) {
      decoder_.SetCodepage(v);
      codepageNext_ = false;
    }
    return true;
  }

  bool Table(int code, std::string_view v) {
    // prev0_ is cleared so that only the first group 2 after "0 TABLE" selects the table. Later
    // group 2s, after a "0 LAYER", set layer names.
    if (code == 2 && prev0_ == "TABLE") {
      inLayerTable_ = v == "LAYER";
      prev0_.clear();
      return true;
    }
    if (layer_ < 0) return true;
    TLayer& l = r_.DxfLayers[static_cast<std::size_t>(layer_)];
    switch (code) {
      case 2: l.Name = Text(v); return true;
      case 6: l.ltype = Upper(Text(v)); return true;
      case 62: return ParseInt16(v, l.color);
      case 70: return ParseInt16(v, l.code70);
      default: return true;
    }
  }

  // A VERTEX counts only while a POLYLINE is open. SEQEND and every other entity close it. ihand
  // is the polyline's index in DxfPolylines, which ties its vertices to it.
  void StartEntity(std::string_view v) {
    if (v == "VERTEX") {
      kind_ = inPolyline_ ? Kind::Vertex : Kind::None;
      return;
    }
    if (v == "SEQEND") {
      inPolyline_ = false;
      return;
    }
    inPolyline_ = false;
    if (v == "LINE") {
      Append(r_.DxfLines);
      kind_ = Kind::Line;
    } else if (v == "CIRCLE") {
      Append(r_.DxfCircles);
      kind_ = Kind::Circle;
    } else if (v == "ARC") {
      Append(r_.DxfArcs);
      kind_ = Kind::Arc;
    } else if (v == "LWPOLYLINE" || v == "POLYLINE") {
      TLwpBlk& p = Append(r_.DxfPolylines);
      p.ihand = static_cast<std::int32_t>(r_.DxfPolylines.size()) - 1;
      kind_ = v == "POLYLINE" ? Kind::Polyline : Kind::LwPolyline;
      inPolyline_ = kind_ == Kind::Polyline;
    } else if (v == "TEXT" || v == "ATTRIB" || v == "MTEXT") {
      Append(r_.DxfTexts).mtflag = v == "MTEXT";
      kind_ = Kind::Text;
    } else if (v == "INSERT") {
      Append(r_.DxfInserts);
      kind_ = Kind::Insert;
    } else if (v == "ELLIPSE") {
      Append(r_.DxfEllipses);
      kind_ = Kind::Ellipse;
    } else {
      kind_ = Kind::None;
    }
  }

  std::string Text(std::string_view v) { return decoder_.Decode(v); }

  static bool Num(std::string_view v, double& out) { return TextToNumber(v, out); }
  static bool Coord(std::string_view v, long double& out) { return TextToNumber(v, out); }

  // x, y, z of a point whose x has group code `base` (10, 11, 210).
  static bool PointField(int code, int base, std::string_view v, TAcadPoint& p, bool& handled) {
    handled = true;
    if (code == base) return Coord(v, p.x);
    if (code == base + 10) return Coord(v, p.y);
    if (code == base + 20) return Coord(v, p.z);
    handled = false;
    return true;
  }

  // The groups LINE, CIRCLE, ARC, ELLIPSE and the polylines share.
  template <class T>
  bool Common(int code, std::string_view v, T& e, bool& handled) {
    handled = true;
    switch (code) {
      case 6: e.ltype = Upper(Text(v)); return true;
      case 8: e.layer = Text(v); return true;
      case 62: return ParseInt16(v, e.color);
      default: break;
    }
    return PointField(code, 210, v, e.code210, handled);
  }

  // Each "if (ok = ...; h) return ok" tries one field group, and the first that claims the code
  // decides. A LINE takes its start from 10/20/30 and its end from 11/21/31.
  bool Entity(int code, std::string_view v) {
    bool h = false;
    switch (kind_) {
      case Kind::Line: {
        TAcadLineBlk& e = r_.DxfLines.back();
        if (const bool ok = Common(code, v, e, h); h) return ok;
        if (const bool ok = PointField(code, 10, v, e.st, h); h) return ok;
        if (const bool ok = PointField(code, 11, v, e.ed, h); h) return ok;
        if (code == 39) return Num(v, e.atsumi);
        return true;
      }
      case Kind::Circle: return CircleField(code, v, r_.DxfCircles.back());
      case Kind::Arc: {
        TArcBlk& e = r_.DxfArcs.back();
        if (code == 50) return Num(v, e.st);
        if (code == 51) return Num(v, e.ed);
        return CircleField(code, v, e);
      }
      case Kind::LwPolyline:
      case Kind::Polyline: return PolylineField(code, v, r_.DxfPolylines.back());
      case Kind::Vertex: return VertexField(code, v);
      case Kind::Text: return TextField(code, v, r_.DxfTexts.back());
      case Kind::Insert: {
        TInsertBlk& e = r_.DxfInserts.back();
        switch (code) {
          case 2: e.name = Text(v); return true;
          case 6: e.ltype = Upper(Text(v)); return true;
          case 8: e.layer = Text(v); return true;
          case 41: return Coord(v, e.scale.x);
          case 42: return Coord(v, e.scale.y);
          case 43: return Coord(v, e.scale.z);
          case 50: return Num(v, e.rotate);
          case 62: return ParseInt16(v, e.color);
          case 66: return ParseInt16(v, e.code66);
          case 67: return ParseInt16(v, e.code67);
          // Groups 10, 20 and 30 set the insertion point; other codes are ignored.
          default: return PointField(code, 10, v, e.base, h);
        }
      }
      case Kind::Ellipse: {
        TEllipseBlk& e = r_.DxfEllipses.back();
        if (const bool ok = Common(code, v, e, h); h) return ok;
        if (const bool ok = PointField(code, 10, v, e.center, h); h) return ok;
        if (const bool ok = PointField(code, 11, v, e.endpoint, h); h) return ok;
        if (code == 40) return Num(v, e.henpei);
        if (code == 41) return Num(v, e.kaisi);
        if (code == 42) return Num(v, e.owari);
        return true;
      }
      case Kind::None: return true;
    }
    return true;
  }

  template <class T>
  bool CircleField(int code, std::string_view v, T& e) {
    bool h = false;
    if (const bool ok = Common(code, v, e, h); h) return ok;
    if (const bool ok = PointField(code, 10, v, e.center, h); h) return ok;
    if (code == 39) return Num(v, e.atsumi);
    if (code == 40) return Num(v, e.hankei);
    if (code == 67) return ParseInt16(v, e.code67);
    return true;
  }

  // For an LWPOLYLINE, each group 10 starts a new vertex in DxfVertices tagged with ihand, and the
  // following 20, 30 and 42 fill it. For example, "10 1, 20 2, 10 3, 20 4" gives the vertices
  // (1,2) and (3,4).
  bool PolylineField(int code, std::string_view v, TLwpBlk& p) {
    bool h = false;
    if (const bool ok = Common(code, v, p, h); h) return ok;
    switch (code) {
      case 38: return Num(v, p.Koudo);
      case 39: return Num(v, p.atsumi);
      case 67: return ParseInt16(v, p.code67);
      case 70: return ParseInt16(v, p.code70);
      case 71: return ParseInt16(v, p.code71);
      case 72: return ParseInt16(v, p.code72);
      case 73: return ParseInt16(v, p.code73);
      case 74: return ParseInt16(v, p.code74);
      default: break;
    }
    // Groups 10 and 20 of a POLYLINE are dropped; its vertices come from the VERTEX entities that
    // follow.
    if (kind_ == Kind::Polyline) {
      // A POLYLINE carries its elevation as the z of its own (dummy) point.
      return code == 30 ? Num(v, p.Koudo) : true;
    }
    if (code == 10) {
      TLwpEle& e = Append(r_.DxfVertices);
      e.ihand = p.ihand;
      if (p.color == kColorByLayer) p.color = r_.GetLayerColor(p.layer);
      return Coord(v, e.code10.x);
    }
    return LastVertexField(code, v, p.ihand);
  }

  bool VertexField(int code, std::string_view v) {
    // Vertices belong to the last polyline record, which is the POLYLINE still open.
    const std::int32_t owner = r_.DxfPolylines.back().ihand;
    if (code == 10) {
      TLwpEle& e = Append(r_.DxfVertices);
      e.ihand = owner;
      return Coord(v, e.code10.x);
    }
    return LastVertexField(code, v, owner);
  }

  // 20, 30, 42 of the vertex appended last (when it belongs to `owner`).
  bool LastVertexField(int code, std::string_view v, std::int32_t owner) {
    if (code != 20 && code != 30 && code != 42) return true;
    // The owner check keeps a group 20 that arrives before any group 10 of this polyline from
    // writing into a vertex of an earlier polyline.
    if (r_.DxfVertices.empty() || r_.DxfVertices.back().ihand != owner) return true;
    TLwpEle& e = r_.DxfVertices.back();
    if (code == 20) return Coord(v, e.code10.y);
    if (code == 30) return Coord(v, e.code10.z);
    return Num(v, e.code42);
  }

  bool TextField(int code, std::string_view v, TTextBlk& t) {
    bool h = false;
    switch (code) {
      // MTEXT gives the leading chunks of a long text in groups 3 and the
      // rest in group 1: the string is the chunks in their order.
      case 1:
      case 3: t.str += Text(v); return true;
      case 8: t.layer = Text(v); return true;
      case 40: return Num(v, t.code40);
      case 41: return Num(v, t.code41);
      case 50: return Num(v, t.code50);
      case 62: return ParseInt16(v, t.color);
      case 67: return ParseInt16(v, t.code67);
      case 70: return ParseInt16(v, t.code70);
      case 71: return ParseInt16(v, t.code71);
      case 72: return ParseInt16(v, t.code72);
      // Groups 73 and 74 both land in code73, so the later of the two wins.
      case 73:
      case 74: return ParseInt16(v, t.code73);
      default: break;
    }
    if (const bool ok = PointField(code, 10, v, t.pt10, h); h) return ok;
    return PointField(code, 11, v, t.pt11, h);
  }

  TDxfReader& r_;
  std::string& version_;
  TextDecoder decoder_;
  Section section_ = Section::None;
  Kind kind_ = Kind::None;
  bool prevWasSection_ = false;
  std::string prev0_;
  bool versionNext_ = false;
  bool codepageNext_ = false;
  bool inLayerTable_ = false;
  long layer_ = -1;
  bool inPolyline_ = false;
  bool ended_ = false;
};

std::string Report(long codeLine, std::string_view code, long valueLine, std::string_view value,
                   const char* sep1, const char* sep2) {
  std::string s = std::to_string(codeLine);
  s += sep1;
  s += code;
  s += sep2;
  s += std::to_string(valueLine);
  s += sep1;
  s += value;
  return s;
}

}  // namespace

// clear() keeps capacity; the lists are trimmed by CutToLength at the end of a read.
void TDxfReader::Clear() {
  DxfLayers.clear();
  DxfLines.clear();
  DxfCircles.clear();
  DxfArcs.clear();
  DxfPolylines.clear();
  DxfVertices.clear();
  DxfTexts.clear();
  DxfInserts.clear();
  DxfEllipses.clear();
}

// Names are matched case-sensitively. An unknown name is appended as a new record, so a layer
// named only by an entity still appears in DxfLayers.
std::int16_t TDxfReader::GetLayerColor(const std::string& name) {
  for (const TLayer& l : DxfLayers) {
    if (l.Name == name) return l.color;
  }
  TLayer l;
  l.Name = name;
  Append(DxfLayers, std::move(l));
  return kDefaultLayerColor;
}

TDxfReadResult TDxfReader::ReadDxfFile(const std::string& FileName, bool ownerWindow,
                                       std::string& version, std::string& status) {
  Clear();
  // Release the memory of an earlier read too.
  DxfLayers.shrink_to_fit();
  version.clear();
  status.clear();
  TDxfReadResult result = TDxfReadResult::Read;

  // Every exit goes through finish, so the lists are trimmed and DxfLayers holds at least one
  // layer, "0" when the file defined none.
  auto finish = [&] {
    if (DxfLayers.empty()) {
      TLayer l;
      l.Name = "0";
      Append(DxfLayers, std::move(l));
    }
    CutToLength(DxfLayers);
    CutToLength(DxfLines);
    CutToLength(DxfCircles);
    CutToLength(DxfArcs);
    CutToLength(DxfPolylines);
    CutToLength(DxfVertices);
    CutToLength(DxfTexts);
    CutToLength(DxfInserts);
    CutToLength(DxfEllipses);
    return result;
  };

  std::error_code ec;
  // A missing file, or a failure to check for one, returns Read with no entities rather than Busy.
  if (!std::filesystem::exists(FileName, ec)) return finish();

  std::string bytes;
  {
    std::ifstream in(FileName, std::ios::binary);
    const bool folder = std::filesystem::is_directory(FileName, ec);
    if (in && !folder) {
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // After a full read the stream has eof set, so only a failure before the end counts. That
    // covers a file that could not be opened, as well as a folder or a stream error. The message
    // box is shown only for an owner window.
    if (folder || in.bad() || (!in && !in.eof())) {
      status = kDxfBusyStatus;
      if (ownerWindow && MessageBox) MessageBox(kDxfBusyMessage, kDxfReadCaption);
      result = TDxfReadResult::Busy;
      return finish();
    }
  }

  LineSource lines(bytes);
  Walk walk(*this, version);
  std::string_view codeText, value;
  long codeLine = 0, valueLine = 0;
  bool truncated = false;
  bool bad = false;
  for (;;) {
    std::string_view next;
    if (!lines.Next(next)) {
      // Ended without its end marker: the report names the last pair read.
      truncated = true;
      if (codeLine == 0) {
        codeLine = 1;
        valueLine = 2;
      }
      break;
    }
    codeText = next;
    codeLine = lines.Number();
    valueLine = codeLine + 1;
    const bool hasValue = lines.Next(value);
    if (!hasValue) value = {};
    long code = 0;
    // A code line that is no integer or is outside 16 bits is malformed even when its value line
    // is missing.
    if (!ParseInt(codeText, code) || code < -32768 || code > 32767) {
      bad = true;
      break;
    }
    if (!hasValue) {
      truncated = true;
      break;
    }
    if (!walk.Pair(static_cast<int>(code), value)) {
      bad = true;
      break;
    }
    // Everything after "0 EOF" is ignored.
    if (walk.Ended()) break;
  }
  // Run after the loop so the entity being read when the loop stopped early still gets its layer
  // color.
  walk.EndEntity();

  if (bad || truncated) {
    // status uses compact separators and the message uses spaced ones. A truncated file adds the
    // extra message on a new line. Records read before the fault are kept.
    status = Report(codeLine, codeText, valueLine, value, ":", "/");
    std::string text = Report(codeLine, codeText, valueLine, value, " : ", " / ");
    if (truncated) text += std::string("\r\n") + kDxfTruncatedMessage;
    if (MessageBox) MessageBox(text, kDxfReportCaption);
    result = TDxfReadResult::Malformed;
  }
  return finish();
}

TAcadPoint UnitVector(const TAcadPoint& v) {
  const long double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero vector is returned unchanged instead of dividing by zero.
  if (len == 0) return v;
  return TAcadPoint{v.x / len, v.y / len, v.z / len};
}

TAcadPoint CrossProduct(const TAcadPoint& a, const TAcadPoint& b) {
  return TAcadPoint{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// When both N.x and N.y are below 1/64, the x axis is Y × N; otherwise it is Z × N. The y axis is
// N × x. For N = (0,0,1) the axes are the world axes. For N = (0,0,-1), ax = (-1,0,0) and ay =
// (0,1,0), so (1,2,3) maps to (-1,2,-3).
TAcadPoint OcsToWcs(const TAcadPoint& p, const TAcadPoint& n) {
  const TAcadPoint N = UnitVector(n);
  constexpr long double kLimit = 1.0L / 64;
  TAcadPoint ax = std::fabs(N.x) < kLimit && std::fabs(N.y) < kLimit ? CrossProduct({0, 1, 0}, N)
                                                                      : CrossProduct({0, 0, 1}, N);
  ax = UnitVector(ax);
  const TAcadPoint ay = UnitVector(CrossProduct(N, ax));
  return TAcadPoint{p.x * ax.x + p.y * ay.x + p.z * N.x, p.x * ax.y + p.y * ay.y + p.z * N.y,
                    p.x * ax.z + p.y * ay.z + p.z * N.z};
}

// Returns origin + p.x·u + p.y·v + p.z·w; u, v and w are used as given, without normalizing.
TAcadPoint LocalToWorld(const TAcadPoint& p, const TAcadPoint& origin, const TAcadPoint& u,
                        const TAcadPoint& v, const TAcadPoint& w) {
  return TAcadPoint{origin.x + p.x * u.x + p.y * v.x + p.z * w.x,
                    origin.y + p.x * u.y + p.y * v.y + p.z * w.y,
                    origin.z + p.x * u.z + p.y * v.z + p.z * w.z};
}

}  // namespace shado::cad
