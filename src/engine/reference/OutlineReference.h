// The reference versions of the outline sequence: the plain all-pairs
// routines the indexed ones in Outline.h are checked against. Same
// signatures, same results; kept for tests and benchmarks, not for callers.
#pragma once

#include "engine/Outline.h"

namespace shado::literal {

void MergeOverlapLines(TOutlineWorkspace& ws, TProgress* progress = nullptr);
double GetMaxKyori(TOutlineWorkspace& ws);
void SplitAtIntersections(TOutlineWorkspace& ws, TProgress* progress = nullptr);
void RemoveDupLines(TOutlineWorkspace& ws, TProgress* progress = nullptr);
bool TraceOutline(TOutlineWorkspace& ws, TProgress* progress = nullptr);
bool InsidePolygon2D(const TAcadPoint& p, const TLineList& segments, double factor);
void RemoveEnclosedLines(TOutlineWorkspace& ws);
void PruneOpenLines(TOutlineWorkspace& ws);
TOutlineResult TraceOutlines(TOutlineWorkspace& ws, const TPolygonSink& sink,
                             TProgress* progress = nullptr);
TOutlineResult ShadowOutlines(TOutlineWorkspace& ws, const TLineList& AryLineEnt,
                              long double shadowAngle, double ratio, double h,
                              const TPolygonSink& sink, TProgress* progress = nullptr);

}  // namespace shado::literal
