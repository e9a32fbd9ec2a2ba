// Shared point and entity records, and the plane-geometry primitives every
// computation of Shado builds on.
//
// Coordinates are 80-bit long double in drawing units (millimetres, heights
// too). "Plan" routines look at x and y only; z is carried along unchanged.
// Angles are radians, counter-clockwise from +x.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Angles.h"

namespace shado {

// Extended-precision angle constants. Angle2D returns exactly these values for
// the axis directions and PolarPoint compares against them exactly.
inline constexpr long double kPi = base::kPiL;
inline constexpr long double kHalfPi = kPi / 2;
inline constexpr long double kThreeHalfPi = 3 * kPi / 2;
inline constexpr long double kTwoPi = 2 * kPi;

// The point tolerance used by the drawing and acquisition code.
inline constexpr double kPointTol = 0.00001;

// A point or a vector.
struct TAcadPoint {
  long double x = 0;
  long double y = 0;
  long double z = 0;
};

// One straight 3D edge or plan segment.
struct TLineEnt {
  std::int32_t id = 0;      // working mark of whichever routine processes the list
  TAcadPoint st;            // start point
  TAcadPoint ed;            // end point
  double atumi = 0;         // thickness along code210; 0 = none
  TAcadPoint code210{0, 0, 1};  // extrusion direction (unit vector)
};

struct TCircleEnt {
  TAcadPoint center;
  double hankei = 0;  // radius
  double atumi = 0;   // thickness
  TAcadPoint code210{0, 0, 1};
};

struct TArcEnt {
  TAcadPoint center;
  double hankei = 0;  // radius
  double stdeg = 0;   // start angle, degrees counter-clockwise from +x
  double eddeg = 0;   // end angle, degrees
  double atumi = 0;
  TAcadPoint code210{0, 0, 1};
};

struct TEllipseEnt {
  TAcadPoint center;
  TAcadPoint endpoint;  // major-axis vector, from the center to the end of the major axis
  double henpei = 0;    // minor / major ratio
  double kaisi = 0;     // start angle, degrees
  double owari = 0;     // end angle, degrees
  TAcadPoint code210{0, 0, 1};
};

// Header of one polyline (lightweight, 2D or 3D).
struct TLwpEnt {
  std::string hand;        // CAD handle, joins the header with its vertices
  std::int32_t code70 = 0;  // 1 = closed
  double code38 = 0;       // elevation
  double code39 = 0;       // thickness as read
  double atumi = 0;        // thickness used for extrusion
  TAcadPoint code210{0, 0, 1};
};

// One polyline vertex.
struct TLwpEle {
  std::string hand;    // handle of the owning polyline
  TAcadPoint code10;   // the vertex
  double code42 = 0;   // bulge of the span to the next vertex
};

// A numbered, named point.
struct TTempPoint {
  std::int32_t id = 0;
  TAcadPoint pt;
  std::string Name;
};

using TLineList = std::vector<TLineEnt>;
using TTempPointList = std::vector<TTempPoint>;

TAcadPoint SetAcadPoint(long double x, long double y, long double z);

// Reads a "x,y[,z]" answer of the CAD (optionally wrapped in double quotes).
// Numbers use "." as decimal separator whatever the process locale. On failure
// the fields read so far keep their values, the others are 0.
bool StrToAcadPoint(std::string_view text, TAcadPoint& pt);

// Locale-independent number conversion used for every text typed by the user:
// optional surrounding blanks, optional sign, digits with "." and an optional
// exponent. Infinity and NaN texts are rejected.
bool TextToNumber(std::string_view text, long double& value);
bool TextToNumber(std::string_view text, double& value);

TAcadPoint PolarPoint(const TAcadPoint& base, long double angle, long double distance);
long double Distance2D(const TAcadPoint& a, const TAcadPoint& b);
long double Angle2D(const TAcadPoint& a, const TAcadPoint& b);
bool Intersect2D(const TAcadPoint& a, const TAcadPoint& b, const TAcadPoint& c,
                 const TAcadPoint& d, bool segmentsOnly, TAcadPoint& p);
void BulgeToArc(const TAcadPoint& a, const TAcadPoint& b, double bulge, TAcadPoint& center,
                double& radius, long double& startAngle, long double& endAngle);
bool OnSegment2D(const TAcadPoint& p, const TAcadPoint& a, const TAcadPoint& b);
bool Collinear2D(const TAcadPoint& a, const TAcadPoint& b, const TAcadPoint& c,
                 const TAcadPoint& d);
// Outputs may alias inputs.
void FarthestPair(const TAcadPoint& a, const TAcadPoint& b, const TAcadPoint& c,
                  const TAcadPoint& d, TAcadPoint& p, TAcadPoint& q);
TAcadPoint ScaleVector(const TAcadPoint& v, long double k);
TAcadPoint MulVector(const TAcadPoint& a, const TAcadPoint& b);
TAcadPoint AddVector(const TAcadPoint& a, const TAcadPoint& b);
TAcadPoint SubVector(const TAcadPoint& a, const TAcadPoint& b);
TAcadPoint RotateToAxes(const TAcadPoint& v, long double angle);
bool SamePoint2D(const TAcadPoint& a, const TAcadPoint& b, double tol);
bool SamePoint3D(const TAcadPoint& a, const TAcadPoint& b, double tol);

}  // namespace shado
