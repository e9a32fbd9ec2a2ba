// The result table of the specific points in the drawing.
#pragma once

#include <string>

#include "cad/Platform.h"
#include "cad/WindowControl.h"
#include "diagrams/legend/Legend.h"
#include "diagrams/points/Points.h"

namespace shado::diagrams {

// DrawNiniText: the table as a numbered "SHADO_" block the user places
// (exploded and purged after placing), in one undo group; the texts on
// `layer`, which is made sure of. Rows without a name get their number as
// name first. Returns the block's name; empty, doing nothing, when no CAD
// runs. With `legend`, the legend goes into the block below the table, so it
// is placed with it.
std::string DrawNiniText(const cad::CadPlatform& platform, cad::CadWindowControl& cad,
                         TPointRows& rows, const TPointsTableInputs& in, const TLegendRequest* legend = nullptr);

}  // namespace shado::diagrams
