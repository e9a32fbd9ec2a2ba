// The regulation check in the drawing: the records of CheckKisei (the
// violating regions and the verdict) put into model space.
#pragma once

#include <string>

#include "automation/Automation.h"
#include "diagrams/check/Check.h"
#include "diagrams/legend/Legend.h"

namespace shado::diagrams {

// Puts the violating regions (closed polylines) and the verdict text at
// `textAt` on `layer` (made sure of first, red) into model space, in one undo
// group. Returns the number of entities added. With `legend`, the legend of
// the rule's sun goes below the verdict (or at legend->at) in the same undo
// group, on its own layer; it is not counted.
int DrawKisei(cad::IGcadApplication& app, cad::IGcadDocument& doc, const TKiseiResult& r, const std::string& layer,
              const TAcadPoint& textAt, double textHeight, const TLegendOptions* legend = nullptr);

}  // namespace shado::diagrams
