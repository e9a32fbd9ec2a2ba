/*
 * Puts boundary-line records into the drawing through the automation interface, each as one closed
 * lightweight polyline, all inside one undo bracket, then shows the result's message.
 */
#include "diagrams/boundary/BoundaryDrawing.h"

#include "cad/DrawingOutput.h"

namespace shado::diagrams {

void AddKyoukaisen(automation::IGcadBlock& space, const TKyoukaisen& line, const std::string& layer) {
  automation::GcadVertexList xy;
  // The vertex list is a flat x, y sequence, and z is dropped.
  xy.reserve(line.vertices.size() * 2);
  for (const TLwpEle& v : line.vertices) {
    xy.push_back(static_cast<double>(v.code10.x));
    xy.push_back(static_cast<double>(v.code10.y));
  }
  auto polyline = space.AddLightWeightPolyline(xy);
  polyline->SetClosed(true);
  for (std::size_t i = 0; i < line.vertices.size(); ++i) {
    // Bulge i belongs to the span that starts at vertex i; zero bulges are left as they are.
    if (line.vertices[i].code42 != 0) polyline->SetBulge(static_cast<int>(i), line.vertices[i].code42);
  }
  if (!layer.empty()) polyline->SetLayer(layer);
  polyline->Update();
}

int DrawKyoukaisen(automation::IGcadApplication& app, automation::IGcadDocument& doc, const TKyoukaiResult& result,
                   const std::string& layer) {
  int added = 0;
  if (!result.lines.empty()) {
    cad::UndoBracket undo(doc);
    if (!layer.empty()) cad::AddLayer(app, layer);
    auto space = doc.ModelSpace();
    for (const TKyoukaisen& line : result.lines) {
      AddKyoukaisen(*space, line, layer);
      ++added;
    }
    undo.End();
  }
  // The message is shown even when no line was drawn, which is how a failed trace reaches the
  // user.
  if (!result.message.empty()) doc.Utility()->Prompt(result.message);
  return added;
}

}  // namespace shado::diagrams
