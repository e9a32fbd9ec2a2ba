// The regulation check in the drawing: the records of CheckKisei (the
// violating regions and the verdict) put into model space.
#pragma once

#include <string>

#include "automation/Automation.h"
#include "diagrams/check/Check.h"

namespace shado::diagrams {

// Puts the violating regions (closed polylines) and the verdict text at
// `textAt` on `layer` (made sure of first, red) into model space, in one undo
// group. Returns the number of entities added.
int DrawKisei(cad::IGcadApplication& app, cad::IGcadDocument& doc, const TKiseiResult& r, const std::string& layer,
              const TAcadPoint& textAt, double textHeight);

}  // namespace shado::diagrams
