// The building model: every edge of the building taken from the drawing (取得), in 3D. One per
// window; the acquisition writes it, the diagram commands read it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "geometry/Geometry.h"

namespace shado::acquisition {

struct TBuildingModel {
  TLineList AryLineEnt;
  // The drawing entities the building was taken from (their object ids).
  std::vector<std::int64_t> SourceIds;
  // One of those entities was erased or changed since: the edges no longer show the drawing.
  bool Stale = false;

  bool empty() const { return AryLineEnt.empty(); }
  bool TakenFrom(std::int64_t id) const { return std::find(SourceIds.begin(), SourceIds.end(), id) != SourceIds.end(); }
  void Clear() {
    AryLineEnt.clear();
    SourceIds.clear();
    Stale = false;
  }
};

}  // namespace shado::acquisition
