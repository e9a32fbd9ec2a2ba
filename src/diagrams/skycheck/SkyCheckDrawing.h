// The sky-factor check drawn into the drawing: the conforming building as 3D
// lines (its sloped top faces' edges, the verticals at its corners and its
// footprint) on its own layer, which 取得 reads back as a building; the
// measurement points with their numbers; and the comparison table
// (天空率比較表) with the verdict. One undo group.
#pragma once

#include <string>

#include "automation/Automation.h"
#include "diagrams/skycheck/SkyCheck.h"

namespace shado::diagrams {

inline constexpr const char* kSkyCheckSolidLayer = "SHADO_TEKIGO";
inline constexpr const char* kSkyCheckPointLayer = "SHADO_TSOKUTEI";
inline constexpr const char* kSkyCheckTableLayer = "SHADO_THIKAKU";
inline constexpr int kSkyCheckFailColor = 1;  // red

struct TSkyCheckDrawInputs {
  std::string solidLayer = kSkyCheckSolidLayer;
  std::string pointLayer = kSkyCheckPointLayer;
  std::string tableLayer = kSkyCheckTableLayer;
  double textHeight = 300;          // drawing units
  std::optional<TAcadPoint> table;  // top-left corner of the table; default right of the points
  bool solid = true, points = true, comparison = true;
};

struct TSkyCheckDrawn {
  int solid = 0, points = 0, table = 0;  // entities added
};

TSkyCheckDrawn DrawSkyCheck(automation::IGcadApplication& app, automation::IGcadDocument& doc, const TSkyCheckResult& r,
                            const TSkyCheckDrawInputs& in);

}  // namespace shado::diagrams
