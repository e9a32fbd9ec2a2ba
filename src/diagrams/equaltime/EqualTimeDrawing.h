// The equal-time diagram in the drawing: the computed lines go into model
// space as closed lightweight polylines with their labels, plus the
// "mm/mesh" text, all in one undo group.
#pragma once

#include "cad/Platform.h"
#include "diagrams/equaltime/EqualTime.h"
#include "diagrams/legend/Legend.h"

namespace shado::diagrams {

// Draws `result` into the model space of the CAD's active document: per line
// a closed polyline and its label (the level's text at the label point,
// height in.textHeight, width factor 0.8), both in the level's colour on
// in.layer (made sure to exist); then the mesh text, when the result has one.
// One undo group, ended and the drawing regenerated also when an error ends
// the drawing (the error then goes on to the caller). Throws automation::GcadError
// when no CAD runs. With `legend` (and `sun`), the legend goes beside the lines in the same undo group.
void DrawEqualTime(const cad::CadPlatform& platform, const TEqualTimeResult& result, const TEqualTimeInputs& in,
                   const TSunSettings* sun = nullptr, const TLegendOptions* legend = nullptr);

// The whole diagram below the window: ComputeEqualTime, then, unless there
// was nothing to compute or the range was empty, DrawEqualTime (also after a
// stop: what was traced stays).
TEqualTimeResult DrawToujikan5A(const cad::CadPlatform& platform, const TEqualTimeInputs& in,
                                const TLineList& AryLineEnt, const TSunSettings& sun, TMeshWorkspace& ws,
                                TProgress* progress = nullptr, const TDiagramReport& report = {},
                                const TLegendOptions* legend = nullptr);

}  // namespace shado::diagrams
