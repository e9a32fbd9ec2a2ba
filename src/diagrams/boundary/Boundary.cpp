/*
 * Builds the deemed boundary lines from a site's plan segments. MakeKyoukaisen traces the segments
 * into outlines and keeps only the first one. Offset then moves each of its sides outward by one
 * distance; sides that cross are cut at the crossing, and sides that do not are joined by an arc
 * about the original corner. The result is a vertex list with bulges. The arc records are
 * collected in one vector shared by all the lines.
 */
#include "diagrams/boundary/Boundary.h"

#include <cmath>

#include "base/Angles.h"

namespace shado::diagrams {

namespace {

constexpr long double kRadToDeg = base::kRadToDegL;

// Moves `outline` (counter-clockwise sides) outward by d; appends the corner
// arcs to `arcs` and returns the polyline.
TKyoukaisen Offset(const TLineList& outline, double d, std::vector<TArcEnt>& arcs) {
  const std::size_t n = outline.size();
  TLineList sides;
  sides.reserve(n + 1);
  for (const TLineEnt& s : outline) {
    // The side's angle turned by a quarter turn and wrapped below 2π gives the direction in which
    // both ends are moved.
    long double a = Angle2D(s.ed, s.st) + kHalfPi;
    if (a >= kTwoPi) a -= kTwoPi;
    TLineEnt o;
    o.st = PolarPoint(s.st, a, d);
    o.ed = PolarPoint(s.ed, a, d);
    sides.push_back(o);
  }
  // A copy of the first side is appended so that the corner after the last side (g = n-1) has a
  // side g+1 to pair with.
  sides.push_back(sides.front());

  for (std::size_t g = 0; g < n; ++g) {
    TAcadPoint x;
    if (Intersect2D(sides[g].st, sides[g].ed, sides[g + 1].st, sides[g + 1].ed, true, x)) {
      // An inward corner: both sides end at their crossing.
      sides[g].ed = x;
      sides[g + 1].st = x;
      continue;
    }
    TArcEnt arc;
    arc.center = outline[g].ed;
    arc.hankei = d;
    arc.stdeg = static_cast<double>(Angle2D(arc.center, sides[g].ed) * kRadToDeg);
    arc.eddeg = static_cast<double>(Angle2D(arc.center, sides[g + 1].st) * kRadToDeg);
    arcs.push_back(arc);
    // id is the arc's 1-based index into `arcs`, and 0 means the corner has no arc. Because `arcs`
    // is shared, the indices of the second line go on counting from the first.
    sides[g].id = static_cast<std::int32_t>(arcs.size());
  }

  TKyoukaisen line;
  line.distance = d;
  line.vertices.reserve(2 * n);
  for (std::size_t g = 0; g < n; ++g) {
    TLwpEle v;
    v.code10 = sides[g].ed;
    line.vertices.push_back(v);
    if (sides[g].id == 0) continue;
    const TArcEnt& arc = arcs[static_cast<std::size_t>(sides[g].id) - 1];
    // The bulge is tan(sweep / 4), with the sweep in degrees wrapped into [0, 360). A 90° corner
    // gives tan(22.5°) ≈ 0.414.
    long double w = static_cast<long double>(arc.eddeg) - arc.stdeg;
    if (w < 0) w += 360;
    line.vertices.back().code42 = static_cast<double>(std::tan(w / kRadToDeg / 4));
    TLwpEle next;
    next.code10 = sides[g + 1].st;
    line.vertices.push_back(next);
  }
  return line;
}

}  // namespace

TKyoukaiResult MakeKyoukaisen(const TLineList& site, TOutlineWorkspace& ws) {
  TKyoukaiResult r;
  if (site.size() <= 2) return r;

  ws.AryShadoLine = site;
  TraceOutlines(ws, [&](const TOutlineWorkspace& w) {
    // Every outline is counted, but only the first is copied.
    if (r.outlines++ == 0) r.outline = w.AryShadoLine;
  });
  // The workspace is emptied so that this site's segments are not left in it.
  ws.AryShadoLine.clear();
  ws.AryRinkaku.clear();

  if (r.outline.size() < 3) {
    r.outline.clear();
    r.message = kKyoukaiFailedMessage;
    return r;
  }
  if (r.outlines > 1) r.message = kKyoukaiFirstOnlyMessage;
  // Line i lies at i × kKyoukaiStep, here 5000 and then 10000, and all of them add to the same arc
  // list.
  for (int i = 1; i <= kKyoukaiLines; ++i) r.lines.push_back(Offset(r.outline, i * kKyoukaiStep, r.arcs));
  return r;
}

}  // namespace shado::diagrams
