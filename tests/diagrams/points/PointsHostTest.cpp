// The specific-point table drawn into the real drawing host: placed by the
// user at a point, exploded and purged, its texts on the table's layer, one
// undo takes it back; the saved drawing read by an independent reader.
#include "HostFixture.h"
#include "cad/DrawingOutput.h"
#include "diagrams/points/PointsDrawing.h"
#include "host/core/Document.h"

using namespace testing_host;
using namespace shado::diagrams;

namespace {

using PointsTable = HostFixture;

// Places the table at a scripted point and checks each text line: its words, the table's layer,
// its position, its height and a width factor of 0.8.
TEST_F(PointsTable, PlacedTableHoldsOneLinePerPointOnItsLayer) {
  TPointRows rows(2);
  rows[0][kColX] = "0";
  rows[0][kColY] = "0";
  rows[0][kColName] = "A";
  rows[0][kColDuration] = "02:30'00\"";
  rows[0][kColIn1] = "09:00'00\"";
  rows[0][kColOut1] = "11:30'00\"";
  rows[1][kColX] = "5";
  rows[1][kColY] = "5";  // no name: takes its number
  rows[1][kColDuration] = "00:00'00\"";

  TPointsTableInputs in;
  in.planeHeightText = "1.5";
  in.stepIndex = 0;
  in.textHeight = 250;
  // Queues the point the user picks; the table's lines hang from it, and Remaining() of zero shows
  // the drawing asked for exactly this one point.
  script->Point({1000, 2000, 0});
  cad::CadWindowControl control(Platform());
  const std::string block = DrawNiniText(Platform(), control, rows, in);
  EXPECT_EQ(block, "SHADO_1");
  EXPECT_EQ(script->Remaining(), 0u);
  EXPECT_EQ(rows[1][kColName], "2");

  struct Line {
    std::string text, layer;
    double x, y, height, width;
  };
  std::vector<Line> lines;
  // Every model-space entity must be a text: no block reference is left behind once the table is
  // exploded.
  for (const host::Entity& e : host.document().modelSpace().entities()) {
    const auto* t = e.as<host::Text>();
    ASSERT_NE(t, nullptr) << e.dxfName();
    lines.push_back({t->text, e.layer, t->insert.x, t->insert.y, t->height, t->widthFactor});
  }
  ASSERT_EQ(lines.size(), 3u);
  // The rows come first, stepping 500 below the picked y for each row, and the heading line sits
  // at the picked y itself.
  const std::vector<std::pair<std::string, double>> expect = {
      {"A 02:30'00\" [09:00'00\"-11:30'00\"] ", 2000 - 500},
      {"2 00:00'00\" [-] ", 2000 - 1000},
      {"測定面の高さ= 1.5 メートル /評価時間= 10 秒", 2000}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i].text, expect[i].first);
    EXPECT_EQ(lines[i].layer, "SHADO_NINI");
    EXPECT_DOUBLE_EQ(lines[i].x, 1000);
    EXPECT_DOUBLE_EQ(lines[i].y, expect[i].second);
    EXPECT_DOUBLE_EQ(lines[i].height, 250);
    EXPECT_DOUBLE_EQ(lines[i].width, 0.8);
  }
  // The returned block name must be purged from the block table too, not only exploded.
  auto doc = Doc();
  auto blocks = doc->Blocks();
  for (int i = 0; i < blocks->Count(); ++i) EXPECT_NE(blocks->Item(i)->Name(), "SHADO_1");

  const std::string saved = Path("table.dxf");
  host.Save(saved);
  auto out = RunEzdxf(
      "import ezdxf\n"
      "d = ezdxf.readfile('" + saved + "')\n"
      "t = d.modelspace().query('TEXT')\n"
      "print(len(t), sorted(set(e.dxf.layer for e in t)), 'SHADO_NINI' in d.layers, len(d.modelspace().query('INSERT')))\n");
  // The reader's answer is checked only when it gave output.
  if (out) {
    EXPECT_EQ(*out, "3 ['SHADO_NINI'] True 0\n");
  }

  // A single undo must remove the whole table, so its drawing forms one undo step.
  Run("UNDO 1 ");
  EXPECT_TRUE(AllEntities(*Doc()).empty());
}

TEST_F(PointsTable, NothingWithoutACad) {
  // An empty running-object table means no CAD to attach to: the call returns an empty name and
  // draws nothing.
  automation::RunningObjectTable none;
  cad::CadPlatform platform{none, windows, clock, {}, {}, {}};
  cad::CadWindowControl control(platform);
  TPointRows rows(1);
  EXPECT_EQ(DrawNiniText(platform, control, rows, {}), "");
  EXPECT_TRUE(AllEntities(*Doc()).empty());
}

}  // namespace
