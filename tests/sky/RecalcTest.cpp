// The recalculation of the measurement-point grid.
#include <gtest/gtest.h>

#include "SkyModels.h"
#include "sky/Recalc.h"

using namespace shado;
using namespace shado::sky;
using sky_test::Box;

namespace {

// Collects every message and row result in the order the recalculation reports them, so a test can
// check what the grid and the main window would show.
struct Port : ISkyRecalcPort {
  std::vector<std::pair<std::string, TSkyMessageOwner>> messages;
  std::vector<TSkyRowResult> rows;
  void ShowMessage(const std::string& text, TSkyMessageOwner owner) override { messages.emplace_back(text, owner); }
  void RowComputed(const TSkyRowResult& r) override { rows.push_back(r); }
};

// Stops the run once `after` rows have been asked for.
struct StopAfter : TProgress {
  // The default of 1 << 30 is never reached in these runs, so IsCancelled stays false unless a
  // test lowers `after`.
  int pumps = 0, after = 1 << 30;
  int polls = 0, maxima = 0;
  void SetMaximum(int) override { ++maxima; }
  void ProcessMessages() override { ++pumps; }
  // Each poll is counted, even though the method is const, and answers true from the poll numbered
  // `after` onward: with after = 2, polls 0 and 1 give false and poll 2 gives true.
  bool IsCancelled() const override { return const_cast<StopAfter*>(this)->polls++ >= after; }
};

// A single block 12 m by 8 m and 15 m tall, in millimetres, used by every run with a building.
const TLineList kBox = sky_test::Model({Box{0, 0, 12000, 8000, 15000}});

// Every run starts from a measurement height of "4".
TSkyRecalcInputs Inputs(std::vector<TSkyGridRow> rows) {
  TSkyRecalcInputs in;
  in.MENTAKA = "4";
  in.rows = std::move(rows);
  return in;
}

TEST(RecalculateSkyRows, RowsInOrderHeightsCarriedAndStopAtAMissingPoint) {
  TSkyWorkspace sw;
  Port port;
  // The run goes row by row. A is traced at 1.5. B's "1:30" is read as 0. C has no height, so it
  // takes B's 0 and gets B's values. D at 20 stands above the 15 m block. E has no x, so the run
  // stops there.
  const TSkyRecalcInputs in = Inputs({
      {"6000", "-4000", "A", "1.5"},
      {"6000", "-9000", "B", "1:30"},  // read as 0
      {"6000", "-9000", "C", ""},      // the height used last
      {"6000", "-4000", "D", "20"},    // above the building: nothing to trace
      {"", "-4000", "E", "0"},
      {"6000", "-4000", "F", "0"},
  });
  StopAfter progress;
  const TSkyRecalcResult r = RecalculateSkyRows(kBox, in, sw, nullptr, port, &progress);
  EXPECT_GT(progress.maxima, 0);  // the outline routines drive the bar
  EXPECT_GT(progress.pumps, 0);
  EXPECT_EQ(r.typ, kTypeB);
  // F is never reported because E stops the run; rowsDone counts A to D.
  ASSERT_EQ(port.rows.size(), 5u);
  EXPECT_EQ(r.rowsDone, 4);
  EXPECT_EQ(port.rows[0].status, TSkyRowStatus::Done);
  EXPECT_EQ(port.rows[0].height, "1.5");
  EXPECT_EQ(port.rows[1].height, "0");
  EXPECT_EQ(port.rows[2].height, "");
  EXPECT_EQ(port.rows[2].planned, port.rows[1].planned);
  EXPECT_EQ(port.rows[2].conforming, port.rows[1].conforming);
  EXPECT_NE(port.rows[0].planned, port.rows[1].planned);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(port.rows[i].row, i + 1);
    // "%.3f" texts; no drawing host measured the AREA, so its cell stays empty.
    EXPECT_EQ(port.rows[i].planned, Format3(port.rows[i].values.naisetu));
    EXPECT_EQ(port.rows[i].conforming, Format3(port.rows[i].values.gaisetu));
    // Four characters from the point to the end means exactly three decimals.
    EXPECT_EQ(port.rows[i].planned.size() - port.rows[i].planned.find('.'), 4u);
    EXPECT_EQ(port.rows[i].area, "");
  }
  EXPECT_EQ(port.rows[3].status, TSkyRowStatus::NoOutline);
  EXPECT_EQ(port.rows[3].planned + port.rows[3].conforming + port.rows[3].area, "");
  EXPECT_EQ(port.rows[4].status, TSkyRowStatus::NoPoint);
  ASSERT_EQ(port.messages.size(), 1u);
  EXPECT_EQ(port.messages[0].first, kNoPointMessage);
  EXPECT_EQ(port.messages[0].second, TSkyMessageOwner::Grid);
  // The height carried out of the run is D's "20", the last one taken.
  EXPECT_EQ(r.MENTAKA, "20");
}

TEST(RecalculateSkyRows, NoBuildingNotANumberAndCancel) {
  TSkyWorkspace sw;
  {
    Port port;
    // With an empty model there is no building, so no row is reported and the single message goes
    // to the main window.
    const TSkyRecalcResult r = RecalculateSkyRows({}, Inputs({{"0", "0", "", ""}}), sw, nullptr, port);
    EXPECT_FALSE(r.building);
    EXPECT_TRUE(port.rows.empty());
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0].first, kNoBuildingMessage);
    EXPECT_EQ(port.messages[0].second, TSkyMessageOwner::MainWindow);
  }
  {
    Port port;
    // The second row's y, "1,5", is not a number, so the run throws.
    EXPECT_THROW(RecalculateSkyRows(kBox, Inputs({{"6000", "-4000", "", "30"}, {"6000", "1,5", "", ""}}), sw,
                                    nullptr, port),
                 TSkyInputError);
    EXPECT_EQ(port.rows.size(), 2u);  // the first done, the second cleared
  }
  {
    Port port;
    StopAfter progress;
    // The first poll lets the first row finish; the second poll cancels before the next row.
    progress.after = 1;
    const TSkyRecalcResult r = RecalculateSkyRows(
        kBox, Inputs({{"6000", "-4000", "", "30"}, {"6000", "-4000", "", ""}}), sw, nullptr, port, &progress);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(port.rows.size(), 1u);
  }
}

}  // namespace
