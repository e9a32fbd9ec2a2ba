// The result table of the specific points: its lines.
#include "diagrams/points/Points.h"

namespace shado::diagrams {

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
    default: break;
  }
  return heading;
}

std::vector<TPointsTableLine> NiniTable(const TPointRows& rows, const TPointsTableInputs& in) {
  const double H = in.textHeight;
  std::vector<TPointsTableLine> lines;
  lines.reserve(rows.size() + 1);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int r = static_cast<int>(i) + 1;
    TPointRow row = rows[i];
    if (row[kColName].empty()) row[kColName] = std::to_string(r);
    lines.push_back({NiniTableLine(row), -2 * H * r});
  }
  lines.push_back({NiniHeading(in.planeHeightText, in.stepIndex), 0});
  return lines;
}

}  // namespace shado::diagrams
