// The sky-factor check's options as `skycheck` and `sheet` take them: the texts as given on the
// command line, read into a request (`TSkyCheckRequest` or `diagrams::TSkyCheckInput`, which name
// these fields alike) with messages that name the option.
#pragma once

#include <cmath>
#include <string>

#include "app/cli/CliContext.h"
#include "diagrams/skycheck/SkyCheck.h"
#include "geometry/Geometry.h"

namespace shado::cli {

// Each member is an option's raw text. An empty text leaves its request field as it was; the
// exceptions are kind, which always sets a value, and zone, which must be given.
struct TSkyOptionTexts {
  std::string kind, zone, road, setback, across, far, apply, margin;

  // A length in metres as drawing units (mm).
  static double Metres(const std::string& option, const std::string& text, bool positive = false) {
    // The text is rejected if it is not a number, is negative, or is 0 when positive is set. For
    // example, "2.5" returns 2500.
    double v = 0;
    if (!TextToNumber(text, v) || v < 0 || (positive && v <= 0))
      throw UsageError(option + ": '" + text + "' is not a length in metres" + (positive ? " above 0" : ""));
    return v * 1000;
  }

  template <class Request>
  void ReadInto(Request& r) const {
    // Any kind other than "road" or "adjacent", an empty one included, becomes North.
    r.kind = kind == "road"       ? diagrams::TSlopeKind::Road
             : kind == "adjacent" ? diagrams::TSlopeKind::Adjacent
                                  : diagrams::TSlopeKind::North;
    if (zone.empty() || !diagrams::FindZone(zone))
      throw UsageError("--zone: '" + zone +
                       "' is not a zone (low1 low2 mid1 mid2 res1 res2 quasi-res rural nbr-com com quasi-ind ind "
                       "excl-ind, or the Japanese name)");
    r.zone = zone;
    if (!road.empty()) {
      // The text splits at the first colon. For example, "2:6.5" gives side 2 and a width of 6500
      // mm; the side must be a whole number from 0 and the width must be above 0.
      const auto colon = road.find(':');
      double side = 0;
      if (colon == std::string::npos || !TextToNumber(road.substr(0, colon), side) || side < 0 ||
          side != std::floor(side))
        throw UsageError("--road: '" + road + "' is not SIDE:WIDTH (a side number from 0 and a width in metres)");
      r.roadSide = static_cast<int>(side);
      r.roadWidth = Metres("--road", road.substr(colon + 1), true);
    }
    if (!setback.empty()) r.setback = Metres("--setback", setback);
    if (!across.empty()) r.across = Metres("--across", across);
    if (!far.empty()) {
      double v = 0;
      // The percentage is stored as given, with no conversion; only values above 0 are accepted.
      if (!TextToNumber(far, v) || v <= 0) throw UsageError("--far: '" + far + "' is not a ratio in percent");
      r.far = v;
    }
    if (!apply.empty()) r.applyDistance = Metres("--apply-distance", apply, true);
    if (!margin.empty()) {
      double v = 0;
      // Percentage points are stored as given; 0 is accepted.
      if (!TextToNumber(margin, v) || v < 0) throw UsageError("--margin: '" + margin + "' is not percentage points");
      r.margin = v;
    }
    // A roadSide still below 0 is taken to mean no --road was given. A far or applyDistance of 0
    // counts as absent.
    if (r.kind == diagrams::TSlopeKind::Road) {
      if (r.roadSide < 0) throw UsageError("--kind road needs --road SIDE:WIDTH");
      if (!r.far && !r.applyDistance) throw UsageError("--kind road needs --far PCT or --apply-distance M");
    }
  }
};

}  // namespace shado::cli
