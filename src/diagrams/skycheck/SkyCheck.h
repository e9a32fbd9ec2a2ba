// The sky-factor check of the slope limits (天空率による斜線制限の緩和): a
// building may exceed the road, adjacent-lot or north-side slope when, at
// every measurement point the rules place, its sky factor is at least that
// of the conforming building (適合建築物), the largest building the slope
// alone allows on the same site.
//
// Everything here is numbers: the rule table, the measurement points, the
// conforming building as a solid bounded by the slope planes, the sky factors
// of both buildings (exact, and by the triangle method of the sky tab) and
// the verdict. SkyCheckDrawing.h puts the result into a drawing; a search
// that runs the check many times calls SkyCheck alone.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/Outline.h"
#include "engine/Progress.h"
#include "geometry/Geometry.h"

namespace shado::diagrams {

// --- The rule table -----------------------------------------------------------

enum class TSlopeKind { Road, Adjacent, North };

// The zone groups of the application distances of the road slope.
enum class TApplyGroup { Residential, Commercial, Industrial };

struct TZoneRule {
  const char* code;   // short code of the command line
  const char* name;   // the zone's Japanese name
  TApplyGroup group;
  double roadRatio;   // road slope
  bool lowRise;       // 第一種・第二種低層住居専用, 田園住居: no adjacent slope, no wide-road 1.5
  // Adjacent slope: rise + ratio × distance (drawing units); ratio 0: not applied.
  double adjacentRise, adjacentRatio;
  // North slope: rise + 1.25 × distance; rise 0: not applied.
  double northRise;
};

// One row of the rules: what it limits, where, and the article it comes from.
struct TSlopeRuleRow {
  TSlopeKind kind;
  const char* zones;     // the zone codes it covers, space separated
  double rise, ratio;    // limit = rise + ratio × distance (drawing units)
  double pointOffset;    // measurement line outside the boundary (drawing units)
  double pointSpacing;   // greatest spacing of the points (0: half the road width)
  const char* article;
};

// Application distance of the road slope by zone group and floor-area ratio.
struct TApplyDistanceRow {
  TApplyGroup group;
  double upToFar;        // percent, inclusive; infinity for "above"
  double distance;       // drawing units
  const char* article;
};

const std::vector<TZoneRule>& SkyCheckZones();
const std::vector<TSlopeRuleRow>& SlopeRules();
const std::vector<TApplyDistanceRow>& ApplyDistances();

// Further articles the check applies or names.
inline constexpr const char* kArticleSkyFactor = "法56条7項, 令135条の5〜8";
inline constexpr const char* kArticleSetback = "法56条2項, 令130条の12";
inline constexpr const char* kArticleWideRoad = "法56条3項・4項";
inline constexpr const char* kArticleAcross = "令134条";
inline constexpr const char* kCornerLotNote =
    "角地・二以上の前面道路の緩和 (令132条) は対象外: 一つの道路ごとに判定しています";

// The zone by its short code or its Japanese name (with or without 地域); null when unknown.
const TZoneRule* FindZone(const std::string& text);
// The row of a kind for a zone; null where the slope does not apply there.
const TSlopeRuleRow* SlopeRuleFor(TSlopeKind kind, const TZoneRule& zone);
// The application distance of the road slope for a floor-area ratio in percent.
double ApplyDistanceFor(const TZoneRule& zone, double farPercent);

const char* SlopeKindName(TSlopeKind kind);  // "road", "adjacent", "north"
const char* SlopeKindTitle(TSlopeKind kind); // "道路斜線", "隣地斜線", "北側斜線"

// --- The site -------------------------------------------------------------------

// The site as a counter-clockwise polygon, vertex i starting side i (side 0
// leaves the south-west vertex, as the regulation check numbers them).
struct TSkySite {
  std::vector<TAcadPoint> v;
  std::size_t size() const { return v.size(); }
  const TAcadPoint& at(std::size_t i) const { return v[i % v.size()]; }
};

// --- The inputs -----------------------------------------------------------------

struct TSkyCheckInput {
  TSlopeKind kind = TSlopeKind::Road;
  std::string zone;              // short code or Japanese name
  TLineList site;                // the site's plan segments, as the acquisition converts them
  TLineList building;            // the planned building (AryLineEnt)
  int roadSide = -1;             // the side facing the road (-1: none)
  double roadWidth = 0;          // drawing units
  double setback = 0;            // 後退距離, drawing units
  double across = 0;             // water, park or square across the road (令134条), drawing units
  std::optional<double> far;     // floor-area ratio, percent (road)
  std::optional<double> applyDistance;  // or the application distance itself, drawing units
  double margin = 0;             // percentage points added to the conforming value
  double north = 90;             // drawing angle of true north, degrees
  double planeHeight = 0;        // height of the points above the ground, drawing units
  bool triangles = true;         // also the triangle values (the verdict rests on them)
};

// --- The measurement points -----------------------------------------------------

struct TSkyPoint {
  int no = 0;          // 1, 2, ...
  TAcadPoint at;       // plan position (z: the plane height)
  int side = -1;       // the site side it belongs to
  double along = 0;    // distance along its line from the line's start, drawing units
};

// The points of a kind. `sides` lists the sides the kind measures from:
// the road side; the adjacent sides; the north-facing sides. Throws
// std::invalid_argument when the kind does not apply.
struct TPointLine {
  int side = -1;
  TAcadPoint a, b;     // the measurement line of the side
  double spacing = 0;  // greatest spacing
};
std::vector<TPointLine> SkyPointLines(const TSkyCheckInput& in, const TSkySite& site, const TZoneRule& zone);
std::vector<TSkyPoint> SkyCheckPoints(const TSkyCheckInput& in, const TSkySite& site, const TZoneRule& zone);

// --- The conforming building ----------------------------------------------------

// A plane z = a x + b y + c over a convex plan cell.
struct TSlopeCell {
  std::vector<TAcadPoint> plan;  // convex, counter-clockwise, z 0
  long double a = 0, b = 0, c = 0;
  int plane = -1;                // which limit it is (side index; road: 0 / 1 beyond the wide-road line)
  long double Height(long double x, long double y) const { return a * x + b * y + c; }
};

struct TConformingSolid {
  std::vector<TSlopeCell> cells;
  // The solid's edges as the sky computation takes them: the outlines of the
  // sloped top faces (edges inside one plane dropped) and the vertical edges
  // at the corners of the footprint.
  TLineList edges;
  // The footprint's outline on the ground (for the drawing).
  TLineList footprint;
  // The top faces, each a closed 3D polygon (cells of one plane merged where
  // they touch), for the drawing.
  std::vector<std::vector<TAcadPoint>> faces;
  // Height at a plan point; nullopt outside the solid.
  std::optional<long double> Height(long double x, long double y) const;
};

TConformingSolid ConformingSolid(const TSkyCheckInput& in, const TSkySite& site, const TZoneRule& zone,
                                 double applyDistance);

// The planned building's part within the application distance of the road.
TLineList ClipToApplyDistance(const TLineList& building, const TSkyCheckInput& in, const TSkySite& site,
                              double applyDistance);

// --- Sky factors ------------------------------------------------------------------

// The sky factor in percent of the point P (its z is ignored) on the plane at
// height h, from 3D edges of buildings standing on the ground: along every
// azimuth the building hides the sky up to the highest elevation of an edge
// crossing it, and the hidden share of the map is the integral of sin² of it
// over the azimuth, computed piecewise between the directions of the edge
// ends by adaptive Gauss quadrature (to about 1e-7 percent).
double ExactSkyFactor(const TLineList& edges, const TAcadPoint& P, double h);

// Three-decimal roundings of the table: down for the planned, up for the conforming building.
double FloorTo3(double v);
double CeilTo3(double v);

// --- The check --------------------------------------------------------------------

struct TSkyCheckPointResult {
  TSkyPoint point;
  double planned = 0, conforming = 0;                    // exact, percent
  double plannedTriangles = 0, conformingTriangles = 0;  // triangle method (inscribed / circumscribed)
  bool trianglesOk = false;                              // both triangle values computed
  bool conformingTrianglesOk = false;                    // the conforming one computed
  double plannedShown = 0, conformingShown = 0;          // rounded down / up (triangles, else exact)
  double difference = 0;                                 // plannedShown - (conformingShown + margin)
  bool pass = false;
};

struct TSkyCheckResult {
  bool ok = false;         // false: see `error`
  std::string error;
  bool cancelled = false;
  TSlopeKind kind = TSlopeKind::Road;
  const TZoneRule* zone = nullptr;
  const TSlopeRuleRow* rule = nullptr;
  bool pass = false;
  double margin = 0;
  double ratio = 0;          // the slope's ratio
  double applyDistance = 0;  // drawing units (road; 0 otherwise)
  TSkySite site;
  TConformingSolid conforming;
  TLineList planned;         // the planned building as measured (clipped for the road)
  std::vector<TSkyCheckPointResult> points;
  int worst = -1;            // index of the point with the smallest difference
  std::vector<std::string> notes;  // assumptions, articles, what is out of scope
};

// The whole check. Bad input (a site that is not closed, a road side that
// does not exist, a zone the slope does not apply in, a building outside the
// site) gives ok = false and a message in `error`.
TSkyCheckResult SkyCheck(const TSkyCheckInput& in, TProgress* progress = nullptr);

// The check in its two halves, for a search that changes the planned
// building only: SkyCheckConforming checks the input and computes the points,
// the conforming building and its values (ok = true, no verdict yet);
// SkyCheckPlanned then computes the values of a planned building (standing
// on the same plan as in.building) and the verdict, as often as wanted.
// The progress gets one step per point in each half.
TSkyCheckResult SkyCheckConforming(const TSkyCheckInput& in, TProgress* progress = nullptr);
void SkyCheckPlanned(const TSkyCheckInput& in, const TLineList& building, TSkyCheckResult& r,
                     TProgress* progress = nullptr);

// The site from its plan segments; empty with a message when it is not closed.
TSkySite TraceSkySite(const TLineList& site, std::string& error);

}  // namespace shado::diagrams

namespace shado::diagrams {

// --- The comparison table (天空率比較表) ------------------------------------------

inline constexpr const char* kSkyCheckTableTitle = "天空率比較表";
// Columns: point, position, conforming, planned, difference, ○/×, and the exact values beside.
inline constexpr const char* kSkyCheckColumns[] = {"測定点", "位置 (X, Y)", "適合建築物", "計画建築物",
                                                   "差",     "判定",        "適合 (正確)", "計画 (正確)"};
inline constexpr int kSkyCheckColumnCount = 8;

struct TSkyCheckTableRow {
  std::string cells[kSkyCheckColumnCount];
  bool fail = false;
};

// The table's rows, one per point ("%.3f" values, positions in metres).
std::vector<TSkyCheckTableRow> SkyCheckTable(const TSkyCheckResult& r);
// The lines under the table: the verdict with the worst point, the margin, the notes.
std::vector<std::string> SkyCheckSummary(const TSkyCheckResult& r);

}  // namespace shado::diagrams
