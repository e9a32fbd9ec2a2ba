/*
 * Emits the wireframe edges of a prism over a closed plan: for each vertex i, the top edge to
 * vertex (i + 1) mod n at height top, then the vertical from z 0 up to top; no ground edges are
 * added.
 */
#include "engine/Prism.h"

namespace shado {

void AddPrism(TLineList& model, const std::vector<TAcadPoint>& plan, long double top) {
  const std::size_t n = plan.size();
  for (std::size_t i = 0; i < n; ++i) {
    const TAcadPoint& a = plan[i];
    const TAcadPoint& b = plan[(i + 1) % n];
    TLineEnt e;
    e.st = SetAcadPoint(a.x, a.y, top);
    e.ed = SetAcadPoint(b.x, b.y, top);
    model.push_back(e);
    e.st = SetAcadPoint(a.x, a.y, 0);
    e.ed = SetAcadPoint(a.x, a.y, top);
    model.push_back(e);
  }
}

}  // namespace shado
