/*
 * Plane-geometry primitives over TAcadPoint, plus locale-independent parsing of typed numbers and
 * points. Plan routines read x and y only, and fixed tolerances decide near cases: 1e-5 snaps
 * Angle2D to the axes and bounds OnSegment2D, and 1e-12 rejects near-parallel lines in
 * Intersect2D. Angle2D returns the exact axis constants that PolarPoint compares against, so an
 * axis direction round-trips without trigonometric rounding.
 */
#include "geometry/Geometry.h"

#include <charconv>
#include <cmath>

namespace shado {

TAcadPoint SetAcadPoint(long double x, long double y, long double z) { return TAcadPoint{x, y, z}; }

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

template <typename T>
bool ParseNumber(std::string_view text, T& value) {
  std::string_view s = Trim(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // from_chars takes no sign of its own here, and no "inf"/"nan": the text must
  // start with a digit or the decimal point.
  if (s.empty() || !((s.front() >= '0' && s.front() <= '9') || s.front() == '.')) return false;
  T v{};
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // The whole trimmed text must be read, so "1.5x" fails and "-2e3" gives -2000; value is left
  // untouched on any failure.
  if (ec != std::errc() || ptr != s.data() + s.size()) return false;
  value = negative ? -v : v;
  return true;
}

}  // namespace

bool TextToNumber(std::string_view text, long double& value) { return ParseNumber(text, value); }
bool TextToNumber(std::string_view text, double& value) { return ParseNumber(text, value); }

bool StrToAcadPoint(std::string_view text, TAcadPoint& pt) {
  pt = TAcadPoint{0, 0, 0};
  std::string_view s = text;
  if (!s.empty() && s.front() == '"') {
    if (s.size() < 2) return false;
    // An opening quote drops the first and the last character; a lone quote fails.
    s = s.substr(1, s.size() - 2);
  }
  const auto c1 = s.find(',');
  // A missing or leading comma fails; with two numbers z is 0, and in "1,2,3,4" the third part
  // "3,4" fails after x and y are set.
  if (c1 == std::string_view::npos || c1 == 0) return false;
  long double v = 0;
  if (!TextToNumber(s.substr(0, c1), v)) return false;
  pt.x = v;
  s.remove_prefix(c1 + 1);
  const auto c2 = s.find(',');
  if (c2 != std::string_view::npos) {
    if (!TextToNumber(s.substr(0, c2), v)) return false;
    pt.y = v;
    if (!TextToNumber(s.substr(c2 + 1), v)) return false;
    pt.z = v;
  } else {
    if (!TextToNumber(s, v)) return false;
    pt.y = v;
    pt.z = 0;
  }
  return true;
}

// Exact axis angles move one coordinate only: from (1,1) at kHalfPi by 3 gives (1,4) exactly; z
// always comes from base.
TAcadPoint PolarPoint(const TAcadPoint& base, long double angle, long double distance) {
  TAcadPoint r = base;
  if (angle == 0.0L) {
    r.x = base.x + distance;
  } else if (angle == kHalfPi) {
    r.y = base.y + distance;
  } else if (angle == kPi) {
    r.x = base.x - distance;
  } else if (angle == kThreeHalfPi) {
    r.y = base.y - distance;
  } else {
    r.x = base.x + distance * std::cos(angle);
    r.y = base.y + distance * std::sin(angle);
  }
  return r;
}

long double Distance2D(const TAcadPoint& a, const TAcadPoint& b) {
  const long double dy = a.y - b.y;
  const long double dx = a.x - b.x;
  return std::sqrt(dy * dy + dx * dx);
}

// The result lies in [0, 2π). Nearly vertical differences snap to the axes first, so two equal
// points give kThreeHalfPi; otherwise the quadrant comes from the signs, e.g. (0,0) to (-1,1)
// gives π - π/4 = 3π/4.
long double Angle2D(const TAcadPoint& a, const TAcadPoint& b) {
  const long double dx = b.x - a.x;
  const long double dy = b.y - a.y;
  if (std::fabs(dx) < 1e-5L) return b.y > a.y ? kHalfPi : kThreeHalfPi;
  if (std::fabs(dy) < 1e-5L) return b.x > a.x ? 0.0L : kPi;
  const long double r = std::fabs(std::atan(dy / dx));
  if (dx >= 0 && dy >= 0) return r;
  if (dx < 0 && dy >= 0) return kPi - r;
  if (dx >= 0 && dy < 0) return kTwoPi - r;
  return kPi + r;
}

bool Intersect2D(const TAcadPoint& a, const TAcadPoint& b, const TAcadPoint& c,
                 const TAcadPoint& d, bool segmentsOnly, TAcadPoint& p) {
  const long double det = (d.x - c.x) * (b.y - a.y) - (b.x - a.x) * (d.y - c.y);
  if (std::fabs(det) <= 1e-12L) return false;
  const long double t = ((c.y - a.y) * (d.x - c.x) - (c.x - a.x) * (d.y - c.y)) / det;
  const long double s = ((c.y - a.y) * (b.x - a.x) - (c.x - a.x) * (b.y - a.y)) / det;
  if (segmentsOnly && (s < 1e-12L || s > 1 || t < 1e-12L || t > 1)) return false;
  p = TAcadPoint{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z};
  return true;
}

// r keeps the sign of the bulge, so a negative bulge puts the center on the other side of the
// chord; e.g. a (0,0), b (2,0), bulge 1 gives h = π/2, r = 1, center (1,0), angles π to 0, and a
// negative bulge swaps the angles so they still run counter-clockwise.
void BulgeToArc(const TAcadPoint& a, const TAcadPoint& b, double bulge, TAcadPoint& center,
                double& radius, long double& startAngle, long double& endAngle) {
  // The included angle is held as a double, then halved.
  const double included = static_cast<double>(4 * std::atan(static_cast<long double>(bulge)));
  const long double h = static_cast<long double>(included) / 2;
  const double r = static_cast<double>((Distance2D(a, b) / 2) / std::sin(h));
  radius = std::fabs(r);
  center = PolarPoint(a, Angle2D(a, b) + (kHalfPi - h), r);
  if (bulge >= 0) {
    startAngle = Angle2D(center, a);
    endAngle = Angle2D(center, b);
  } else {
    startAngle = Angle2D(center, b);
    endAngle = Angle2D(center, a);
  }
}

// p is on a-b when going through p adds less than 1e-5 to the length.
bool OnSegment2D(const TAcadPoint& p, const TAcadPoint& a, const TAcadPoint& b) {
  return std::fabs(Distance2D(a, b) - Distance2D(p, a) - Distance2D(p, b)) < 1e-5L;
}

// Distances of c and d from the infinite line through a and b, each of which must be under 0.01.
bool Collinear2D(const TAcadPoint& a, const TAcadPoint& b, const TAcadPoint& c,
                 const TAcadPoint& d) {
  const long double dir = Angle2D(a, b);
  auto offset = [&](const TAcadPoint& q) {
    return std::fabs(Distance2D(a, q) * std::sin(dir - Angle2D(a, q)));
  };
  return offset(c) < 0.01L && offset(d) < 0.01L;
}

void FarthestPair(const TAcadPoint& a, const TAcadPoint& b, const TAcadPoint& c,
                  const TAcadPoint& d, TAcadPoint& p, TAcadPoint& q) {
  // Copies first: p and q may be the very points passed in.
  const TAcadPoint pts[4] = {a, b, c, d};
  static constexpr int pairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  double best = 0;
  int found = -1;
  for (int k = 0; k < 6; ++k) {
    const long double dist = Distance2D(pts[pairs[k][0]], pts[pairs[k][1]]);
    if (dist > best) {
      best = static_cast<double>(dist);
      found = k;
    }
  }
  // With all four points in one place no pair beats 0, so p and q are left unchanged; ties keep
  // the earlier pair of the table.
  if (found < 0) return;
  p = pts[pairs[found][0]];
  q = pts[pairs[found][1]];
}

TAcadPoint ScaleVector(const TAcadPoint& v, long double k) { return {k * v.x, k * v.y, k * v.z}; }

TAcadPoint MulVector(const TAcadPoint& a, const TAcadPoint& b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}

TAcadPoint AddVector(const TAcadPoint& a, const TAcadPoint& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}

TAcadPoint SubVector(const TAcadPoint& a, const TAcadPoint& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// Coordinates in axes turned by angle: (0,1) at π/2 gives (1,0).
TAcadPoint RotateToAxes(const TAcadPoint& v, long double angle) {
  const long double c = std::cos(angle);
  const long double s = std::sin(angle);
  return {v.x * c + v.y * s, -v.x * s + v.y * c, v.z};
}

// Strict per-axis box test: a difference of exactly tol is not the same point.
bool SamePoint2D(const TAcadPoint& a, const TAcadPoint& b, double tol) {
  return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol;
}

bool SamePoint3D(const TAcadPoint& a, const TAcadPoint& b, double tol) {
  return SamePoint2D(a, b, tol) && std::fabs(a.z - b.z) < tol;
}

}  // namespace shado
