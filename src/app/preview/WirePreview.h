// The wire picture of the building model on the 時刻 tab: every edge seen from a turn and a tilt, with the
// edges' footprints on the ground and the verticals down to it, fitted into a small square image. The
// same picture can be placed in the drawing as a block of lines.
#pragma once

#include <string>
#include <vector>

#include "automation/Automation.h"
#include "cad/Platform.h"
#include "geometry/Geometry.h"

namespace shado::preview {

// Kinds of wire (TLineEnt::id of the wire list).
enum TWireKind : int { kEdge = 0, kFootprint = 1, kVertical = 2 };

// What the window keeps between redraws: the turn and tilt in degrees, and the scale (drawing units per
// pixel; 0: the next redraw fits the picture) with the centre of the projected picture.
struct TPreviewView {
  int Hdeg = 315;  // GB_Draw3dHdeg
  int Vdeg = 60;   // GB_Draw3dVdeg
  double cvsc = 0;  // GB_cvsc
  double xcen = 0;  // GB_xcen
  double ycen = 0;  // GB_ycen
};

struct TProjectedWire {
  int kind = kEdge;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // projected, drawing units
};

struct TPixelLine {
  int kind = kEdge;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // pixel column and row, row 0 at the top
};

struct TPreviewPicture {
  std::vector<TProjectedWire> wires;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;  // box of the projected end points
  std::vector<TPixelLine> pixels;
  int size = 148;  // the image is size x size pixels
};

// The wire list: every edge as kind 0; with footprints, every edge flattened to z = 0 as kind 1 and, for
// every end above the ground, the vertical down to z = 0 as kind 2 (start end first, edge by edge).
TLineList WireList(const TLineList& AryLineEnt, bool footprints);

// A point seen from the turn (degrees, about the vertical through the drawing origin) and the tilt.
struct TProjector {
  TProjector(int Hdeg, int Vdeg);
  void Project(const TAcadPoint& p, double& X, double& Y) const;
  float H = 0, V = 0;
  double cosV = 1, sinV = 0;
};

// Redraws the picture: projects the wires, centres the view on them and, when view.cvsc is 0, fits the
// larger extent into 1/1.2 of the image; maps every wire to pixels. An empty model gives an empty
// picture and leaves the view alone.
TPreviewPicture DrawWaku3D(const TLineList& AryLineEnt, bool footprints, TPreviewView& view, int imageSize = 148);

// Pixel colour of a kind (red, silver, grey) as 0xRRGGBB, and the colour index of its line in the drawing.
unsigned WireRgb(int kind);
int WireColorIndex(int kind);

// Places the picture in the drawing as a numbered block "SHADO_<n>" of lines (lower-left corner of the
// picture at the block origin, one drawing unit per projected unit), which the user then places; the
// reference is exploded and the definition deleted. All in one undo group. Does nothing for an empty
// picture. Returns the block name used ("" when nothing was made).
std::string PlaceWireBlock(const cad::CadPlatform& platform, automation::IGcadApplication& app,
                           const TPreviewPicture& picture);

}  // namespace shado::preview
