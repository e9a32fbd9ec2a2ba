// The building model: every edge of the building taken from the drawing (取得), in 3D. One per
// window; the acquisition writes it, the diagram commands read it.
#pragma once

#include "geometry/Geometry.h"

namespace shado::acquisition {

struct TBuildingModel {
  TLineList AryLineEnt;
  bool empty() const { return AryLineEnt.empty(); }
};

}  // namespace shado::acquisition
