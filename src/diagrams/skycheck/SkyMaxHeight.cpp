/*
 * Finds the greatest height of the planned building at which the sky-factor check still passes.
 * SkyMaxHeight builds the study shape, computes the conforming half once, and hands a
 * TSkyHeightTest to SearchMaxHeight. Each call of the test copies that base result and runs only
 * SkyCheckPlanned for the shape at the height tried. After the search, the check is run again at
 * the height found, because the test's last call may have been at a different height.
 */
#include "diagrams/skycheck/SkyMaxHeight.h"

namespace shado::diagrams {

THeightVerdict TSkyHeightTest::operator()(double height) {
  // Resetting to the conforming base on every call keeps planned values from an earlier height out
  // of this one.
  last_ = base_;
  TStopOnly stop(progress_);
  SkyCheckPlanned(in_, shape_.At(height), last_, &stop);
  THeightVerdict v;
  if (!last_.ok) {
    v.computed = false;
    // A result that is not ok and has no message is reported as a stop through the progress
    // object.
    v.error = last_.error.empty() ? "cancelled" : last_.error;
    return v;
  }
  v.pass = last_.pass;
  // worst indexes points, and a negative value names no point. Overshoot flips the sign of the
  // difference, so a difference of -1.2 reports 1.2.
  if (!v.pass && last_.worst >= 0) {
    const TSkyCheckPointResult& w = last_.points[static_cast<std::size_t>(last_.worst)];
    v.limitedBy = "測定点 " + std::to_string(w.point.no);
    v.point = w.point.at;
    v.overshoot = -w.difference;
  }
  return v;
}

TSkyMaxHeight SkyMaxHeight(const TSkyCheckInput& in, TStudyMode mode, TOutlineWorkspace& ows, TProgress* progress) {
  TSkyMaxHeight out;
  // Writes the error into both the check and the search, so every early exit reports it in both
  // places.
  auto failed = [&](const std::string& error) {
    out.check.error = error;
    out.search.error = error;
    return out;
  };
  TStudyShape shape;
  if (const std::string problem = MakeStudyShape(mode, in.building, ows, shape); !problem.empty()) return failed(problem);
  out.drawnHeight = shape.drawnHeight;
  TSkyCheckResult base;
  {
    TStopOnly stop(progress);
    base = SkyCheckConforming(in, &stop);
  }
  // When the conforming half fails, its whole result becomes the reported check.
  if (!base.ok) {
    out.check = base;
    out.search.error = base.error;
    return out;
  }
  TSkyHeightTest test(in, base, shape, progress);
  TMaxHeightOptions options;
  options.drawn = shape.drawnHeight;
  // std::ref passes the test by reference, so Last() afterwards shows the search's final call.
  out.search = SearchMaxHeight(options, std::ref(test), progress);
  if (!out.search.computed) return failed(out.search.error);
  if (out.search.found) {
    out.factor = shape.Factor(out.search.height);
    out.building = shape.At(out.search.height);
    // The table at the height found (the last height tried may be the one above it).
    out.check = base;
    SkyCheckPlanned(in, out.building, out.check);
  } else {
    // When no height is found, the reported table is the one at the last height tried.
    out.check = test.Last();
  }
  return out;
}

std::string SkyMaxHeightText(TStudyMode mode, const TSkyMaxHeight& r) {
  return StudyHeightText(mode, r.search, r.factor, r.search.limit.limitedBy);
}

}  // namespace shado::diagrams
