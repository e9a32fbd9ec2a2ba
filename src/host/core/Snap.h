// Object snaps: the point of the drawing a cursor position snaps to (end point, midpoint,
// intersection, centre, perpendicular foot, nearest point), read from the entities' plan shapes.
#pragma once

#include <optional>

#include "host/core/Entities.h"

namespace shado::host {

class Document;

// The modes as the OSMODE bits give them.
enum SnapMode : int {
  kSnapEnd = 1,
  kSnapMid = 2,
  kSnapCentre = 4,
  kSnapIntersection = 32,
  kSnapPerpendicular = 128,
  kSnapNearest = 512,
  kSnapOff = 16384,  // every mode suspended (F3)
};

struct SnapPoint {
  Vec3 point;
  SnapMode mode = kSnapEnd;
};

// The snap of the model space nearest (x, y) in plan within `aperture` among `modes`; the
// nearest point on an object only when no other mode finds one. `from`: the base point a
// perpendicular is dropped from.
std::optional<SnapPoint> FindSnap(const Document& doc, double x, double y, double aperture, int modes,
                                  const std::optional<Vec3>& from = std::nullopt);

}  // namespace shado::host
