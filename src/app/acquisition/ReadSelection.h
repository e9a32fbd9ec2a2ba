// Reading the selected entities of the drawing into the acquisition lists.
#pragma once

#include <string>

#include "app/acquisition/Conversions.h"
#include "app/form/FormUi.h"
#include "automation/Automation.h"
#include "base/Angles.h"

namespace shado::acquisition {

inline constexpr double kRadToDegStored = base::kRadToDeg;

// Reads one entity by its class name into the list of its kind: lines,
// circles, arcs, ellipses and the three polyline kinds. Every other kind is
// ignored (false). Failing reads throw GcadError.
bool ReadEntity(automation::IGcadEntity& entity, TAcquisitionLists& lists);

// Reads every entity of the set, in order. Returns how many were taken.
int ReadSelection(automation::IGcadSelectionSet& set, TAcquisitionLists& lists);

// A site picked in the drawing: after `prompt`, with the tool window out of
// the way, the user selects on screen through the scratch set "ssTemp"
// (deleted afterwards, an error included), and the selection is read into
// `lists`, emptied first. Returns the number of lines, circles and
// polylines read: arcs and ellipses alone make no site.
int SelectSite(automation::IGcadDocument& doc, form::IFormUi& ui, const std::string& prompt, TAcquisitionLists& lists);

}  // namespace shado::acquisition
