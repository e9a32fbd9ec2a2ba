// Building models made of prisms: a plan outline standing on the ground at a
// given height, as a building drawn with an outline at its eave height.
#pragma once

#include <vector>

#include "geometry/Geometry.h"

namespace shado {

// Appends the prism over the closed plan outline `plan` (z ignored): one top
// edge per side at height `top` and one vertical edge per vertex, in the
// order top edge i, vertical at vertex i.
void AddPrism(TLineList& model, const std::vector<TAcadPoint>& plan, long double top);

}  // namespace shado
