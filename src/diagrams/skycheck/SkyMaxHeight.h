// The greatest height of the planned building at which every measurement
// point of the sky-factor check still passes, in the two ways a building
// grows (MaxHeight.h). The conforming building, the points and their values
// do not change with the planned height: they are computed once and every
// height tried computes the planned building's values alone.
#pragma once

#include <string>

#include "diagrams/check/MaxHeight.h"
#include "diagrams/skycheck/SkyCheck.h"

namespace shado::diagrams {

// The sky-factor check of the shape at a height, on the conforming half of
// one check (SkyCheckConforming). A failing height names its worst point
// ("測定点 3"), its position and how many percentage points it falls short.
class TSkyHeightTest {
 public:
  TSkyHeightTest(const TSkyCheckInput& in, const TSkyCheckResult& conforming, const TStudyShape& shape,
                 TProgress* progress = nullptr)
      : in_(in), base_(conforming), shape_(shape), progress_(progress) {}

  THeightVerdict operator()(double height);
  // The whole check at the last height tried.
  const TSkyCheckResult& Last() const { return last_; }

 private:
  const TSkyCheckInput& in_;
  const TSkyCheckResult& base_;
  const TStudyShape& shape_;
  TProgress* progress_;
  TSkyCheckResult last_;
};

struct TSkyMaxHeight {
  TMaxHeightResult search;
  // The check at the height found (its table and verdict); not ok when the
  // input could not be checked (error) or no height passes.
  TSkyCheckResult check;
  double factor = 0;   // scale mode: height / drawn height
  double drawnHeight = 0;
  TLineList building;  // the building at the height found (empty when none)
};

// The whole study: the check's input with the planned building as drawn,
// grown as `mode` says.
TSkyMaxHeight SkyMaxHeight(const TSkyCheckInput& in, TStudyMode mode, TOutlineWorkspace& ows,
                           TProgress* progress = nullptr);

// "最大高さ 31.42m (倍率 1.309), 制限 測定点 5" and the like.
std::string SkyMaxHeightText(TStudyMode mode, const TSkyMaxHeight& r);

}  // namespace shado::diagrams
