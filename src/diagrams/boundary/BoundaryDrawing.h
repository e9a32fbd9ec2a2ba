// The deemed boundary lines in the drawing: the records of MakeKyoukaisen
// as closed lightweight polylines with bulges.
#pragma once

#include <string>

#include "automation/Automation.h"
#include "diagrams/boundary/Boundary.h"

namespace shado::diagrams {

// One line into `space` as a closed lightweight polyline with its bulges, on `layer` (empty: the
// current layer).
void AddKyoukaisen(automation::IGcadBlock& space, const TKyoukaisen& line, const std::string& layer);

// Puts the lines into model space on `layer` (made sure of first), in one
// undo group, and shows the result's message on the command line. Returns
// the number of polylines added.
int DrawKyoukaisen(automation::IGcadApplication& app, automation::IGcadDocument& doc, const TKyoukaiResult& result,
                   const std::string& layer);

}  // namespace shado::diagrams
