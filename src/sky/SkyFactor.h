// The sky factor (天空率) of a measurement point: the orthographic projection
// of the building onto the sky map of the point, the traced outline of the
// covered region, and its three values: the triangle method with inscribed
// triangles (planned building), with circumscribed triangles (conforming
// building), and the area the drawing host reports for the outline polygon.
//
// Everything here takes numbers and names; the working lists live in a
// TSkyWorkspace passed in. Sky-map geometry is in drawing units relative to
// the measurement point (the map centre O is the origin); areas reported to
// the user are paper mm² (drawing values divided by the scale squared).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Angles.h"
#include "engine/Outline.h"
#include "geometry/Geometry.h"

namespace shado::sky {

// Type A (small map) and type B (large map).
inline constexpr int kTypeA = 0;
inline constexpr int kTypeB = 1;

// Corner limit of the triangle method: a vertex whose angle is below 178.2°.
inline constexpr double kCornerAngle = 3.1101767270538954;
using base::kRadToDeg;
// Angle between two rim-arc points.
inline constexpr long double kRimStep = 0.25L * kPi / 180;
// Sampling step along a building edge, drawing units.
inline constexpr long double kSampleStep = 250;

// The settings a sky computation reads.
struct TSkySettings {
  double kita = 90.0;      // true north as the drawing angle of north, degrees (90 = up)
  double syakudo = 100.0;  // drawing scale denominator (100 = 1:100)
  double hankeiA = 25;     // type A sky-map radius, paper mm
  double hankeiB = 250;    // type B sky-map radius, paper mm
  std::string layer = "SHADO_TENKU";  // layer of the temporary AREA polygon
  TAcadPoint IDPOINT2;     // where the temporary AREA polygon is put (its area does not depend on it)

  double Hankei(int typ) const { return typ == kTypeB ? hankeiB : hankeiA; }
  // Map radius R in drawing units.
  long double R(int typ) const { return static_cast<long double>(Hankei(typ)) * syakudo; }
};

// 1 (type B) when radius A <= radius B: the larger map is computed, equal
// radii take type B. Otherwise 0.
int SkyType(double hankeiA, double hankeiB);

// The working lists of one sky computation. AryShadoLine (in ws) receives the
// projected segments and then holds the traced outline until GetTenkuRitu
// consumes it; AryTempPoint (in ws) receives the corners of the outline.
struct TSkyWorkspace {
  TOutlineWorkspace ws;
  TLineList candidates;            // candidate edges of the projection
  std::vector<TAcadPoint> rim;     // rim points (building points at or below the plane), in pairs
  // The footprints go all the way round the point: the sky it sees is a hole
  // in the covered region, which one traced outline cannot hold. Neither the
  // AREA nor the triangle values apply.
  bool enclosed = false;
  // GetTenkuLine leaves out, before the trace, the sampled segments that lie
  // well inside the covered region (the outline stays the same).
  bool cullHidden = true;
  // Scratch of the duplicate test: candidates by the x of their start / end.
  std::vector<std::pair<long double, std::uint32_t>> byStart, byEnd;
};

// Number texts of the sky computation, with "." whatever the locale.
// round3 / round5: the value as "%.3f" / "%.5f" would show it, read back.
double Round3(double v);
double Round5(double v);
std::string Format3(double v);  // "%.3f"

// The plane height MENTAKA (metres, text) as a number; 0 when not a number.
double MentakaValue(const std::string& MENTAKA);

// Projects the building onto the sky map of IDPOINT1 at the plane height
// `mentaka` (metres) and traces the covered region's outline into
// sw.ws.AryShadoLine (map coordinates, north turned up). True when an outline
// of more than two segments was traced. Given a progress object the
// loops drive the progress bar and let the front end handle its events.
bool GetTenkuLine(TSkyWorkspace& sw, const TLineList& AryLineEnt, const TSkySettings& settings,
                  int typ, const TAcadPoint& IDPOINT1, double mentaka, TProgress* progress = nullptr);

// What the sky-map drawing collects while the building is projected. Map
// points are relative to the measurement point and not yet turned for north.
class ISkyMapSink {
 public:
  virtual ~ISkyMapSink() = default;
  // One sampled candidate edge: its sample points Q_0 ... Q_n and their map
  // points M_0 ... M_n.
  virtual void Edge(const std::vector<TAcadPoint>& Q, const std::vector<TAcadPoint>& M) = 0;
  // The rim arc: P1, the points every 0.25°, P2.
  virtual void RimArc(const std::vector<TAcadPoint>& points) = 0;
};

// The projection steps only (no trace): the sampled map segments and the rim
// arc in sw.ws.AryShadoLine, turned by `rot` (radians) about the centre.
// Used by GetTenkuLine and by the sky-map drawing.
void ProjectSkyMap(TSkyWorkspace& sw, const TLineList& AryLineEnt, long double R, long double rot,
                   const TAcadPoint& IDPOINT1, double mentaka, TProgress* progress = nullptr,
                   ISkyMapSink* sink = nullptr);

// The turn that brings true north up: (90 - kita)° in radians.
long double NorthRotation(double kita);

// The sample points Q_0 ... Q_n of a candidate edge with an end above the
// plane: every 250 drawing units along it (a third of its length for a
// vertical or a short edge), the last one its end point.
std::vector<TAcadPoint> SampleSkyEdge(const TAcadPoint& st, const TAcadPoint& ed);

// The map point of the building point Q seen from P0 over the plane at h
// (drawing units), relative to P0 and not turned for north: at R·cos e in
// Q's direction when Q is above the plane, on the rim when not, the centre
// when Q is straight above P0.
TAcadPoint SkyMapPoint(TAcadPoint Q, const TAcadPoint& P0, long double h, long double R);

// --- The triangle method ----------------------------------------------------

// One triangle row.
struct TSansya {
  std::int32_t no = 0;
  double teihen = 0;   // base: distance from O to the farther corner, drawing units
  double takasa = 0;   // height of the nearer corner over the base line, drawing units
  double menseki = 0;  // area, paper mm², rounded
  // Where it lies on the map: N the farther corner (the base runs O-N), E the
  // nearer one and F the foot of the height on the line O-N.
  TAcadPoint N, E, F;
};

// One sector of the triangle method: a run of the outline inside the rim
// (between two stretches where the sky reaches the horizon), or a part of
// one below half the horizon.
struct TSkySector {
  TAcadPoint N, E;                  // its end samples; the sector runs from N to E counter-clockwise
  double theta = 0;                 // sector angle, radians
  double thetaDeg = 0;              // round3 of it in degrees
  double sector = 0;                // sector area, paper mm² (not rounded)
  double turn = 0;                  // signed turn from the first sample to the last, radians
  std::vector<TAcadPoint> samples;  // sample points on the outline, in the order the triangles take them
  // The outline of the run in that order, and where each sample lies on it
  // (segment index + fraction). Empty for an outline that nowhere runs along
  // the rim (one sector between the widest corner pair).
  std::vector<TAcadPoint> path;
  std::vector<double> at;
};

// The first half of the triangle method.
struct TSansyaPoints {
  std::vector<TAcadPoint> corners;  // outline vertices below 178.2° inside the rim, chain order
  std::vector<TSkySector> sectors;  // one for an ordinary view; more across gaps and beyond half the horizon
  TAcadPoint N, E;                  // the first sector's ends
  double theta = 0;                 // sum of the sector angles, radians
  double thetaDeg = 0;              // sum of the sectors' rounded angles, degrees
  double sector = 0;                // sum of the sector areas, paper mm² (not rounded)
  double circle = 0;                // map circle area, paper mm²
  double C3 = 0;                    // round3(circle)
  std::vector<TAcadPoint> samples;  // the sectors' sample points, one after the other
  // Angular extent of the outline seen from O (the smallest arc holding the
  // directions of all its vertices off the centre), radians.
  double span = 0;
};

// From the traced outline (a closed chain), R and the scale: corners,
// sectors, circle and sample points. Where the outline runs along the rim
// (open sky down to the horizon) or breaks off, the sky is measured in one
// sector per run of the outline inside the rim, each cut into parts below
// 180°; an outline that nowhere touches the rim gets the one sector of its
// widest corner pair. False with fewer than two corners (only `corners` is
// then filled). The corners also go to `AryTempPoint` when given.
// With `skipTurnBack` a vertex where the chain turns straight back (angle 0)
// is no corner either (the drawn triangles).
bool GetSansyaPoints(const TLineList& outline, long double R, double scale, TSansyaPoints& out,
                     TTempPointList* AryTempPoint = nullptr, bool skipTurnBack = false);

enum class TSansyaMode { Inscribed, Circumscribed };

struct TSansyaRows {
  std::vector<TSansya> rows;
  double sum = 0;  // sum of the rounded row areas
};

// The triangles of consecutive sample points of every sector in one mode,
// numbered on through the sectors, with their rounded areas and the sum.
// They bound the sky the outline leaves: an inscribed triangle lies inside
// it (where the outline bulges toward the centre between two samples, the
// pair is split at its deepest vertex); a circumscribed one holds it (the
// chord moved out through the outline over its middle while that keeps the
// outline inside, else onto the tangent parallel to the chord, the pair
// split where that would leave the map).
TSansyaRows GetSansya(const TSansyaPoints& pts, const TLineList& outline, long double R, double scale,
                      TSansyaMode mode);

// (C3 − round3(sector − S)) / C3 × 100, sector the sum over the sectors.
double SansyaValue(const TSansyaPoints& pts, double S);

// The widest pair of `points` seen from the origin: the ordered pair (i, j)
// with the greatest folded sweep, the first met on ties, turned so that the
// sweep from the first to the second is the smaller one. False with fewer
// than two points.
bool WidestPair(const std::vector<TAcadPoint>& points, TAcadPoint& N, TAcadPoint& E);

// --- The three values -------------------------------------------------------

// Measures a closed polygon the way the drawing host does: adds it as a
// lightweight polyline on `layer`, reads its area (drawing units²) and
// removes it. nullopt when no drawing host runs.
class ISkyAreaHost {
 public:
  virtual ~ISkyAreaHost() = default;
  virtual std::optional<double> PolygonArea(const std::vector<TAcadPoint>& vertices,
                                            const std::string& layer) = 0;
};

struct TTenkuRitu {
  bool outline = false;    // an outline of more than two segments was there
  bool triangles = false;  // both triangle modes produced rows
  // The footprints go all the way round the point (TSkyWorkspace::enclosed):
  // naisetu and gaisetu carry no meaning.
  bool notApplicable = false;
  double naisetu = 0;      // planned: inscribed triangles, percent (unrounded)
  double gaisetu = 0;      // conforming: circumscribed triangles, percent
  std::optional<double> areacmd;  // AREA: round3 percent; nullopt when no host measured it or enclosed
  double areaP = 0;        // the measured covered area, paper mm² (round3)
  TSansyaPoints points;
  TSansyaRows inscribed, circumscribed;
};

// From the outline in sw.ws.AryShadoLine: the three values. Always empties
// sw.ws.AryShadoLine. Must follow a successful GetTenkuLine of the same typ.
TTenkuRitu GetTenkuRitu(TSkyWorkspace& sw, const TSkySettings& settings, int typ, ISkyAreaHost* area);

}  // namespace shado::sky
