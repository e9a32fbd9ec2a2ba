/*
 * Measures a polygon's area with the running CAD: a temporary lightweight polyline is built from
 * the vertices on the given layer, its area read, and the polyline deleted afterwards.
 */
#include "sky/CadArea.h"

#include "cad/DrawingOutput.h"

namespace shado::sky {

std::optional<double> TCadSkyArea::PolygonArea(const std::vector<TAcadPoint>& vertices, const std::string& layer) {
  const auto app = objects_.GetActiveObject(automation::kGcadProgId);
  if (!app) return std::nullopt;
  const auto doc = app->ActiveDocument();
  const auto space = doc->ModelSpace();
  cad::AddLayer(*app, layer);
  automation::GcadVertexList flat;
  flat.reserve(2 * vertices.size());
  for (const TAcadPoint& p : vertices) {
    flat.push_back(static_cast<double>(p.x));
    flat.push_back(static_cast<double>(p.y));
  }
  const auto polyline = space->AddLightWeightPolyline(flat);
  double area = 0;
  try {
    polyline->SetLayer(layer);
    area = polyline->Area();
  } catch (...) {
    // If the delete fails too, that error is swallowed so the original one is rethrown.
    try {
      polyline->Delete();
    } catch (...) {
    }
    throw;
  }
  polyline->Delete();
  return area;
}

}  // namespace shado::sky
