/*
 * Draws a computed shadow-regulation check into the document's model space and returns how many
 * entities it added. DrawKisei can first add the reviewer's lines: the 5 m and 10 m boundary
 * lines, and the equal-time lines of the two limits with their labels. It then draws the violating
 * regions as closed red polylines, writes the verdict text and can add a legend. DrawStudyBuilding
 * draws a building's plan segments as plain lines. Each function runs its drawing inside one undo
 * bracket.
 */
#include "diagrams/check/CheckDrawing.h"

#include "cad/DrawingOutput.h"
#include "diagrams/boundary/BoundaryDrawing.h"
#include "diagrams/legend/LegendDrawing.h"

namespace shado::diagrams {

int DrawKisei(automation::IGcadApplication& app, automation::IGcadDocument& doc, const TKiseiResult& r, const std::string& layer,
              const TAcadPoint& textAt, double textHeight, const TLegendOptions* legend,
              const TKiseiLineDrawing* lines) {
  // An uncomputed result draws nothing and opens no undo bracket, so the count is 0.
  if (!r.computed) return 0;
  cad::UndoBracket undo(doc);
  if (!layer.empty()) cad::AddLayer(app, layer);
  auto space = doc.ModelSpace();
  int added = 0;
  // The reviewer's lines are drawn only when both the holder and its lines pointer are set.
  if (lines && lines->lines) {
    const TKiseiLines& k = *lines->lines;
    // The layer is created only when there is something to put on it; an empty name leaves
    // entities on the current layer.
    if (!k.boundary.empty() && !lines->boundaryLayer.empty()) cad::AddLayer(app, lines->boundaryLayer);
    for (const TKyoukaisen& line : k.boundary) {
      AddKyoukaisen(*space, line, lines->boundaryLayer);
      ++added;
    }
    if (k.limits.LineCount() > 0 && !lines->limitLayer.empty()) cad::AddLayer(app, lines->limitLayer);
    // Each equal-time line adds two entities to the count: a closed polyline and its level text at
    // the line's label point.
    for (const TEqualTimeLevel& level : k.limits.levels) {
      for (const TEqualTimeLine& line : level.lines) {
        automation::GcadVertexList xy;
        xy.reserve(line.points.size() * 2);
        for (const TAcadPoint& q : line.points) {
          xy.push_back(static_cast<double>(q.x));
          xy.push_back(static_cast<double>(q.y));
        }
        auto polyline = space->AddLightWeightPolyline(xy);
        polyline->SetClosed(true);
        polyline->SetColor(level.color);
        if (!lines->limitLayer.empty()) polyline->SetLayer(lines->limitLayer);
        ++added;
        const automation::GcadPoint p{static_cast<double>(line.label.x), static_cast<double>(line.label.y),
                                      static_cast<double>(line.label.z)};
        auto label = space->AddText(level.text, p, textHeight);
        label->SetScaleFactor(kEqualTimeWidthFactor);
        label->SetColor(level.color);
        if (!lines->limitLayer.empty()) label->SetLayer(lines->limitLayer);
        ++added;
      }
    }
  }
  // One closed polyline per violating region; no region is drawn when the check ran without
  // tracing regions.
  for (const std::vector<TAcadPoint>& region : r.regions) {
    automation::GcadVertexList xy;
    xy.reserve(region.size() * 2);
    for (const TAcadPoint& q : region) {
      xy.push_back(static_cast<double>(q.x));
      xy.push_back(static_cast<double>(q.y));
    }
    auto polyline = space->AddLightWeightPolyline(xy);
    polyline->SetClosed(true);
    polyline->SetColor(kKiseiColor);
    if (!layer.empty()) polyline->SetLayer(layer);
    ++added;
  }
  const automation::GcadPoint at{static_cast<double>(textAt.x), static_cast<double>(textAt.y), static_cast<double>(textAt.z)};
  auto text = space->AddText(r.verdict, at, textHeight);
  text->SetScaleFactor(kKiseiWidthFactor);
  text->SetColor(kKiseiColor);
  if (!layer.empty()) text->SetLayer(layer);
  ++added;
  if (legend && legend->on) {
    TLegendExtents extents;
    // The legend's extents start only from the verdict's insertion point.
    extents.Add(at[0], at[1]);
    // The plane height is stored in mm and is passed divided by 1000, so 4000 becomes 4.
    DrawDiagramLegend(app, *space, *legend, extents, r.sun,
                      {r.sun.GB_kaisi, r.sun.GB_owari, StepSecondsText(r.stepMinutes * 60)}, r.sun.GB_takasa / 1000);
  }
  // Ending the undo bracket here closes all of the drawing as one undo step.
  undo.End();
  return added;
}

int DrawStudyBuilding(automation::IGcadApplication& app, automation::IGcadDocument& doc, const TLineList& building,
                      const std::string& layer) {
  // An empty building returns 0 before any layer or undo bracket is made.
  if (building.empty()) return 0;
  cad::UndoBracket undo(doc);
  if (!layer.empty()) cad::AddLayer(app, layer);
  auto space = doc.ModelSpace();
  int added = 0;
  // Each segment becomes one LINE entity that keeps both z values.
  for (const TLineEnt& e : building) {
    const automation::GcadPoint st{static_cast<double>(e.st.x), static_cast<double>(e.st.y), static_cast<double>(e.st.z)};
    const automation::GcadPoint ed{static_cast<double>(e.ed.x), static_cast<double>(e.ed.y), static_cast<double>(e.ed.z)};
    auto line = space->AddLine(st, ed);
    if (!layer.empty()) line->SetLayer(layer);
    ++added;
  }
  undo.End();
  return added;
}

}  // namespace shado::diagrams
