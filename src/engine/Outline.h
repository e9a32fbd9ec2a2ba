// Shadow segments of a building and the outline machinery that turns a soup
// of plan segments into closed outline polygons.
//
// All segments here are plan segments: z is carried but never compared. The
// `id` of a TLineEnt is a working mark inside each routine (0 keep, -1 drop).
#pragma once

#include "engine/Progress.h"
#include "engine/Sun.h"
#include "geometry/Geometry.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace shado {

// The working arrays and trace points of one outline computation. Several
// workspaces may be used side by side.
struct TOutlineWorkspace {
  TLineList AryShadoLine;   // input soup; after a trace, the traced closed polygon
  TLineList AryRinkaku;     // split segments the trace walks
  TTempPointList AryTempPoint;  // scratch points of SplitAtIntersections
  TLineList AryMergeLine;   // scratch, empty between routines
  TLineList AryPackLine;    // scratch, empty between routines
  double MaxKyori = 0;      // largest end-point distance of the soup (x1000 by the caller)
  TAcadPoint MinCorner;     // lower-left corner of AryRinkaku
  TAcadPoint PrevPoint;     // vertex a trace starts from
  TAcadPoint StartPoint;    // vertex a trace starts and must end at
  // Soups from this many segments on are worked on two threads (merged soups
  // and split lists from half as many): below it a thread costs more than it
  // saves.
  std::size_t ThreadedFrom = 4000;
};

// Fills ws.AryShadoLine with the 4N segments of the building's shadow: the N
// footprints, then for each edge its shadow and the shadow rays of its two
// ends. Checks for cancellation before each edge; returns false (with
// AryShadoLine emptied) when cancelled.
bool BuildShadowSegments(TOutlineWorkspace& ws, const TLineList& AryLineEnt,
                         long double shadowAngle, double ratio, double h,
                         TProgress* progress = nullptr);

void MergeOverlapLines(TOutlineWorkspace& ws, TProgress* progress = nullptr);
// Sets and returns ws.MaxKyori.
double GetMaxKyori(TOutlineWorkspace& ws);
// AryRinkaku := the pieces of AryShadoLine between consecutive crossings.
void SplitAtIntersections(TOutlineWorkspace& ws, TProgress* progress = nullptr);
void RemoveDupLines(TOutlineWorkspace& ws, TProgress* progress = nullptr);
// Sets and returns ws.MinCorner.
TAcadPoint GetMinCorner(TOutlineWorkspace& ws);
TAcadPoint GetStartVertex(const TOutlineWorkspace& ws);
double TurnAngle(const TAcadPoint& q, const TAcadPoint& p, const TAcadPoint& x);
// Traces from ws.StartPoint (coming from ws.PrevPoint) into ws.AryShadoLine.
bool TraceOutline(TOutlineWorkspace& ws, TProgress* progress = nullptr);
bool InsidePolygon2D(const TAcadPoint& p, const TLineList& segments, double factor);
void RemoveEnclosedLines(TOutlineWorkspace& ws);
void PruneOpenLines(TOutlineWorkspace& ws);
void RemoveOppositePairs(TOutlineWorkspace& ws);
TAcadPoint NorthmostVertex(const TLineList& polygon, long double northAngle);
inline TAcadPoint NorthmostVertex(const TOutlineWorkspace& ws, long double northAngle) {
  return NorthmostVertex(ws.AryShadoLine, northAngle);
}
void SortTempPoints(TOutlineWorkspace& ws, const TAcadPoint& p);

// Extents of the building and all its shadows from the first to the last
// time, one hour apart, for sun settings with their constants set. Returns
// false, touching nothing, when the building is empty.
bool GetShadoHani(const TLineList& AryLineEnt, const TSunSettings& sun,
                  double& xmin, double& ymin, double& xmax, double& ymax);

// Rounds half away from zero.
std::int32_t RoundAway(long double x);

// --- The outline sequence ----------------------------------------------

struct TOutlineResult {
  int polygons = 0;          // traced polygons handed to the callback
  bool traceFailed = false;  // the last trace failed
  std::size_t rinkakuLeft = 0;  // segments left in AryRinkaku when the loop ended
  bool cancelled = false;
};

// Called once per traced polygon; the polygon is ws.AryShadoLine (an ordered
// closed chain), valid until the callback returns.
using TPolygonSink = std::function<void(const TOutlineWorkspace& ws)>;

// Runs the sequence on the soup already in ws.AryShadoLine: merge, MaxKyori,
// split, drop duplicates, then trace one polygon per separate area, lowest-left
// first, removing each traced area before the next.
TOutlineResult TraceOutlines(TOutlineWorkspace& ws, const TPolygonSink& sink,
                             TProgress* progress = nullptr);

// BuildShadowSegments followed by TraceOutlines.
TOutlineResult ShadowOutlines(TOutlineWorkspace& ws, const TLineList& AryLineEnt,
                              long double shadowAngle, double ratio, double h,
                              const TPolygonSink& sink, TProgress* progress = nullptr);

}  // namespace shado
