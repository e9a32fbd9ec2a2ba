/*
 * Checks a building against a slope limit (road, adjacent or north) by sky factor. Static tables
 * give the zone and slope rules and the road application distances. The site outline is traced,
 * measurement points are spaced along lines offset from its sides, and a conforming solid is built
 * from triangulated plan cells, each under one limiting plane. SkyCheckConforming validates the
 * input and computes the solid's factor at each point; SkyCheckPlanned must follow on the same
 * result, clipping the planned building and comparing rounded values. Exact factors integrate the
 * highest edge's sin² elevation over azimuth, and SkyCheckTable and SkyCheckSummary turn the
 * result into texts.
 */
#include "diagrams/skycheck/SkyCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "diagrams/boundary/Boundary.h"
#include "sky/SkyFactor.h"

namespace shado::diagrams {

namespace {

using LD = long double;
// The upper bound of the last row of each group in ApplyDistances, so every floor-area ratio finds
// a row there.
constexpr double kInf = std::numeric_limits<double>::infinity();

// --- plan helpers ---------------------------------------------------------------

struct V2 {
  // Plan coordinates in long double; Of drops the z of a CAD point and P3 restores one.
  LD x = 0, y = 0;
};
V2 Of(const TAcadPoint& p) { return {p.x, p.y}; }
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator*(V2 a, LD k) { return {a.x * k, a.y * k}; }
LD Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
LD Cross(V2 a, V2 b) { return a.x * b.y - a.y * b.x; }
LD Len(V2 a) { return std::sqrt(Dot(a, a)); }
TAcadPoint P3(V2 a, LD z = 0) { return SetAcadPoint(a.x, a.y, z); }

// The inward unit normal of side i of a counter-clockwise site, and its
// signed distance function d(p) = n·(p − v_i) (positive inside).
struct TSideLine {
  V2 a, b, dir, n;
  LD len = 0;
  // For a counter-clockwise site the left normal n points inside, so D is the signed distance into
  // the site. Example: side (0,0)→(10,0) gives n = (0,1) and D((3,4)) = 4.
  LD D(V2 p) const { return Dot(n, p - a); }
};
TSideLine Side(const TSkySite& s, std::size_t i) {
  TSideLine l;
  l.a = Of(s.at(i));
  l.b = Of(s.at(i + 1));
  l.len = Len(l.b - l.a);
  // A zero-length side still gets a unit direction, so n and D stay finite.
  l.dir = l.len > 0 ? (l.b - l.a) * (1 / l.len) : V2{1, 0};
  l.n = {-l.dir.y, l.dir.x};
  return l;
}

// A line f(p) = n·p + c = 0 that splits the cells.
struct TSplit {
  V2 n;
  LD c = 0;
  LD F(V2 p) const { return Dot(n, p) + c; }
};
// F(p) = n·(p − through) − offset, so the split line is where the distance along n equals offset.
// Example: n = (0,1), through (0,0) and offset 5 give the line y = 5.
TSplit SplitAt(V2 n, V2 through, LD offset = 0) { return {n, -Dot(n, through) - offset}; }

using Poly = std::vector<V2>;

LD Area(const Poly& p) {
  // Shoelace sum: positive for counter-clockwise vertices, which Triangulate and the cell tests
  // rely on.
  LD a = 0;
  for (std::size_t i = 0; i < p.size(); ++i) a += Cross(p[i], p[(i + 1) % p.size()]);
  return a / 2;
}
V2 Centroid(const Poly& p) {
  // The mean of the vertices, not the area centroid; for a convex cell it still lies inside, which
  // is all ConformingSolid needs to ask a cell's limit. (0,0) when empty.
  V2 c;
  for (const V2& q : p) c = c + q;
  return p.empty() ? c : c * (1.0L / p.size());
}

// The part of a convex polygon where f >= 0 (sign +1) or f <= 0 (sign −1).
Poly ClipConvex(const Poly& p, const TSplit& s, LD sign) {
  // Walks each edge once, keeping vertices on the wanted side (zero included) and inserting the
  // crossing where an edge changes sign strictly, at t = fa / (fa − fb). Example: fa = 2 and fb =
  // −6 give t = 0.25.
  Poly out;
  const std::size_t n = p.size();
  for (std::size_t i = 0; i < n; ++i) {
    const V2 a = p[i], b = p[(i + 1) % n];
    const LD fa = sign * s.F(a), fb = sign * s.F(b);
    if (fa >= 0) out.push_back(a);
    if ((fa > 0 && fb < 0) || (fa < 0 && fb > 0)) out.push_back(a + (b - a) * (fa / (fa - fb)));
  }
  return out;
}

bool InsidePolygon(const std::vector<TAcadPoint>& v, V2 p) {
  // Counts crossings along a ray towards +x (even-odd rule); a point exactly on the outline may
  // count either way, so the caller also accepts points within 1 of a side.
  bool in = false;
  for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
    const V2 a = Of(v[i]), b = Of(v[j]);
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

LD SegmentDistance(V2 p, V2 a, V2 b) {
  const V2 d = b - a;
  const LD l2 = Dot(d, d);
  // The projection parameter is clamped to the segment; a zero-length segment gives the distance
  // to its start.
  LD t = l2 > 0 ? Dot(p - a, d) / l2 : 0;
  t = std::clamp<LD>(t, 0, 1);
  return Len(p - (a + d * t));
}

// Ear clipping of a simple counter-clockwise polygon.
std::vector<Poly> Triangulate(Poly p) {
  // Needs counter-clockwise input, which ConformingSolid ensures by reversing. guard caps the
  // passes at 10000, and each pass cuts at most one ear.
  std::vector<Poly> out;
  std::size_t guard = 0;
  while (p.size() > 3 && guard++ < 10000) {
    bool cut = false;
    const std::size_t n = p.size();
    for (std::size_t i = 0; i < n && !cut; ++i) {
      const V2 a = p[(i + n - 1) % n], b = p[i], c = p[(i + 1) % n];
      // In counter-clockwise order a positive cross means a left turn at b, so only a convex
      // corner can be an ear.
      if (Cross(b - a, c - b) <= 0) continue;  // reflex or flat
      bool empty = true;
      for (std::size_t k = 0; k < n && empty; ++k) {
        if (k == i || k == (i + 1) % n || k == (i + n - 1) % n) continue;
        const V2 q = p[k];
        // The test is inclusive, so a vertex lying on the candidate triangle's edge also blocks
        // the ear.
        if (Cross(b - a, q - a) >= 0 && Cross(c - b, q - b) >= 0 && Cross(a - c, q - c) >= 0) empty = false;
      }
      if (!empty) continue;
      out.push_back({a, b, c});
      // Removing the tip b leaves a and c adjacent; the next pass starts again from i = 0 on the
      // smaller polygon.
      p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
      cut = true;
    }
    if (!cut) {
      // Flat vertices only: drop one.
      p.erase(p.begin());
    }
  }
  // The last three vertices become a triangle only when they enclose area, so a collinear
  // remainder is dropped.
  if (p.size() == 3 && std::fabs(Area(p)) > 0) out.push_back(p);
  return out;
}

// The 1e-6 is added after scaling, so a product landing just below an integer, such as
// 1233.9999999, still floors to the intended third decimal. Example: 0.1234 → 123.4 → 123 → 0.123.
LD Floor3(LD v) { return std::floor(v * 1000 + 1e-6L) / 1000; }

}  // namespace

// --- the rule table ---------------------------------------------------------------

const std::vector<TZoneRule>& SkyCheckZones() {
  using G = TApplyGroup;
  // Built once on first call; FindZone hands out pointers into this vector, which is never changed
  // afterwards.
  static const std::vector<TZoneRule> zones = {
      {"low1", "第一種低層住居専用地域", G::Residential, 1.25, true, 0, 0, 5000},
      {"low2", "第二種低層住居専用地域", G::Residential, 1.25, true, 0, 0, 5000},
      {"mid1", "第一種中高層住居専用地域", G::Residential, 1.25, false, 20000, 1.25, 10000},
      {"mid2", "第二種中高層住居専用地域", G::Residential, 1.25, false, 20000, 1.25, 10000},
      {"res1", "第一種住居地域", G::Residential, 1.25, false, 20000, 1.25, 0},
      {"res2", "第二種住居地域", G::Residential, 1.25, false, 20000, 1.25, 0},
      {"quasi-res", "準住居地域", G::Residential, 1.25, false, 20000, 1.25, 0},
      {"rural", "田園住居地域", G::Residential, 1.25, true, 0, 0, 5000},
      {"nbr-com", "近隣商業地域", G::Commercial, 1.5, false, 31000, 2.5, 0},
      {"com", "商業地域", G::Commercial, 1.5, false, 31000, 2.5, 0},
      {"quasi-ind", "準工業地域", G::Industrial, 1.5, false, 31000, 2.5, 0},
      {"ind", "工業地域", G::Industrial, 1.5, false, 31000, 2.5, 0},
      {"excl-ind", "工業専用地域", G::Industrial, 1.5, false, 31000, 2.5, 0},
  };
  return zones;
}

const std::vector<TSlopeRuleRow>& SlopeRules() {
  using K = TSlopeKind;
  // The second field lists zone codes separated by spaces; SlopeRuleFor reads it word by word, so
  // each code must equal a TZoneRule code exactly.
  static const std::vector<TSlopeRuleRow> rows = {
      {K::Road, "low1 low2 mid1 mid2 res1 res2 quasi-res rural", 0, 1.25, 0, 0,
       "法56条1項1号, 別表第3(に)欄; 測定点 令135条の9"},
      {K::Road, "nbr-com com quasi-ind ind excl-ind", 0, 1.5, 0, 0, "法56条1項1号, 別表第3(に)欄; 測定点 令135条の9"},
      {K::Adjacent, "mid1 mid2 res1 res2 quasi-res", 20000, 1.25, 16000, 8000,
       "法56条1項2号イ; 測定点 令135条の10"},
      {K::Adjacent, "nbr-com com quasi-ind ind excl-ind", 31000, 2.5, 12400, 6200,
       "法56条1項2号ニ; 測定点 令135条の10"},
      {K::North, "low1 low2 rural", 5000, 1.25, 4000, 1000, "法56条1項3号; 測定点 令135条の11"},
      {K::North, "mid1 mid2", 10000, 1.25, 8000, 2000,
       "法56条1項3号 (日影規制の指定がない場合); 測定点 令135条の11"},
  };
  return rows;
}

const std::vector<TApplyDistanceRow>& ApplyDistances() {
  using G = TApplyGroup;
  static const char* a = "別表第3(は)欄";
  // Within each group the rows ascend by floor-area ratio, and ApplyDistanceFor takes the first
  // row with farPercent ≤ upToFar, so the order is the lookup. Example: a commercial zone at 700
  // passes the 400 and 600 rows and takes the 800 row, 30000.
  static const std::vector<TApplyDistanceRow> rows = {
      {G::Residential, 200, 20000, a}, {G::Residential, 300, 25000, a}, {G::Residential, 400, 30000, a},
      {G::Residential, kInf, 35000, a}, {G::Commercial, 400, 20000, a}, {G::Commercial, 600, 25000, a},
      {G::Commercial, 800, 30000, a},   {G::Commercial, 1000, 35000, a}, {G::Commercial, 1100, 40000, a},
      {G::Commercial, 1200, 45000, a},  {G::Commercial, kInf, 50000, a}, {G::Industrial, 200, 20000, a},
      {G::Industrial, 300, 25000, a},   {G::Industrial, 400, 30000, a},  {G::Industrial, kInf, 35000, a},
  };
  return rows;
}

const TZoneRule* FindZone(const std::string& text) {
  for (const TZoneRule& z : SkyCheckZones()) {
    const std::string name = z.name;
    // Drops the trailing "地域" by its byte length, so "商業地域" also matches as "商業"; every table name
    // ends with it. The first zone matching by code, full name or short name wins.
    const std::string shortName = name.substr(0, name.size() - std::string("地域").size());
    if (text == z.code || text == name || text == shortName) return &z;
  }
  return nullptr;
}

const TSlopeRuleRow* SlopeRuleFor(TSlopeKind kind, const TZoneRule& zone) {
  for (const TSlopeRuleRow& r : SlopeRules()) {
    if (r.kind != kind) continue;
    // Returns the first rule row of that kind whose list holds the zone's code, or null when no
    // row of that kind lists it.
    std::istringstream in(r.zones);
    std::string code;
    while (in >> code)
      if (code == zone.code) return &r;
  }
  return nullptr;
}

double ApplyDistanceFor(const TZoneRule& zone, double farPercent) {
  for (const TApplyDistanceRow& r : ApplyDistances())
    if (r.group == zone.group && farPercent <= r.upToFar) return r.distance;
  // Zero when no row of the zone's group matches; SkyCheckConforming reports a distance that is
  // not above 0 as an error.
  return 0;
}

const char* SlopeKindName(TSlopeKind kind) {
  // Any kind other than Road or Adjacent is named north.
  return kind == TSlopeKind::Road ? "road" : kind == TSlopeKind::Adjacent ? "adjacent" : "north";
}
const char* SlopeKindTitle(TSlopeKind kind) {
  return kind == TSlopeKind::Road ? "道路斜線" : kind == TSlopeKind::Adjacent ? "隣地斜線" : "北側斜線";
}

// --- the site -------------------------------------------------------------------

TSkySite TraceSkySite(const TLineList& site, std::string& error) {
  // On failure it returns an empty site with the reason in error; callers test the vertex count,
  // not error.
  TSkySite s;
  // Closed: every end meets another segment's end.
  const LD tol = 1;
  // A quadratic check run before tracing: every start and end must lie within 1 of an end of some
  // other segment.
  for (std::size_t i = 0; i < site.size(); ++i)
    for (const TAcadPoint* e : {&site[i].st, &site[i].ed}) {
      bool met = false;
      for (std::size_t j = 0; j < site.size() && !met; ++j)
        if (j != i)
          met = SamePoint2D(*e, site[j].st, static_cast<double>(tol)) || SamePoint2D(*e, site[j].ed, static_cast<double>(tol));
      if (!met) {
        error = "the site outline is not closed (an end at " + std::to_string(static_cast<double>(e->x)) + ", " +
                std::to_string(static_cast<double>(e->y)) + " meets nothing)";
        return s;
      }
    }
  TOutlineWorkspace ws;
  // The start points of the traced outline become the site's vertices, at z 0.
  const TKyoukaiResult traced = MakeKyoukaisen(site, ws);
  if (traced.outline.size() < 3) {
    error = "the site outline is not closed (it could not be traced)";
    return s;
  }
  for (const TLineEnt& e : traced.outline) s.v.push_back(SetAcadPoint(e.st.x, e.st.y, 0));
  return s;
}

// --- the measurement points -----------------------------------------------------

namespace {

const TSlopeRuleRow& RuleOrThrow(const TSkyCheckInput& in, const TZoneRule& zone) {
  // SkyCheckConforming catches this invalid_argument and turns it into the result's error.
  const TSlopeRuleRow* r = SlopeRuleFor(in.kind, zone);
  if (!r)
    throw std::invalid_argument(std::string(SlopeKindTitle(in.kind)) + " does not apply in " + zone.name +
                                " (" + zone.code + ")");
  return *r;
}

V2 NorthDir(double north) {
  // north is an angle in degrees from the +x axis, counter-clockwise; 90 gives the direction (0,
  // 1).
  const LD a = static_cast<LD>(north) * kPi / 180;
  return {std::cos(a), std::sin(a)};
}

// The outward normal is −n, so a side faces north when n·N is negative; the margin leaves out
// sides parallel to north.
bool FacesNorth(const TSideLine& l, V2 N) { return Dot(l.n, N) < -1e-9L; }

bool LineMeet(V2 p, V2 d, V2 q, V2 e, V2& x) {
  // Solves p + s·d = q + t·e with cross products; a near-zero denominator means parallel lines,
  // and x is then left as it was.
  const LD den = Cross(d, e);
  if (std::fabs(den) < 1e-12L) return false;
  x = p + d * (Cross(q - p, e) / den);
  return true;
}

}  // namespace

std::vector<TPointLine> SkyPointLines(const TSkyCheckInput& in, const TSkySite& site, const TZoneRule& zone) {
  const TSlopeRuleRow& rule = RuleOrThrow(in, zone);
  const std::size_t n = site.size();
  std::vector<TPointLine> lines;
  const LD W = in.roadWidth, a = in.across, s = in.setback;
  if (in.kind == TSlopeKind::Road) {
    const TSideLine l = Side(site, static_cast<std::size_t>(in.roadSide));
    const LD out = W + a + s;  // the opposite boundary, moved by the setback
    lines.push_back({in.roadSide, P3(l.a - l.n * out), P3(l.b - l.n * out), static_cast<double>(W / 2)});
  } else if (in.kind == TSlopeKind::Adjacent) {
    const LD out = rule.pointOffset + s;
    auto adjacent = [&](std::size_t j) { return static_cast<int>(j % n) != in.roadSide; };
    // From the side after the road, so the chain runs on.
    const std::size_t first = in.roadSide >= 0 ? static_cast<std::size_t>(in.roadSide) + 1 : 0;
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t j = (first + k) % n;
      if (!adjacent(j)) continue;
      const TSideLine l = Side(site, j);
      V2 p = l.a - l.n * out, q = l.b - l.n * out;
      // Mitred corners with the neighbouring adjacent sides.
      if (adjacent(j + n - 1)) {
        const TSideLine m = Side(site, j + n - 1);
        V2 x;
        // The start moves to where the previous side's moved line meets this one, and the end
        // (below) to where this one meets the next side's, so consecutive lines share a corner.
        if (LineMeet(m.a - m.n * out, m.dir, p, l.dir, x)) p = x;
      }
      if (adjacent(j + 1)) {
        const TSideLine m = Side(site, j + 1);
        V2 x;
        if (LineMeet(p, l.dir, m.a - m.n * out, m.dir, x)) q = x;
      }
      lines.push_back({static_cast<int>(j), P3(p), P3(q), rule.pointSpacing});
    }
  } else {
    const V2 N = NorthDir(in.north);
    for (std::size_t j = 0; j < n; ++j) {
      const TSideLine l = Side(site, j);
      if (!FacesNorth(l, N)) continue;
      const LD road = static_cast<int>(j) == in.roadSide ? W + a : 0;
      // The road shift runs along the side's outward normal, but the offset runs along north
      // itself, not along the normal.
      const V2 shift = l.n * (-road) + N * static_cast<LD>(rule.pointOffset);
      lines.push_back({static_cast<int>(j), P3(l.a + shift), P3(l.b + shift), rule.pointSpacing});
    }
  }
  return lines;
}

std::vector<TSkyPoint> SkyCheckPoints(const TSkyCheckInput& in, const TSkySite& site, const TZoneRule& zone) {
  // Each line is cut into parts = ceil(len / spacing) equal pieces, with points at both ends.
  // Example: len 10000 and spacing 3000 give 4 parts of 2500 and five points. A spacing of 0 gives
  // one part and its two ends.
  const std::vector<TPointLine> lines = SkyPointLines(in, site, zone);
  std::vector<TSkyPoint> pts;
  for (const TPointLine& l : lines) {
    const V2 a = Of(l.a), b = Of(l.b);
    const LD len = Len(b - a);
    const LD spacing = l.spacing > 0 ? l.spacing : len;
    // The epsilon stops a length that is an exact multiple of the spacing, computed a hair above
    // it, from gaining an extra part.
    const int parts = std::max(1, static_cast<int>(std::ceil(len / spacing - 1e-9L)));
    for (int k = 0; k <= parts; ++k) {
      const V2 p = a + (b - a) * (static_cast<LD>(k) / parts);
      // A corner shared with the line before is placed once.
      bool seen = false;
      // Each new point is compared with every point placed so far, so one within 1 of any earlier
      // point is skipped, not only a shared corner. Numbers stay consecutive from 1 because no
      // comes from the count.
      for (const TSkyPoint& o : pts) seen = seen || Len(Of(o.at) - p) < 1;
      if (seen) continue;
      TSkyPoint sp;
      sp.no = static_cast<int>(pts.size()) + 1;
      sp.at = P3(p, in.planeHeight);
      sp.side = l.side;
      // along is the distance from this line's start.
      sp.along = static_cast<double>(len * k / parts);
      pts.push_back(sp);
    }
  }
  return pts;
}

// --- the conforming building ----------------------------------------------------

std::optional<long double> TConformingSolid::Height(long double x, long double y) const {
  // Finds the first cell whose plan holds the point: it must lie left of, or within 1e-6 × edge
  // length of, every edge, which assumes counter-clockwise cells. nullopt when no cell holds it.
  for (const TSlopeCell& c : cells) {
    bool in = true;
    for (std::size_t i = 0; i < c.plan.size() && in; ++i) {
      const V2 a = Of(c.plan[i]), b = Of(c.plan[(i + 1) % c.plan.size()]);
      in = Cross(b - a, V2{x, y} - a) >= -1e-6L * Len(b - a);
    }
    if (in) return c.Height(x, y);
  }
  return std::nullopt;
}

namespace {

// One limiting plane z = k·d(p) + c0 over a side's distance function.
struct TPlane {
  int id = -1;
  LD a = 0, b = 0, c = 0;
  LD Z(V2 p) const { return a * p.x + b * p.y + c; }
};
// z = rise + k·(n·(p − a0) + add)
TPlane PlaneOf(int id, const TSideLine& l, LD rise, LD k, LD add) {
  // Expands rise + k·(n·p − n·a + add) into z = a·x + b·y + c. Example: n = (0,1), a at the
  // origin, rise 20000, k 1.25 and add 0 give z = 20000 + 1.25·y.
  return {id, k * l.n.x, k * l.n.y, rise + k * (add - Dot(l.n, l.a))};
}

}  // namespace

// Each kind sets split lines and a limit function. The site is triangulated, and every cell is cut
// by every split so that no cell straddles a change of limit. Each cell then takes the plane its
// centroid's limit names, and cells where the limit is false are left out. Top edges, footprint
// and vertical edges are derived from the cells that remain.
TConformingSolid ConformingSolid(const TSkyCheckInput& in, const TSkySite& site, const TZoneRule& zone,
                                 double applyDistance) {
  const TSlopeRuleRow& rule = RuleOrThrow(in, zone);
  const std::size_t n = site.size();
  const LD W = in.roadWidth, a = in.across, s = in.setback;
  std::vector<TSplit> splits;
  // Which plane limits a plan point; false where the solid has no part.
  std::function<bool(V2, TPlane&)> limit;

  std::vector<TSideLine> sides;
  for (std::size_t i = 0; i < n; ++i) sides.push_back(Side(site, i));

  if (in.kind == TSlopeKind::Road) {
    const TSideLine& r = sides[static_cast<std::size_t>(in.roadSide)];
    // Road planes give z = ratio·(d + base), with d the distance inside the road side, so height
    // grows from the moved opposite boundary. Example: ratio 1.25, W 6000, a 0, s 0 and d 4000
    // give z = 1.25 × 10000 = 12500.
    const LD base = W + a + s;  // from the site side to the moved opposite boundary
    const LD L = applyDistance;
    const bool wide = zone.roadRatio == 1.25 && !zone.lowRise && W >= 12000;
    const LD wideFrom = 1.25L * (W + 2 * s);  // from the moved opposite boundary
    // Splits at the setback, at the application distance and where the 1.5 slope starts: the same
    // three distances the limit below tests.
    if (s > 0) splits.push_back(SplitAt(r.n, r.a, s));
    if (L > 0) splits.push_back(SplitAt(r.n, r.a, L - base));
    if (wide) splits.push_back(SplitAt(r.n, r.a, wideFrom - base));
    const TPlane p125 = PlaneOf(0, r, 0, static_cast<LD>(zone.roadRatio), base);
    const TPlane p150 = PlaneOf(1, r, 0, 1.5L, base);
    limit = [=](V2 p, TPlane& out) {
      const LD d = r.D(p);
      // The solid has nothing in the setback strip and nothing farther than L from the moved
      // opposite boundary; past wideFrom it takes the 1.5 plane when the wide-road case holds.
      if (d < s) return false;
      if (L > 0 && d + base > L) return false;
      out = wide && d + base > wideFrom ? p150 : p125;
      return true;
    };
  } else if (in.kind == TSlopeKind::Adjacent) {
    std::vector<std::size_t> adj;
    for (std::size_t j = 0; j < n; ++j)
      if (static_cast<int>(j) != in.roadSide) adj.push_back(j);
    std::vector<TPlane> planes(n);
    for (std::size_t j : adj) {
      const TSideLine& l = sides[j];
      // Every adjacent side's plane uses the rule's rise and ratio, with the setback as add.
      planes[j] = PlaneOf(static_cast<int>(j), l, static_cast<LD>(rule.rise), static_cast<LD>(rule.ratio), s);
      // Splits along each adjacent side; with a setback, also along its inner edge and across the
      // side's two ends, so the setback strip forms cells of its own.
      splits.push_back(SplitAt(l.n, l.a, 0));
      if (s > 0) {
        splits.push_back(SplitAt(l.n, l.a, s));
        splits.push_back(SplitAt(l.dir, l.a));
        splits.push_back(SplitAt(l.dir, l.b));
      }
    }
    // Where two sides' limits are equal: their bisectors.
    for (std::size_t i = 0; i < adj.size(); ++i)
      for (std::size_t k = i + 1; k < adj.size(); ++k) {
        const TSideLine &u = sides[adj[i]], &v = sides[adj[k]];
        const V2 nn = u.n - v.n;
        if (Len(nn) < 1e-12L) continue;
        // The line (u.n − v.n)·p − u.n·u.a + v.n·v.a = 0 is where D_u equals D_v. With equal rise,
        // ratio and add, both planes have the same height there.
        splits.push_back({nn, -Dot(u.n, u.a) + Dot(v.n, v.a)});
      }
    // Takes the lowest plane among the sides the point lies inside of. A point in a side's setback
    // strip, within that side's length, has no part of the solid.
    limit = [=](V2 p, TPlane& out) {
      bool any = false;
      for (std::size_t j : adj) {
        const TSideLine& l = sides[j];
        const LD d = l.D(p);
        const LD t = Dot(p - l.a, l.dir);
        if (d >= 0 && d < s && t >= 0 && t <= l.len) return false;  // setback strip
        if (d < 0) continue;  // behind the side: not its limit
        if (!any || planes[j].Z(p) < out.Z(p)) out = planes[j];
        any = true;
      }
      return any;
    };
  } else {
    const V2 N = NorthDir(in.north);
    // E is N turned clockwise, so SplitAt(E, v) is the line through v parallel to north; within a
    // cell, the northward ray then leaves through a single side.
    const V2 E{N.y, -N.x};
    for (std::size_t i = 0; i < n; ++i) splits.push_back(SplitAt(E, Of(site.at(i))));
    std::vector<TPlane> planes(n);
    for (std::size_t j = 0; j < n; ++j) {
      const TSideLine& l = sides[j];
      if (!FacesNorth(l, N)) continue;
      // The northward ray from p meets the side after d / (−n·N), so k·d is 1.25 times that
      // northward distance. Example: a side facing due north has −n·N = 1 and k = 1.25; one turned
      // 60° away has 0.5 and k = 2.5.
      const LD k = 1.25L / -Dot(l.n, N);  // per unit of the side's distance
      const LD road = static_cast<int>(j) == in.roadSide ? W + a : 0;
      planes[j] = PlaneOf(static_cast<int>(j), l, static_cast<LD>(rule.rise), k, road);
    }
    limit = [=](V2 p, TPlane& out) {
      // The side the northward ray leaves the site through.
      LD best = std::numeric_limits<LD>::infinity();
      int hit = -1;
      for (std::size_t j = 0; j < n; ++j) {
        const TSideLine& l = sides[j];
        const LD den = Cross(N, l.b - l.a);
        if (std::fabs(den) < 1e-12L) continue;
        // Solves p + t·N = a + u·(b − a); the nearest hit with t > 0 and u in [0, 1] names the
        // side.
        const LD t = Cross(l.a - p, l.b - l.a) / den;
        const LD u = Cross(l.a - p, N) / den;
        if (t > 0 && u >= 0 && u <= 1 && t < best) best = t, hit = static_cast<int>(j);
      }
      // With no hit, or with a side whose plane was never set (id −1, not facing north), the cell
      // is left out.
      if (hit < 0 || planes[static_cast<std::size_t>(hit)].id < 0) return false;
      out = planes[static_cast<std::size_t>(hit)];
      return true;
    };
  }

  // The site in triangles, cut by every line where the limit changes.
  Poly outline;
  for (const TAcadPoint& v : site.v) outline.push_back(Of(v));
  // Triangulate needs counter-clockwise order, whatever order the traced site has.
  if (Area(outline) < 0) std::reverse(outline.begin(), outline.end());
  std::vector<Poly> cells = Triangulate(outline);
  for (const TSplit& sp : splits) {
    std::vector<Poly> next;
    for (const Poly& c : cells) {
      bool pos = false, neg = false;
      for (const V2& q : c) {
        const LD f = sp.F(q);
        pos = pos || f > 1e-6L;
        neg = neg || f < -1e-6L;
      }
      // A cell with no vertex clearly beyond 1e-6 on each side is kept whole, so a split through a
      // vertex or along an edge does not fragment it.
      if (!(pos && neg)) {
        next.push_back(c);
        continue;
      }
      for (LD sign : {1.0L, -1.0L}) {
        Poly part = ClipConvex(c, sp, sign);
        // Parts of area 1 or less are dropped as slivers.
        if (part.size() >= 3 && std::fabs(Area(part)) > 1) next.push_back(std::move(part));
      }
    }
    cells = std::move(next);
  }

  TConformingSolid solid;
  for (const Poly& c : cells) {
    TPlane pl;
    // The centroid can stand for the whole cell because every change of limit now runs along cell
    // edges.
    if (!limit(Centroid(c), pl)) continue;
    TSlopeCell cell;
    for (const V2& q : c) cell.plan.push_back(P3(q));
    cell.a = pl.a;
    cell.b = pl.b;
    cell.c = pl.c;
    cell.plane = pl.id;
    std::vector<TAcadPoint> face;
    for (const V2& q : c) face.push_back(P3(q, pl.Z(q)));
    solid.faces.push_back(std::move(face));
    solid.cells.push_back(std::move(cell));
  }

  // The top edges: an edge two cells of one plane share lies inside a face.
  struct E {
    V2 p, q;
    std::size_t cell;
    bool drop = false;
  };
  // Each cell edge is recorded with its cell. Counter-clockwise neighbours run a common edge in
  // opposite directions, so edges match when one's ends equal the other's reversed, within tol.
  std::vector<E> es;
  for (std::size_t i = 0; i < solid.cells.size(); ++i) {
    const auto& pl = solid.cells[i].plan;
    for (std::size_t k = 0; k < pl.size(); ++k) es.push_back({Of(pl[k]), Of(pl[(k + 1) % pl.size()]), i});
  }
  const LD tol = 1e-3L;
  std::vector<int> shared(es.size(), 0);
  for (std::size_t i = 0; i < es.size(); ++i)
    for (std::size_t j = i + 1; j < es.size(); ++j) {
      if (es[i].cell == es[j].cell) continue;
      if (Len(es[i].p - es[j].q) > tol || Len(es[i].q - es[j].p) > tol) continue;
      ++shared[i];
      ++shared[j];
      const TSlopeCell &a0 = solid.cells[es[i].cell], &b0 = solid.cells[es[j].cell];
      const bool samePlane = a0.plane == b0.plane;
      const bool sameHeight = std::fabs(a0.Height(es[i].p.x, es[i].p.y) - b0.Height(es[i].p.x, es[i].p.y)) < 1 &&
                              std::fabs(a0.Height(es[i].q.x, es[i].q.y) - b0.Height(es[i].q.x, es[i].q.y)) < 1;
      // Same plane: the edge lies inside one face, so both copies go. Different planes of equal
      // height (within 1) at both ends: a crease, kept from one cell only. Otherwise both copies
      // stay, as a step between planes.
      if (samePlane) es[i].drop = es[j].drop = true;
      else if (sameHeight) es[j].drop = true;  // a crease: once
    }
  std::vector<V2> corners;
  for (std::size_t i = 0; i < es.size(); ++i) {
    if (es[i].drop) continue;
    const TSlopeCell& c = solid.cells[es[i].cell];
    TLineEnt e;
    e.st = P3(es[i].p, c.Height(es[i].p.x, es[i].p.y));
    e.ed = P3(es[i].q, c.Height(es[i].q.x, es[i].q.y));
    solid.edges.push_back(e);
    // An edge no other cell shares lies on the rim: it also goes into the footprint at z 0, and
    // its ends become corners.
    if (shared[i] == 0) {
      TLineEnt f;
      f.st = P3(es[i].p);
      f.ed = P3(es[i].q);
      solid.footprint.push_back(f);
    }
    if (shared[i] == 0)
      for (const V2& q : {es[i].p, es[i].q}) {
        bool seen = false;
        for (const V2& o : corners) seen = seen || Len(o - q) < tol;
        if (!seen) corners.push_back(q);
      }
  }
  // Vertical edges at the ends of the rim's top edges.
  for (const V2& q : corners) {
    // Each rim corner gets a vertical edge from the height Height gives it down to 0; a corner
    // that no cell holds gets none.
    const auto h = solid.Height(q.x, q.y);
    if (!h) continue;
    TLineEnt e;
    e.st = P3(q, *h);
    e.ed = P3(q, 0);
    solid.edges.push_back(e);
  }
  return solid;
}

TLineList ClipToApplyDistance(const TLineList& building, const TSkyCheckInput& in, const TSkySite& site,
                              double applyDistance) {
  // Only the road kind with a positive distance clips; otherwise the building comes back
  // unchanged.
  if (in.kind != TSlopeKind::Road || applyDistance <= 0) return building;
  const TSideLine r = Side(site, static_cast<std::size_t>(in.roadSide));
  // Example: applyDistance 20000, W 6000, a 0 and s 1000 give a limit of 13000, so building lines
  // keep only their part within 13000 inside the road side.
  const LD limit = applyDistance - (in.roadWidth + in.across + in.setback);  // farthest inward distance
  auto f = [&](const TAcadPoint& p) { return r.D(Of(p)) - limit; };
  TLineList out;
  struct Cross_ {
    LD z, t;
  };
  std::vector<Cross_> crossings;
  for (const TLineEnt& e : building) {
    const LD fa = f(e.st), fb = f(e.ed);
    if (fa <= 0 && fb <= 0) {
      out.push_back(e);
      continue;
    }
    if (fa > 0 && fb > 0) continue;
    // Lines lying wholly beyond the limit have already gone; a crossing line is cut at t = fa /
    // (fa − fb), replacing whichever end lies beyond.
    const LD t = fa / (fa - fb);
    TAcadPoint x = SetAcadPoint(e.st.x + (e.ed.x - e.st.x) * t, e.st.y + (e.ed.y - e.st.y) * t,
                                e.st.z + (e.ed.z - e.st.z) * t);
    TLineEnt c = e;
    if (fa > 0) c.st = x;
    else c.ed = x;
    out.push_back(c);
    // Only horizontal lines above 0 that cross are recorded, by height and by position along the
    // road side, so the cut faces can be closed.
    if (std::fabs(e.st.z - e.ed.z) < 1e-6L && e.st.z > 0) crossings.push_back({e.st.z, Dot(Of(x) - r.a, r.dir)});
  }
  // The cut faces' top edges: the crossings of each height paired along the line.
  std::sort(crossings.begin(), crossings.end(), [](const Cross_& p, const Cross_& q) {
    return std::fabs(p.z - q.z) > 1e-6L ? p.z < q.z : p.t < q.t;
  });
  // base lies on the cut line, at r.a moved limit inward, so base + dir·t rebuilds each crossing's
  // plan point.
  const V2 base = r.a + r.n * limit;
  // Crossings of equal height are joined in pairs, in order along the side; an unpaired crossing
  // is passed over one step at a time.
  for (std::size_t i = 0; i + 1 < crossings.size();) {
    if (std::fabs(crossings[i].z - crossings[i + 1].z) > 1e-6L) {
      ++i;
      continue;
    }
    TLineEnt c;
    c.st = P3(base + r.dir * crossings[i].t, crossings[i].z);
    c.ed = P3(base + r.dir * crossings[i + 1].t, crossings[i].z);
    out.push_back(c);
    i += 2;
  }
  return out;
}

// --- sky factors ----------------------------------------------------------------

namespace {

struct TEdgeView {
  V2 p, q;      // plan ends relative to the point
  LD zp, zq;    // heights above the plane
  LD lo, span;  // azimuth interval [lo, lo + span]
};

// sin² of the elevation at which the edge crosses the azimuth u (0 when it does not).
LD Sin2At(const TEdgeView& e, V2 u) {
  // Intersects the ray from the point in direction u with the edge in plan: s is the position
  // along the edge, t the distance along the ray, z the edge's height there. sin² of the elevation
  // is z² / (z² + t²); z 3 and t 4 give 0.36. No crossing, or a crossing behind the point or at or
  // below the plane, gives 0.
  const V2 d = e.q - e.p;
  const LD den = Cross(d, u);
  if (std::fabs(den) < 1e-18L) return 0;
  const LD s = -Cross(e.p, u) / den;
  if (s < -1e-12L || s > 1 + 1e-12L) return 0;
  const V2 x = e.p + d * s;
  const LD t = Dot(x, u);
  if (t <= 0) return 0;
  const LD z = e.zp + (e.zq - e.zp) * s;
  if (z <= 0) return 0;
  return z * z / (z * z + t * t);
}

LD Hidden(const std::vector<const TEdgeView*>& active, LD phi) {
  const V2 u{std::cos(phi), std::sin(phi)};
  LD best = 0;
  // Only the highest edge at that azimuth counts, taken as the one with the largest sin².
  for (const TEdgeView* e : active) best = std::max(best, Sin2At(*e, u));
  return best;
}

// 5-point Gauss-Legendre on [a, b].
LD Gauss5(const std::vector<const TEdgeView*>& active, LD a, LD b) {
  static const LD x[5] = {0, -0.5384693101056831L, 0.5384693101056831L, -0.9061798459386640L, 0.9061798459386640L};
  static const LD w[5] = {0.5688888888888889L, 0.4786286704993665L, 0.4786286704993665L, 0.2369268850561891L,
                          0.2369268850561891L};
  // Maps the nodes from [−1, 1] onto [a, b], with h scaling the weights.
  const LD m = (a + b) / 2, h = (b - a) / 2;
  LD sum = 0;
  for (int i = 0; i < 5; ++i) sum += w[i] * Hidden(active, m + h * x[i]);
  return sum * h;
}

LD Adaptive(const std::vector<const TEdgeView*>& active, LD a, LD b, LD whole, int depth) {
  const LD m = (a + b) / 2;
  const LD left = Gauss5(active, a, m), right = Gauss5(active, m, b);
  // Each level passes its halves' sums down as the whole for the next. It stops when the halves
  // agree with the whole within 1e-11 or when depth runs out.
  if (depth <= 0 || std::fabs(left + right - whole) < 1e-11L) return left + right;
  return Adaptive(active, a, m, left, depth - 1) + Adaptive(active, m, b, right, depth - 1);
}

LD Azimuth(V2 p) {
  // Returns an angle in [0, 2π).
  LD a = std::atan2(p.y, p.x);
  if (a < 0) a += 2 * kPi;
  return a;
}

}  // namespace

double ExactSkyFactor(const TLineList& edges, const TAcadPoint& P, double h) {
  // The hidden part is the integral over azimuth of the highest edge's sin² elevation, and the
  // result is 100·(1 − hidden / 2π); with no edge above h it is 100. Only P's plan position is
  // used; h is the plane height.
  std::vector<TEdgeView> views;
  std::vector<LD> cuts{0, 2 * kPi};
  const V2 o = Of(P);
  for (const TLineEnt& e : edges) {
    // An edge with one end above h stays; its part below h gives 0 in Sin2At.
    if (e.st.z <= h && e.ed.z <= h) continue;
    TEdgeView v;
    v.p = Of(e.st) - o;
    v.q = Of(e.ed) - o;
    v.zp = e.st.z - h;
    v.zq = e.ed.z - h;
    // An edge without plan length spans no azimuth interval, so it is skipped.
    if (Len(v.q - v.p) < 1e-9L) continue;  // vertical: seen only along one azimuth
    const LD a0 = Azimuth(v.p), a1 = Azimuth(v.q);
    // The sweep is taken the short way round. Example: a0 350° and a1 10° give −340°, then 20°, so
    // lo = 350° and span = 20°.
    LD sweep = a1 - a0;
    while (sweep > kPi) sweep -= 2 * kPi;
    while (sweep < -kPi) sweep += 2 * kPi;
    v.lo = sweep >= 0 ? a0 : a1;
    v.span = std::fabs(sweep);
    // Cutting at every endpoint azimuth, plus 0 and 2π, keeps the set of edges constant inside
    // each interval, so its midpoint decides which edges are active.
    cuts.push_back(a0);
    cuts.push_back(a1);
    views.push_back(v);
  }
  std::sort(cuts.begin(), cuts.end());
  LD hidden = 0;
  std::vector<const TEdgeView*> active;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    const LD a = cuts[i], b = cuts[i + 1];
    if (b - a < 1e-14L) continue;
    const LD mid = (a + b) / 2;
    active.clear();
    for (const TEdgeView& v : views) {
      LD d = mid - v.lo;
      // The wrap lets an interval that crosses 0, like the 350° to 10° example, be found from
      // either side.
      if (d < 0) d += 2 * kPi;
      if (d <= v.span) active.push_back(&v);
    }
    if (active.empty()) continue;
    // Pieces of at most 2° each, refined where the highest edge changes.
    const int pieces = std::max(1, static_cast<int>(std::ceil((b - a) / (2 * kPi / 180))));
    for (int k = 0; k < pieces; ++k) {
      const LD x0 = a + (b - a) * k / pieces, x1 = a + (b - a) * (k + 1) / pieces;
      hidden += Adaptive(active, x0, x1, Gauss5(active, x0, x1), 12);
    }
  }
  return static_cast<double>(100 * (1 - hidden / (2 * kPi)));
}

double FloorTo3(double v) { return static_cast<double>(Floor3(v)); }
double CeilTo3(double v) { return std::ceil(v * 1000 - 1e-6) / 1000; }

// --- the check ------------------------------------------------------------------

namespace {

// A triangle value: inscribed for the planned, circumscribed for the conforming building.
struct TTriangles {
  sky::TSkySettings settings;
  sky::TSkyWorkspace sw;
  double planeHeight = 0;
  explicit TTriangles(const TSkyCheckInput& in) : planeHeight(in.planeHeight) { settings.kita = in.north; }
  // Gives the value and the valid flag of the sky module's triangles at one point.
  bool operator()(const TLineList& model, const TAcadPoint& at, bool inscribed, double& value) {
    const int typ = sky::kTypeB;
    if (!sky::GetTenkuLine(sw, model, settings, typ, at, planeHeight / 1000)) {
      // When no line can be traced the value is 100, and it counts as valid only if no model line
      // has both ends above the plane.
      value = 100;
      for (const TLineEnt& e : model)
        if (e.st.z > planeHeight && e.ed.z > planeHeight) return false;  // in view, but not traced
      return true;
    }
    const sky::TTenkuRitu t = sky::GetTenkuRitu(sw, settings, typ, nullptr);
    value = inscribed ? t.naisetu : t.gaisetu;
    // Valid only when the outline and the triangles were found and the point is applicable.
    return t.outline && t.triangles && !t.notApplicable;
  }
};

// Pumps messages before checking, so a cancel clicked during the previous step is seen. A stop
// marks the result not ok, which makes SkyCheckPlanned return at once.
bool Stop(TProgress* progress, TSkyCheckResult& r) {
  if (!progress) return false;
  progress->ProcessMessages();
  if (!progress->IsCancelled()) return false;
  r.ok = false;
  r.cancelled = true;
  r.error = "cancelled";
  return true;
}

}  // namespace

TSkyCheckResult SkyCheckConforming(const TSkyCheckInput& in, TProgress* progress) {
  TSkyCheckResult r;
  r.kind = in.kind;
  r.margin = in.margin;
  r.zone = FindZone(in.zone);
  if (!r.zone) {
    r.error = "'" + in.zone + "' is not a zone (low1 low2 mid1 mid2 res1 res2 quasi-res rural nbr-com com quasi-ind ind excl-ind, or the Japanese name)";
    return r;
  }
  r.rule = SlopeRuleFor(in.kind, *r.zone);
  if (!r.rule) {
    r.error = std::string(SlopeKindTitle(in.kind)) + " does not apply in " + r.zone->name + " (" + r.zone->code + ")";
    return r;
  }
  r.ratio = in.kind == TSlopeKind::Road ? r.zone->roadRatio : r.rule->ratio;
  if (in.building.empty()) {
    r.error = "no building";
    return r;
  }
  r.site = TraceSkySite(in.site, r.error);
  if (r.site.size() < 3) return r;
  const int sides = static_cast<int>(r.site.size());
  // A negative road side means there is none, which is allowed except for the road slope.
  if (in.roadSide >= sides || (in.kind == TSlopeKind::Road && in.roadSide < 0)) {
    r.error = in.roadSide < 0 ? "the road slope needs a road side (--road SIDE:WIDTH)"
                              : "side " + std::to_string(in.roadSide) + " is not a side of the site (0 to " +
                                    std::to_string(sides - 1) + ")";
    return r;
  }
  if (in.roadSide >= 0 && in.roadWidth <= 0) {
    r.error = "the road needs a width above 0";
    return r;
  }
  if (in.setback < 0 || in.across < 0) {
    r.error = "setback and width across the road cannot be negative";
    return r;
  }
  if (in.kind == TSlopeKind::Road) {
    // An explicit application distance wins over one looked up from the floor-area ratio.
    if (in.applyDistance) r.applyDistance = *in.applyDistance;
    else if (in.far) r.applyDistance = ApplyDistanceFor(*r.zone, *in.far);
    else {
      r.error = "the road slope needs the floor-area ratio (--far) or the application distance (--apply-distance)";
      return r;
    }
    if (r.applyDistance <= 0) {
      r.error = "the application distance must be above 0";
      return r;
    }
  }
  // The building stands on the site.
  for (const TLineEnt& e : in.building)
    for (const TAcadPoint* p : {&e.st, &e.ed}) {
      // A building end counts as on the site when it lies inside the outline or within 1 of a
      // side.
      const V2 q = Of(*p);
      if (InsidePolygon(r.site.v, q)) continue;
      LD d = std::numeric_limits<LD>::infinity();
      for (std::size_t i = 0; i < r.site.size(); ++i) d = std::min(d, SegmentDistance(q, Of(r.site.at(i)), Of(r.site.at(i + 1))));
      if (d > 1) {
        r.error = "the building is not on the site (a point at " + std::to_string(static_cast<double>(p->x)) + ", " +
                  std::to_string(static_cast<double>(p->y)) + " lies outside it)";
        return r;
      }
    }

  std::vector<TSkyPoint> pts;
  try {
    pts = SkyCheckPoints(in, r.site, *r.zone);
    r.conforming = ConformingSolid(in, r.site, *r.zone, r.applyDistance);
  } catch (const std::invalid_argument& e) {
    r.error = e.what();
    return r;
  }
  if (pts.empty()) {
    r.error = in.kind == TSlopeKind::North ? "no side of the site faces north" : "no measurement points";
    return r;
  }

  r.notes.push_back(std::string(SlopeKindTitle(in.kind)) + ": " + r.rule->article + "; " + kArticleSkyFactor);
  if (in.kind == TSlopeKind::Road) {
    // to_string gives six decimals, and the first five characters are kept. Example: 20000 →
    // "20.000000" → "20.00"; 5000 → "5.000".
    r.notes.push_back("適用距離 " + std::to_string(r.applyDistance / 1000).substr(0, 5) + " m (" +
                      (in.applyDistance ? "指定" : "別表第3(は)欄") + "); 両建築物とも適用距離内の部分で計算");
    r.notes.push_back(kCornerLotNote);
    if (r.zone->roadRatio == 1.25 && !r.zone->lowRise && in.roadWidth >= 12000)
      r.notes.push_back(std::string("幅員12m以上: 反対側の境界線から1.25×(幅員+2×後退距離)を超える部分は1.5 (") +
                        kArticleWideRoad + ")");
  }
  if (in.setback > 0)
    r.notes.push_back(in.kind == TSlopeKind::North ? "北側斜線には後退距離の緩和はありません (後退距離は使いません)"
                                                   : std::string("後退距離: ") + kArticleSetback);
  if (in.across > 0) r.notes.push_back(std::string("道路の反対側の水面・公園等: ") + kArticleAcross);

  // Both halves: one step per point each.
  if (progress) progress->SetMaximum(2 * static_cast<int>(pts.size()));
  // The progress maximum counts two steps per point because SkyCheckPlanned advances once more per
  // point.
  TTriangles triangles(in);
  for (const TSkyPoint& p : pts) {
    if (Stop(progress, r)) return r;
    TSkyCheckPointResult pr;
    pr.point = p;
    pr.conforming = ExactSkyFactor(r.conforming.edges, p.at, in.planeHeight);
    // The conforming solid's triangle values are computed only when asked; their valid flag is
    // combined with the planned one later.
    if (in.triangles) pr.conformingTrianglesOk = triangles(r.conforming.edges, p.at, false, pr.conformingTriangles);
    r.points.push_back(pr);
    if (progress) progress->Advance();
  }
  r.ok = true;
  return r;
}

// Needs r from SkyCheckConforming with ok set; the planned building is checked at the same points
// and clipped at the same application distance.
void SkyCheckPlanned(const TSkyCheckInput& in, const TLineList& building, TSkyCheckResult& r, TProgress* progress) {
  if (!r.ok) return;
  r.planned = ClipToApplyDistance(building, in, r.site, r.applyDistance);
  TTriangles triangles(in);
  double worst = std::numeric_limits<double>::infinity();
  r.pass = true;
  r.worst = -1;
  bool all = true;
  for (std::size_t i = 0; i < r.points.size(); ++i) {
    if (Stop(progress, r)) return;
    TSkyCheckPointResult& pr = r.points[i];
    const TAcadPoint& at = pr.point.at;
    pr.planned = ExactSkyFactor(r.planned, at, in.planeHeight);
    bool ok = false;
    if (in.triangles) ok = triangles(r.planned, at, true, pr.plannedTriangles) && pr.conformingTrianglesOk;
    pr.trianglesOk = ok;
    all = all && ok;
    // Triangle values are used only when both halves gave valid ones; otherwise the exact values
    // are used. Example: planned 45.6789 floors to 45.678 and conforming 44.1231 ceils to 44.124;
    // with margin 0.5 the difference is 1.054, a pass.
    const double plannedBase = ok ? pr.plannedTriangles : pr.planned;
    const double conformingBase = ok ? pr.conformingTriangles : pr.conforming;
    pr.plannedShown = FloorTo3(plannedBase);
    pr.conformingShown = CeilTo3(conformingBase);
    // Rounded to three decimals so the test matches the shown values; the −1e-9 tolerance absorbs
    // what rounding leaves.
    pr.difference = std::round((pr.plannedShown - pr.conformingShown - in.margin) * 1000) / 1000;
    pr.pass = pr.difference >= -1e-9;
    r.pass = r.pass && pr.pass;
    // The comparison is strict, so among equal differences the first point stays the worst.
    if (pr.difference < worst) {
      worst = pr.difference;
      r.worst = static_cast<int>(i);
    }
    if (progress) progress->Advance();
  }
  static const std::string kExactNote = "三斜が求まらない測定点は正確な値で判定しました";
  // The note is removed before it is added, so running the planned half again on the same result
  // does not repeat it.
  std::erase(r.notes, kExactNote);
  if (in.triangles && !all) r.notes.push_back(kExactNote);
}

TSkyCheckResult SkyCheck(const TSkyCheckInput& in, TProgress* progress) {
  // Both halves share progress and r, so a cancel during the first leaves the second doing
  // nothing.
  TSkyCheckResult r = SkyCheckConforming(in, progress);
  SkyCheckPlanned(in, in.building, r, progress);
  return r;
}

}  // namespace shado::diagrams

namespace shado::diagrams {

namespace {
std::string F(const char* fmt, double v) {
  char buf[64];
  // Formats one double into a 64-byte buffer; snprintf truncates longer output.
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}
}  // namespace

std::vector<TSkyCheckTableRow> SkyCheckTable(const TSkyCheckResult& r) {
  std::vector<TSkyCheckTableRow> rows;
  for (const TSkyCheckPointResult& p : r.points) {
    TSkyCheckTableRow row;
    row.cells[0] = std::to_string(p.point.no);
    // Metres to the millimetre, without a "-0.000".
    auto metres = [](long double v) { return F("%.3f", std::round(static_cast<double>(v)) / 1000 + 0.0); };
    row.cells[1] = "(" + metres(p.point.at.x) + ", " + metres(p.point.at.y) + ")";
    // Columns 2 to 4 show the rounded values the check compared, and columns 6 and 7 the exact
    // ones to four decimals.
    row.cells[2] = F("%.3f", p.conformingShown);
    row.cells[3] = F("%.3f", p.plannedShown);
    row.cells[4] = F("%+.3f", p.difference);
    row.cells[5] = p.pass ? "○" : "×";
    row.cells[6] = F("%.4f", p.conforming);
    row.cells[7] = F("%.4f", p.planned);
    row.fail = !p.pass;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<std::string> SkyCheckSummary(const TSkyCheckResult& r) {
  std::vector<std::string> lines;
  // Returns nothing for a failed or cancelled check.
  if (!r.ok) return lines;
  std::string verdict = std::string(SlopeKindTitle(r.kind)) + " 天空率: " + (r.pass ? "適合" : "不適合");
  if (r.worst >= 0) {
    const TSkyCheckPointResult& w = r.points[static_cast<std::size_t>(r.worst)];
    verdict += "  最も厳しい測定点 " + std::to_string(w.point.no) + " (差 " + F("%+.3f", w.difference) + ")";
  }
  lines.push_back(verdict);
  lines.push_back(std::string(r.zone->name) + "  勾配 " + F("%.2f", r.ratio) + "  余裕 " + F("%.3f", r.margin) +
                  " %  三斜: 計画は切り捨て, 適合は切り上げ (小数3位)");
  for (const std::string& n : r.notes) lines.push_back(n);
  return lines;
}

}  // namespace shado::diagrams
