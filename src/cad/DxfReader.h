// Reading back the DXF files the CAD writes (DXFOUT): the layer table and the
// drawing entities of the ENTITIES section, as lists of plain records; and
// the small vector routines that take an entity's object coordinates
// (relative to its extrusion direction) into world coordinates.
//
// The lists belong to one TDxfReader object; every read replaces them.
//
// Texts are held as UTF-8. Drawings of version AC1021 and later are UTF-8
// already; older ones are decoded by the code page their header names
// ($DWGCODEPAGE, e.g. "ANSI_932" for Shift-JIS). An older drawing without
// that header entry is taken as UTF-8 when its bytes are valid UTF-8, as
// Shift-JIS otherwise. "\U+XXXX" escapes are decoded in every version.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "geometry/Geometry.h"

namespace shado::cad {

// Caption and text of the reader's messages.
inline constexpr const char* kDxfReportCaption = "DxfReport";
inline constexpr const char* kDxfReadCaption = "DxfRead";
inline constexpr const char* kDxfBusyMessage = "DXFファイルは使用中です．";
inline constexpr const char* kDxfBusyStatus = "busy";
// Added to the report of a file that ends before its end marker.
inline constexpr const char* kDxfTruncatedMessage = "DXFファイルが途中で終わっています．";

// The colour index that means "the layer's colour".
inline constexpr std::int16_t kColorByLayer = 256;
inline constexpr std::int16_t kDefaultLayerColor = 7;

struct TLayer {
  std::string Name;
  std::int16_t color = kDefaultLayerColor;
  std::int16_t code70 = 0;  // flags
  std::string ltype = "CONTINUOUS";
  bool visible = true;
  std::string Comment;
};

// LINE; also the line segments the line tool appends.
struct TAcadLineBlk {
  std::string bname;
  std::string layer = "0";
  std::string ltype = "BYLAYER";
  std::int16_t color = kColorByLayer;
  TAcadPoint st;
  TAcadPoint ed;
  std::int32_t PenColor = 0;
  std::int32_t PenStyle = 0;
  std::int16_t code67 = 0;
  TAcadPoint code210{0, 0, 1};
  std::int32_t layindex = 0;
  double atsumi = 0;           // thickness
  std::int16_t convtype = 0;   // appended lines: 0 converted, 1 top edge, 2 vertical edge
};

struct TCircleBlk {
  std::string bname;
  std::string layer = "0";
  std::string ltype = "BYLAYER";
  std::int16_t color = kColorByLayer;
  TAcadPoint center;
  double hankei = 0;  // radius
  std::int32_t PenColor = 0;
  std::int32_t PenStyle = 0;
  std::int16_t code67 = 0;
  TAcadPoint code210{0, 0, 1};
  std::int32_t layindex = 0;
  double atsumi = 0;
};

struct TArcBlk : TCircleBlk {
  double st = 0;  // start angle, degrees
  double ed = 0;  // end angle, degrees
};

// Header of a polyline (LWPOLYLINE or POLYLINE).
struct TLwpBlk {
  std::string bname;
  std::string layer = "0";
  std::string ltype = "BYLAYER";
  std::int32_t ihand = 0;  // the polyline's 0-based position in DxfPolylines
  std::int16_t color = kColorByLayer;
  std::int16_t code67 = 0;
  std::int16_t code70 = 0;  // 1 closed, 8 3D polyline
  std::int16_t code71 = 0;
  std::int16_t code72 = 0;
  std::int16_t code73 = 0;
  std::int16_t code74 = 0;
  TAcadPoint code210{0, 0, 1};
  std::int32_t PenColor = 0;
  std::int32_t PenStyle = 0;
  std::int32_t layindex = 0;
  double atsumi = 0;
  double Koudo = 0;  // elevation
};

// One polyline vertex.
struct TLwpEle {
  std::int32_t ihand = 0;  // the owning polyline's ihand
  TAcadPoint code10;
  double code42 = 0;       // bulge of the span to the next vertex
};

// TEXT, ATTRIB, MTEXT.
struct TTextBlk {
  std::string bname;
  std::string layer = "0";
  std::int16_t color = kColorByLayer;
  TAcadPoint pt10;
  TAcadPoint pt11;
  double code40 = 0;
  double code41 = 1.0;
  double code50 = 0;
  std::int16_t code72 = 0;
  std::int16_t code73 = 0;
  std::int16_t code70 = 0;
  std::int16_t code71 = 0;
  std::string str;
  bool mtflag = false;  // MTEXT
  std::int32_t PenColor = 0;
  std::int16_t code67 = 0;
  TAcadPoint code210{0, 0, 1};
  std::int32_t layindex = 0;
};

struct TInsertBlk {
  std::string name;
  std::string layer = "0";
  std::string ltype = "BYLAYER";
  TAcadPoint base;
  TAcadPoint scale{1, 1, 1};
  std::int16_t color = kColorByLayer;
  double rotate = 0;  // degrees
  std::int16_t code66 = 0;
  std::int32_t PenColor = 0;
  std::int32_t PenStyle = 0;
  std::int16_t code67 = 0;
  TAcadPoint code210{0, 0, 1};
  std::int32_t layindex = 0;
};

struct TEllipseBlk {
  std::string bname;
  std::string layer = "0";
  std::string ltype = "BYLAYER";
  std::int16_t color = kColorByLayer;
  TAcadPoint center;
  TAcadPoint endpoint;  // end of the major axis, relative to the center
  double henpei = 0;    // minor / major
  double kaisi = 0;     // start parameter, radians
  double owari = 0;     // end parameter, radians
  TAcadPoint code210{0, 0, 1};
  std::int32_t layindex = 0;
};

// Shows a message box: text and caption.
using TDxfMessageBox = std::function<void(const std::string& text, const std::string& caption)>;

// How a read ended.
enum class TDxfReadResult {
  Read,       // to its end marker (or the file does not exist: empty lists)
  Malformed,  // stopped at a bad code or number, or the file ended early
  Busy,       // the file could not be opened or read
};

class TDxfReader {
 public:
  // Where the "DxfReport" box goes (every malformed file) and the busy box
  // (only when the read has an owner window). Unset: nothing is shown.
  TDxfMessageBox MessageBox;

  // Reads `FileName` into the lists below (emptied first). `ownerWindow`:
  // the read is started from a window, which shows the busy box.
  // `version` gets the $ACADVER text; `status` is "" after a full read,
  // "busy", or the position of the fault: "codeLine:code/valueLine:value"
  // (line numbers from 1). Whatever was read before a fault stays in the
  // lists.
  TDxfReadResult ReadDxfFile(const std::string& FileName, bool ownerWindow, std::string& version,
                             std::string& status);

  // The colour of the first layer named exactly `name`; when there is none
  // such a layer (colour 7) is appended and 7 returned.
  std::int16_t GetLayerColor(const std::string& name);

  // Entities read plus lines the line tool appends.
  std::size_t EntityCount() const {
    return DxfLines.size() + DxfTexts.size() + DxfCircles.size() + DxfArcs.size() +
           DxfPolylines.size() + DxfEllipses.size() + DxfInserts.size();
  }
  void Clear();

  std::vector<TLayer> DxfLayers;
  std::vector<TAcadLineBlk> DxfLines;
  std::vector<TCircleBlk> DxfCircles;
  std::vector<TArcBlk> DxfArcs;
  std::vector<TLwpBlk> DxfPolylines;
  std::vector<TLwpEle> DxfVertices;  // of all polylines, in file order
  std::vector<TTextBlk> DxfTexts;
  std::vector<TInsertBlk> DxfInserts;
  std::vector<TEllipseBlk> DxfEllipses;
};

// v divided by its length; a zero vector is returned unchanged.
TAcadPoint UnitVector(const TAcadPoint& v);
TAcadPoint CrossProduct(const TAcadPoint& a, const TAcadPoint& b);
// A point of the object coordinate system of extrusion direction n (the DXF
// arbitrary-axis algorithm) in world coordinates.
TAcadPoint OcsToWcs(const TAcadPoint& p, const TAcadPoint& n);
// origin + p.x u + p.y v + p.z w.
TAcadPoint LocalToWorld(const TAcadPoint& p, const TAcadPoint& origin, const TAcadPoint& u,
                        const TAcadPoint& v, const TAcadPoint& w);

}  // namespace shado::cad
