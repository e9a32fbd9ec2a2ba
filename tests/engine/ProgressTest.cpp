// The stop-only view of a progress object.
#include "engine/Progress.h"

#include "OutlineFixtures.h"

#include <gtest/gtest.h>

using namespace shado;
using namespace shado::outline_test;

TEST(StopOnly, PassesStopRequestsOnButNotTheBar) {
  RecordingProgress pr;
  TStopOnly stopOnly(&pr);
  EXPECT_FALSE(stopOnly.IsCancelled());
  stopOnly.SetMaximum(10);
  stopOnly.Advance();
  stopOnly.ProcessMessages();  // within the first 50 ms: not passed on
  // SetMaximum and Advance stay inside the wrapper, so the recorder keeps its -1 maximum and zero
  // counts.
  EXPECT_EQ(pr.maximum, -1);
  EXPECT_EQ(pr.advances, 0);
  EXPECT_EQ(pr.pumps, 0);
  pr.cancelled = true;
  // A cancel set on the wrapped object is seen through the wrapper.
  EXPECT_TRUE(stopOnly.IsCancelled());
  TOutlineWorkspace ws;
  ws.AryRinkaku = SquareWithSpur();
  ws.PrevPoint = ws.StartPoint = P(0, 0);
  // The trace stops with false and never sets the bar's maximum.
  EXPECT_FALSE(TraceOutline(ws, &stopOnly));
  EXPECT_EQ(pr.maximum, -1);
  // With no wrapped object, the wrapper reports not cancelled.
  EXPECT_FALSE(TStopOnly(nullptr).IsCancelled());
}
