// Reading the selected entities of the drawing into the acquisition lists.
#pragma once

#include "app/acquisition/Conversions.h"
#include "automation/Automation.h"
#include "base/Angles.h"

namespace shado::acquisition {

inline constexpr double kRadToDegStored = base::kRadToDeg;

// Reads one entity by its class name into the list of its kind: lines,
// circles, arcs, ellipses and the three polyline kinds. Every other kind is
// ignored (false). Failing reads throw GcadError.
bool ReadEntity(cad::IGcadEntity& entity, TAcquisitionLists& lists);

// Reads every entity of the set, in order. Returns how many were taken.
int ReadSelection(cad::IGcadSelectionSet& set, TAcquisitionLists& lists);

}  // namespace shado::acquisition
