// The sky map (天空図) and its tables as drawing items: the map block (circle,
// marks, letters, scale lines and circles, the projected edges, the rim arc),
// the hatch, the position marks and the triangles drawn on a placed map, the
// result text under it, the area calculation table (求積表) and the building
// position table (建物位置確認表).
//
// Nothing here talks to a CAD: every builder returns plain items (lines,
// circles, texts, polylines with their layer) that SkyMapCad writes into a
// block or into model space. Lengths are drawing units.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/Geometry.h"
#include "sky/SkyFactor.h"

namespace shado::sky {

// One thing to draw.
struct TSkyItem {
  enum class Kind { Line, Circle, Text, Polyline };
  Kind kind = Kind::Line;
  std::string layer;
  bool dashed = false;              // linetype HIDDEN2
  TAcadPoint a, b;                  // line ends; circle centre / text insertion in a
  double radius = 0;                // circle
  std::vector<TAcadPoint> points;   // polyline
  std::string text;
  double height = 0;
  double width = 0.8;               // width factor
  double rotation = 0;              // radians
  int halign = 0;                   // 0 left, 1 centre, 2 right
  int valign = 0;                   // 0 baseline, 1 bottom, 2 middle
};
using TSkyItems = std::vector<TSkyItem>;

TSkyItem LineItem(const TAcadPoint& a, const TAcadPoint& b, const std::string& layer, bool dashed = false);
TSkyItem CircleItem(const TAcadPoint& c, double r, const std::string& layer, bool dashed = false);
TSkyItem TextItem(const std::string& text, const TAcadPoint& at, double height, int halign, int valign,
                  const std::string& layer, double width = 0.8);

// The output layers of the sky map (tab 設定１).
struct TSkyLayers {
  std::string tenku = "SHADO_TENKU";       // circle, marks, projected edges, result text
  std::string memori = "SHADO_TMEMORI";    // scale lines and circles
  std::string hatch = "SHADO_THATCH";      // hatch of the building region
  std::string sansya = "SHADO_TSANSYA";    // triangles and area table
  std::string tateiti = "SHADO_TTATEITI";  // position marks and table
};

// "%.{digits}f" with "." whatever the locale.
std::string FormatFixed(double v, int digits);

// One row of the position table: a projected end point above the plane.
struct TTateiti {
  std::int32_t no = 0;   // number of its position mark (0: none)
  double kyori = 0;      // plan distance from the measurement point, drawing units
  double takasa = 0;     // height above the measurement plane, drawing units
  double houido = 0;     // direction from the measurement point, degrees ccw from +x (not for north)
  double miagedo = 0;    // elevation angle, degrees
  double rcosh = 0;      // distance from the map centre, R·cos(elevation), drawing units
};

// --- The map block ------------------------------------------------------------

// The circle of radius R, the four marks, the letters N, W, E, S (height
// 0.8u) and, for an interval above 0 (degrees), the scale lines and circles
// (dashed unless k is a multiple of 3). Block coordinates, centre at 0,0.
TSkyItems TenkuzuFrame(long double R, long double u, double interval, const TSkyLayers& layers);

// Collects, while the building is projected, one polyline per sampled edge
// and the rim arc (turned by rot about the centre, layer tenku) and the
// position rows of the end points above the plane.
class TTenkuzuCollector : public ISkyMapSink {
 public:
  TTenkuzuCollector(const TAcadPoint& P0, double mentaka, long double R, long double rot, std::string layer);
  void Edge(const std::vector<TAcadPoint>& Q, const std::vector<TAcadPoint>& M) override;
  void RimArc(const std::vector<TAcadPoint>& points) override;

  TSkyItems polylines;
  std::vector<TTateiti> AryTateiti;

 private:
  TSkyItem Turned(const std::vector<TAcadPoint>& M) const;
  TAcadPoint P0_;
  long double h_, R_, rot_;
  std::string layer_;
};

// Height of a building point above the plane at h (drawing units), as the
// projection takes it.
long double HeightAbovePlane(long double z, long double h);

// The projected region traced on the map: the chain in sw.ws.AryShadoLine
// (at least three segments) becomes the closed outline, turn-backs removed.
// False when nothing could be traced.
bool TraceSkyRegion(TSkyWorkspace& sw, TProgress* progress = nullptr);

// --- Graphics on the placed map -------------------------------------------------

// Map point to drawing: turned by (north − 90)° about the centre when the map
// was placed turned, then moved to the map's centre in the drawing.
struct TMapTransform {
  TAcadPoint centre;     // IDPOINT2
  long double turn = 0;  // radians
  TAcadPoint operator()(const TAcadPoint& p) const;
};
TMapTransform MapTransform(const TAcadPoint& IDPOINT2, double north, bool kaiten);

// Hatch rays every `interval` degrees from where they leave the region to the
// rim (nothing for an interval of 0 or less).
TSkyItems HatchItems(const TLineList& outline, long double R, double interval, const TMapTransform& T,
                     const std::string& layer);

// Numbers the position rows after the corners they stand at (the nearest
// unmarked corner in the row's direction; `no` = its index + 1), clears the
// number of a row that repeats an earlier numbered one within 0.001, and
// returns the marks: a circle of 0.01R and "[no]" (0.03R high) per numbered
// row.
TSkyItems NumberTateiti(std::vector<TTateiti>& AryTateiti, const std::vector<TAcadPoint>& corners, double north,
                        long double R, const TMapTransform& T, const std::string& layer);

// The triangle of each row: its numbered circle and its four lines.
TSkyItems TriangleItems(const std::vector<TSansya>& rows, long double R, const TMapTransform& T,
                        const std::string& layer);

// --- Texts and tables ------------------------------------------------------------

// The result text under a placed map: seven texts centred on the map's x.
struct TTenkuText {
  std::string heading;     // "求積:AREA", "求積:計画", "求積:適合"
  std::string memori;      // scale interval as typed
  std::string latitude;    // "緯度 = 35%%d41'0\""
  std::string mentaka;     // plane height, metres (text)
  std::string areas;       // "水平円射影面積 " + "%.3f , %.3f"
  std::string ritu;        // "天空率 = " + "%.3f" + "%"
  std::string name;        // measurement point name
};
TSkyItems TenkuTextItems(const TAcadPoint& P, long double R, long double a, const TTenkuText& t,
                         const std::string& layer);
// "求積:AREA" / "求積:計画" / "求積:適合".
std::string MensekiHeading(int index);
// The latitude line: "緯度 = " + D + "%%d" + M + "'" + S + "\"".
std::string LatitudeText(const std::string& deg, const std::string& min, const std::string& sec);

// The area calculation table: block coordinates, top-left corner at 0,0.
struct TAreaTable {
  std::vector<TSansya> rows;
  double S = 0;          // sum of the rounded row areas
  double thetaDeg = 0;   // sector angle
  double sector = 0;     // sector area, paper mm² (the sum when there are several sectors)
  // Several sectors (gaps in the view, more than half the horizon): angle and
  // area of each, listed one row each above a row with their sum.
  std::vector<std::pair<double, double>> sectors;
  double C3 = 0;         // rounded circle area
  long double R = 0;     // map radius, drawing units
  double scale = 100;
  long double u = 0;     // text height, drawing units (row pitch 2u)
  std::string memori;    // scale interval as typed
  std::string mentaka;   // plane height (text)
};
TSkyItems AreaTableItems(const TAreaTable& t, const std::string& layer);

// The building position table: rows with no >= 1 sorted by number, block
// coordinates with the top-left corner at 0,0.
struct TTateitiTable {
  std::vector<TTateiti> rows;
  double scale = 100;
  long double R = 0;     // drawing units
  long double t = 0;     // text height, drawing units (row height 2t)
  double north = 90;
  std::string memori;
  std::string mentaka;
};
// The numbered rows sorted by number (rows with no <= 0 left out).
std::vector<TTateiti> SortedTateiti(const std::vector<TTateiti>& rows);
// The direction shown: houido + 90 − north folded into −90 … 270.
double TateitiDirection(double houido, double north);
TSkyItems TateitiTableItems(const TTateitiTable& t, const std::string& layer);

}  // namespace shado::sky
