// The regulation check in the drawing: the records of CheckKisei (the
// violating regions and the verdict) put into model space.
#pragma once

#include <string>

#include "automation/Automation.h"
#include "diagrams/check/Check.h"
#include "diagrams/legend/Legend.h"

namespace shado::diagrams {

// The lines the verdict is read by, and where they go: the 5 m and 10 m
// lines as the boundary lines are drawn (closed polylines with bulges) on
// `boundaryLayer`, the limits' equal-time lines as the equal-time diagram
// draws them (closed polylines and labels in the level's colour) on
// `limitLayer`.
struct TKiseiLineDrawing {
  const TKiseiLines* lines = nullptr;
  std::string boundaryLayer = kKyoukaiLayerDefault;
  std::string limitLayer = "SHADO_TOUJI";
};

// Puts the violating regions (closed polylines) and the verdict text at
// `textAt` on `layer` (made sure of first, red) into model space, in one undo
// group. Returns the number of entities added. With `legend`, the legend of
// the rule's sun goes below the verdict (or at legend->at) in the same undo
// group, on its own layer; it is not counted. With `lines`, those lines go
// first, in the same undo group, and are counted.
int DrawKisei(automation::IGcadApplication& app, automation::IGcadDocument& doc, const TKiseiResult& r, const std::string& layer,
              const TAcadPoint& textAt, double textHeight, const TLegendOptions* legend = nullptr,
              const TKiseiLineDrawing* lines = nullptr);

inline constexpr const char* kStudyLayer = "SHADO_KENTOU";

// The building at the greatest height as the acquisition reads a building:
// every edge a line at its heights (the outlines at their heights and the
// vertical edges), on `layer` (made sure of first), in one undo group.
// Returns the number of lines added.
int DrawStudyBuilding(automation::IGcadApplication& app, automation::IGcadDocument& doc, const TLineList& building,
                      const std::string& layer);

}  // namespace shado::diagrams
