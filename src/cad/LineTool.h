// The line tool: the user picks one object in the CAD, which writes it as a
// DXF file; the file is read back and the object drawn again on top of
// itself as plain straight lines in colour 1 (red): circles, arcs, ellipses
// and polylines (bulged spans too) as chains of short lines, a line with a
// thickness as the wire frame of its wall, a plain line once more. The
// object itself stays as it was.
//
// Everything goes through the CAD's command line (CadWindowControl) and the
// scratch DXF file the caller names; nothing else of the CAD is used.
#pragma once

#include <string>
#include <vector>

#include "cad/DxfReader.h"
#include "cad/Platform.h"
#include "cad/WindowControl.h"

namespace shado::cad {

// Segments per full turn of the line tool.
inline constexpr int kLineToolSegments = 64;
// Set in LASTPOINT before the pick; still there afterwards means nothing was
// picked.
inline constexpr const char* kPickMarkerCommand = "\003\003LASTPOINT 123,456,789 ";

// The whole command: brings the CAD to the front (nothing happens without a
// CAD window), minimizes the tool's window, lets the user pick an object,
// draws its lines and restores the window (also when a step fails). The
// scratch file `DxfFileName` is removed afterwards. `dxf` receives what was
// read and every line drawn. Returns the number of lines drawn.
int RunLineTool(const CadPlatform& platform, CadWindowControl& cad, TDxfReader& dxf,
                const std::string& DxfFileName);

// Lets the user pick one object, has the CAD write it to `DxfFileName`
// (version 2000, 16 decimals), waits for the export to finish and reads the
// file back into `dxf` (the file is removed after reading). Returns the
// number of entities read (0: nothing picked, cancelled, timed out, nothing
// written); `pick` gets the picked point.
int ExportPickedObject(CadWindowControl& cad, TDxfReader& dxf, const std::string& DxfFileName,
                       TAcadPoint& pick);

// Circles, ellipses and polylines into lines appended to dxf.DxfLines; then,
// when `extrude`, the thickness of every line as its top and vertical edges;
// then, when `draw` (and `cad` given), all of DxfLines drawn in the CAD.
void ConvertToLines(TDxfReader& dxf, CadWindowControl* cad, int segments, bool extrude, bool draw);

// Each returns the number of lines appended to dxf.DxfLines.
int CirclesToLines(TDxfReader& dxf, int segments);
int EllipsesToLines(TDxfReader& dxf, int segments);
int PolylinesToLines(TDxfReader& dxf, int segments);
// The arc of `radius` about the world point `center` in the plane of the
// extrusion direction `normal`, from `startAngle` to `endAngle` (radians;
// an end not above the start is taken one turn further), as lines of at most
// one segment (2 pi / segments) each.
int ArcToLines(std::vector<TAcadLineBlk>& lines, const TAcadPoint& center, const TAcadPoint& normal,
               int segments, double thickness, long double endAngle, long double startAngle,
               double radius);
// For each line with a thickness: its top edge and the vertical edges not
// drawn yet (walls sharing a corner get one vertical edge there).
int ExtrudeLines(std::vector<TAcadLineBlk>& lines);
// A line between a and b (either direction) is in `lines`.
bool LineExists(const std::vector<TAcadLineBlk>& lines, const TAcadPoint& a, const TAcadPoint& b);

// Draws every line by the LINE command in colour 1 without object snaps, as
// one undo group; the current colour and object snap come back afterwards.
void DrawLinesByCommand(CadWindowControl& cad, const std::vector<TAcadLineBlk>& lines);
// "LINE x,y,z x,y,z\r\r" with four decimals.
std::string LineCommand(const TAcadLineBlk& line);

}  // namespace shado::cad
