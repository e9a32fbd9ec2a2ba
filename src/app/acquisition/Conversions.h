// Turning the entities of a selection into the edges of the building model.
//
// The entities read from the drawing wait in TAcquisitionLists by kind; the
// conversions then turn each kind into straight 3D edges appended to
// AryShadoLine: thickness becomes top edges and vertical edges, curves become
// chords of 10 degrees. They run in a fixed order (ConvertAll).
#pragma once

#include <vector>

#include "geometry/Geometry.h"

namespace shado::acquisition {

// The chord step of every curve, degrees.
inline constexpr double kChordStepDeg = 10.0;

// The working lists of one acquisition.
struct TAcquisitionLists {
  TLineList AryShadoLine;                 // lines as read, then every edge produced
  std::vector<TCircleEnt> AryCircleEnt;
  std::vector<TArcEnt> AryArcEnt;
  std::vector<TEllipseEnt> AryEllipseEnt;
  std::vector<TLwpEnt> AryLwpEnt;         // polyline headers
  std::vector<TLwpEle> AryLwpEle;         // polyline vertices, joined to their header by `hand`
  TLineList AryMergeLine;                 // scratch

  // Empties every list (before a new selection is read).
  void Clear();
};

// Empties the intermediate lists of arcs, circles, ellipses and polyline
// headers, and the scratch list. Lines, vertices and edges stay.
void ClearAryEnt(TAcquisitionLists& lists);

// Lines with a thickness (every line now in AryShadoLine: run it right after
// reading) become their base line at thickness 0 and normal (0, 0, 1), with
// the top edge and the two vertical edges appended.
void ExtrudeLines(TAcquisitionLists& lists);

// Polylines: straight spans become lines, bulged spans arcs (handled by
// ConvertArcs); a thickness adds top copies and verticals of the straight
// spans, along z.
void ConvertPolylines(TAcquisitionLists& lists);

// Arcs as chords of `stepDeg` in the plane z = center z, with top copies and
// verticals for a thickness.
void ConvertArcs(TAcquisitionLists& lists, double stepDeg = kChordStepDeg);

// Circles as closed rings of chords in their own plane (DXF arbitrary axis).
void ConvertCircles(TAcquisitionLists& lists, double stepDeg = kChordStepDeg);

// Ellipses (and elliptical arcs) as chords of `stepDeg` of their parameter.
void ConvertEllipses(TAcquisitionLists& lists, double stepDeg = kChordStepDeg);

// The conversions in their order: extrude lines, polylines, arcs, circles,
// ellipses; then ClearAryEnt. AryShadoLine must hold only the lines read.
void ConvertAll(TAcquisitionLists& lists);

// The x and y axes of the plane whose normal is `normal` (DXF arbitrary-axis
// algorithm), as unit vectors.
void ArbitraryAxes(const TAcadPoint& normal, TAcadPoint& xAxis, TAcadPoint& yAxis);

}  // namespace shado::acquisition
