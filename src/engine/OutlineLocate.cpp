// Point location: whether a point lies inside or on a closed outline, and the
// segments an outline encloses.
#include "engine/Outline.h"

#include "engine/OutlineSteps.h"
#include "engine/OutlineSupport.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace shado {

using namespace outline_detail;

bool InsidePolygon2D(const TAcadPoint& p, const TLineList& segments, double factor) {
  // The ray direction: the first half-degree step whose direction passes
  // clear (by 1e-5) of every end point as seen from p.
  std::vector<long double> endAngles;
  endAngles.reserve(2 * segments.size());
  for (const TLineEnt& s : segments) {
    endAngles.push_back(Angle2D(p, s.st));
    endAngles.push_back(Angle2D(p, s.ed));
  }
  std::sort(endAngles.begin(), endAngles.end());
  constexpr double kStep = 0.008726646259971648;  // half a degree
  constexpr double twoPi = 2 * M_PI;
  double dir = 0;
  for (double a = 0; a < twoPi; a += kStep) {
    dir = a;
    bool clear = true;
    for (auto it = std::lower_bound(endAngles.begin(), endAngles.end(), a - 1e-5L);
         it != endAngles.end() && *it <= a + 1e-5L; ++it)
      if (std::fabs(*it - a) < 1e-5L) {
        clear = false;
        break;
      }
    if (clear) break;
  }
  const TAcadPoint R = PolarPoint(p, dir, static_cast<long double>(factor) * 1000);
  std::vector<TAcadPoint> hits;
  for (const TLineEnt& s : segments) {
    if (SamePoint2D(p, s.st, kTol) || SamePoint2D(p, s.ed, kTol)) return true;
    const TAcadPoint foot = PolarPoint(p, Angle2D(s.st, s.ed) + kHalfPi, 100);
    TAcadPoint x;
    if (Intersect2D(p, foot, s.st, s.ed, false, x) && SamePoint2D(x, p, kTol) &&
        OnSegment2D(p, s.st, s.ed))
      return true;
    if (Intersect2D(p, R, s.st, s.ed, true, x)) {
      if (SamePoint2D(x, p, kTol)) return true;
      bool seen = false;
      for (const TAcadPoint& h : hits)
        if (SamePoint2D(h, x, kTol)) {
          seen = true;
          break;
        }
      if (!seen) hits.push_back(x);
    }
  }
  return hits.size() % 2 == 1;
}

void RemoveEnclosedLines(TOutlineWorkspace& ws) {
  TPolygonTest polygon(ws.AryShadoLine);
  for (TLineEnt& e : ws.AryRinkaku) e.id = (polygon.Inside(e.st) || polygon.Inside(e.ed)) ? -1 : 0;
  KeepMarked(ws.AryRinkaku, ws.AryPackLine);
}

}  // namespace shado
