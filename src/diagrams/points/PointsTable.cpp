// The result table of the specific points, drawn as a block the user places.
#include "cad/DrawingOutput.h"
#include "automation/RunningObjects.h"
#include "diagrams/points/Points.h"

namespace shado::diagrams {

// The first pair is always written, even when empty as "[-]"; pairs 2 and 3 appear only when their
// entry time is set. Example: name A, duration 1.5 and pair 9:00 to 10:30 give "A 1.5 [9:00-10:30]
// ".
std::string NiniTableLine(const TPointRow& row) {
  std::string line = row[kColName] + " " + row[kColDuration] + " [" + row[kColIn1] + "-" + row[kColOut1] + "] ";
  if (!row[kColIn2].empty()) line += " [" + row[kColIn2] + "-" + row[kColOut2] + "] ";
  if (!row[kColIn3].empty()) line += " [" + row[kColIn3] + "-" + row[kColOut3] + "] ";
  return line;
}

std::string NiniHeading(const std::string& planeHeightText, std::int32_t stepIndex) {
  std::string heading = "測定面の高さ= " + planeHeightText + " メートル /評価時間= ";
  switch (stepIndex) {
    case 0: heading += "10 秒"; break;
    case 1: heading += "30 秒"; break;
    case 2: heading += "60 秒"; break;
    // Any other step choice leaves the heading ending after "評価時間= ".
    default: break;
  }
  return heading;
}

// Rows are placed at y = −2·H·r with r counted from 1, and the heading at 0. With H 300, row 1
// sits at −600 and row 2 at −1200. A missing name is written back into the caller's rows as the
// row number.
std::string DrawNiniText(const cad::CadPlatform& platform, cad::CadWindowControl& cad, TPointRows& rows,
                         const TPointsTableInputs& in) {
  if (!cad.IsCadRunning()) return {};
  cad.SendCadCommand(cad::kCancel);
  platform.clock.Settle(100);
  auto app = cad::ConnectCad(platform.objects);
  platform.windows.SetForegroundWindow(app->MainWindow());
  auto doc = app->ActiveDocument();
  cad::AddLayer(*app, in.layer);
  cad::UndoBracket undo(*doc);  // ended even when an error ends the command
  auto block = cad::AddNumberedBlock(*doc, cad::kShadowBlockPrefix);
  const double H = in.textHeight;

  auto add = [&](const std::string& text, double y) {
    auto t = block->AddText(text, {0, y, 0}, H);
    t->SetScaleFactor(kTableWidthFactor);
    t->SetLayer(in.layer);
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int r = static_cast<int>(i) + 1;
    if (rows[i][kColName].empty()) rows[i][kColName] = std::to_string(r);
    add(NiniTableLine(rows[i]), -2 * H * r);
  }
  add(NiniHeading(in.planeHeightText, in.stepIndex), 0);

  // Read before InsertNewBlock places the block.
  const std::string name = block->Name();
  cad::InsertNewBlock(platform, *app, *doc, *block, "0.0", false);
  undo.End();
  return name;
}

}  // namespace shado::diagrams
