// The result table of the specific points, drawn as a block the user places.
#include "diagrams/points/PointsDrawing.h"

#include "automation/RunningObjects.h"
#include "cad/DrawingOutput.h"
#include "diagrams/legend/LegendDrawing.h"

#include <algorithm>

namespace shado::diagrams {

std::string DrawNiniText(const cad::CadPlatform& platform, cad::CadWindowControl& cad, TPointRows& rows,
                         const TPointsTableInputs& in, const TLegendRequest* legend) {
  if (!cad.IsCadRunning()) return {};
  cad.SendCadCommand(cad::kCancel);
  platform.clock.Settle(100);
  auto app = automation::ConnectCad(platform.objects);
  platform.windows.SetForegroundWindow(app->MainWindow());
  auto doc = app->ActiveDocument();
  cad::AddLayer(*app, in.layer);
  cad::UndoBracket undo(*doc);  // ended even when an error ends the command
  auto block = cad::AddNumberedBlock(*doc, cad::kShadowBlockPrefix);
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i][kColName].empty()) rows[i][kColName] = std::to_string(i + 1);
  double lowest = 0;
  for (const TPointsTableLine& line : NiniTable(rows, in)) {
    auto t = block->AddText(line.text, {0, line.y, 0}, in.textHeight);
    t->SetScaleFactor(kTableWidthFactor);
    t->SetLayer(in.layer);
    lowest = std::min(lowest, line.y);
  }
  if (legend && legend->options.on) {
    TLegendOptions opts = legend->options;
    opts.at.reset();  // the block is placed as a whole: its legend sits below the table
    DrawLegend(*app, *block, opts, {0, lowest - 2 * opts.textHeight},
               LegendLines(legend->sun, legend->window, legend->planeHeightM));
  }

  const std::string name = block->Name();
  doc->Utility()->Prompt("特定点の表の挿入位置を指定: ");
  cad::InsertNewBlock(platform, *app, *doc, *block, "0.0", false);
  undo.End();
  return name;
}

}  // namespace shado::diagrams
