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
int DrawKisei(automation::IGcadApplication& app, automation::IGcadDocument& doc, const TKiseiResult& r, const std::string& layer,
              const TAcadPoint& textAt, double textHeight, const TLegendOptions* legend = nullptr);

inline constexpr const char* kStudyLayer = "SHADO_KENTOU";

// The building at the greatest height as the acquisition reads a building:
// every edge a line at its heights (the outlines at their heights and the
// vertical edges), on `layer` (made sure of first), in one undo group.
// Returns the number of lines added.
int DrawStudyBuilding(automation::IGcadApplication& app, automation::IGcadDocument& doc, const TLineList& building,
                      const std::string& layer);

}  // namespace shado::diagrams
