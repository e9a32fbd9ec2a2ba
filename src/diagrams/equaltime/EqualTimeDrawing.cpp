/*
 * Puts a computed equal-time result into the running CAD's active model space inside one undo
 * bracket. Each traced line becomes a closed polyline with its label, in its level's colour. The
 * mesh text follows, then optionally a legend sized to what was drawn. DrawToujikan5A chains the
 * computation to this drawing.
 */
#include "diagrams/equaltime/EqualTimeDrawing.h"

#include "cad/DrawingOutput.h"
#include "automation/RunningObjects.h"
#include "diagrams/legend/LegendDrawing.h"

namespace shado::diagrams {

void DrawEqualTime(const cad::CadPlatform& platform, const TEqualTimeResult& result, const TEqualTimeInputs& in,
                   const TSunSettings* sun, const TLegendOptions* legend) {
  auto app = automation::ConnectCad(platform.objects);
  auto doc = app->ActiveDocument();
  cad::UndoBracket undo(*doc);
  auto space = doc->ModelSpace();
  platform.windows.SetForegroundWindow(app->MainWindow());
  cad::AddLayer(*app, in.layer);

  for (const TEqualTimeLevel& level : result.levels) {
    for (const TEqualTimeLine& line : level.lines) {
      automation::GcadVertexList vertices;
      // The polyline takes a flat x, y list, two values per vertex; the points' z (0) is dropped.
      vertices.reserve(line.points.size() * 2);
      for (const TAcadPoint& p : line.points) {
        vertices.push_back(static_cast<double>(p.x));
        vertices.push_back(static_cast<double>(p.y));
      }
      auto outline = space->AddLightWeightPolyline(vertices);
      outline->SetClosed(true);
      outline->SetColor(level.color);
      outline->SetLayer(in.layer);

      // The label keeps its z, the measurement-plane height h, so labels sit on that plane while
      // the outlines stay at z 0.
      const automation::GcadPoint at{static_cast<double>(line.label.x), static_cast<double>(line.label.y),
                              static_cast<double>(line.label.z)};
      auto label = space->AddText(level.text, at, in.textHeight);
      label->SetScaleFactor(kEqualTimeWidthFactor);
      label->SetColor(level.color);
      label->SetLayer(in.layer);
    }
  }
  if (result.meshText) {
    auto text = space->AddText(*result.meshText, {result.range.txmin, result.range.tymin, 0}, in.textHeight);
    text->SetScaleFactor(kEqualTimeWidthFactor);
    text->SetLayer(in.layer);
  }
  // A stopped run or one without lines gets no legend.
  if (sun && legend && legend->on && !result.cancelled && result.LineCount() > 0) {
    TLegendExtents extents;
    for (const TEqualTimeLevel& level : result.levels)
      for (const TEqualTimeLine& line : level.lines)
        for (const TAcadPoint& p : line.points) extents.Add(static_cast<double>(p.x), static_cast<double>(p.y));
    // The mesh text's insertion point joins the extents so the legend is placed clear of it as
    // well as of the lines.
    if (result.meshText) extents.Add(result.range.txmin, result.range.tymin);
    DrawDiagramLegend(*app, *space, *legend, extents, *sun,
                      {sun->GB_kaisi, sun->GB_owari, StepSecondsText(in.stepSeconds)}, sun->GB_takasa / 1000);
  }
  // Closes the undo group only after the legend, so one undo removes lines, labels, mesh text and
  // legend together.
  undo.End();
}

TEqualTimeResult DrawToujikan5A(const cad::CadPlatform& platform, const TEqualTimeInputs& in,
                                const TLineList& AryLineEnt, const TSunSettings& sun, TMeshWorkspace& ws,
                                TProgress* progress, const TDiagramReport& report, const TLegendOptions* legend) {
  TEqualTimeResult result = ComputeEqualTime(in, AryLineEnt, sun, ws, progress, report);
  // A cancelled result is still drawn, so the lines traced before the stop appear.
  if (!result.noBuilding && !result.emptyRange) DrawEqualTime(platform, result, in, &sun, legend);
  return result;
}

}  // namespace shado::diagrams
