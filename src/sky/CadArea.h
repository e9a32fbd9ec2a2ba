// The polygon area of the sky factor measured by the running CAD: the outline
// is added to model space as a lightweight polyline, its area read and the
// polyline deleted again.
#pragma once

#include "automation/RunningObjects.h"
#include "sky/SkyFactor.h"

namespace shado::sky {

class TCadSkyArea : public ISkyAreaHost {
 public:
  explicit TCadSkyArea(const automation::RunningObjectTable& objects) : objects_(objects) {}
  // nullopt when no CAD is registered. A failing call throws automation::GcadError;
  // the polyline is deleted first when it was made.
  std::optional<double> PolygonArea(const std::vector<TAcadPoint>& vertices, const std::string& layer) override;

 private:
  const automation::RunningObjectTable& objects_;
};

}  // namespace shado::sky
