// Small fixtures shared by the tests of the outline engine's rooms.
#pragma once

#include "engine/Outline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace shado::outline_test {

// Shorthand for a point in the engine's type; z defaults to 0, so plan-view fixtures give only x
// and y.
inline TAcadPoint P(long double x, long double y, long double z = 0) { return SetAcadPoint(x, y, z); }

// Builds a segment from its two end points; every other field of TLineEnt keeps its default value.
inline TLineEnt L(TAcadPoint a, TAcadPoint b) {
  TLineEnt e;
  e.st = a;
  e.ed = b;
  return e;
}

// The four top edges of a box at height `top`.
inline void AddBoxTop(TLineList& m, long double x0, long double y0, long double x1, long double y1,
               long double top) {
  // With x0 < x1 and y0 < y1 the four edges run (x0,y0) → (x1,y0) → (x1,y1) → (x0,y1) and back, a
  // counter-clockwise loop, all at height top.
  m.push_back(L(P(x0, y0, top), P(x1, y0, top)));
  m.push_back(L(P(x1, y0, top), P(x1, y1, top)));
  m.push_back(L(P(x1, y1, top), P(x0, y1, top)));
  m.push_back(L(P(x0, y1, top), P(x0, y0, top)));
}

// Each time TraceOutlines calls back, the current AryShadoLine is copied, so each entry is one
// traced polygon in callback order; the summary is written out only when result is non-null.
inline std::vector<TLineList> Outlines(TOutlineWorkspace& ws, TOutlineResult* result = nullptr) {
  std::vector<TLineList> polys;
  const TOutlineResult r = TraceOutlines(ws, [&](const TOutlineWorkspace& w) { polys.push_back(w.AryShadoLine); });
  if (result) *result = r;
  return polys;
}

// Shoelace sum over the segments' end points; positive for a counter-clockwise chain. Unit square
// (0,0)→(1,0)→(1,1)→(0,1): the terms are 0, 1, 1, 0, so 2 / 2 = 1.
inline long double SignedArea(const TLineList& poly) {
  long double a = 0;
  for (const auto& s : poly) a += s.st.x * s.ed.y - s.ed.x * s.st.y;
  return a / 2;
}

// Each segment's end must meet the next one's start within kPointTol, and the last wraps to the
// first; the ASSERT returns from this helper only, not from the calling test.
inline void ExpectClosedChain(const TLineList& poly) {
  ASSERT_GT(poly.size(), 2u);
  for (std::size_t i = 0; i < poly.size(); ++i)
    EXPECT_TRUE(SamePoint2D(poly[i].ed, poly[(i + 1) % poly.size()].st, kPointTol)) << i;
}

// A square (0,0)-(10,10) whose right side is split at (10,5), with a spur
// from (10,5) to (15,5).
inline TLineList SquareWithSpur() {
  return {L(P(0, 0), P(10, 0)),  L(P(10, 0), P(10, 5)), L(P(10, 5), P(10, 10)),
          L(P(10, 10), P(0, 10)), L(P(0, 10), P(0, 0)), L(P(10, 5), P(15, 5))};
}

// Progress stub that counts calls; with cancelAfterPumps = N, IsCancelled turns true from the Nth
// ProcessMessages on, and 0 never cancels by itself.
class RecordingProgress : public TProgress {
 public:
  void SetMaximum(int m) override { maximum = m; }
  void SetPosition(int p) override { position = p; }
  void Advance() override {
    ++position;
    ++advances;
    maxPosition = std::max(maxPosition, position);
  }
  void ProcessMessages() override {
    ++pumps;
    if (cancelAfterPumps && pumps >= cancelAfterPumps) cancelled = true;
  }
  bool IsCancelled() const override { return cancelled; }
  // maximum starts at -1, so a test can tell that SetMaximum never ran.
  int maximum = -1, position = 0, maxPosition = 0, advances = 0, pumps = 0, cancelAfterPumps = 0;
  bool cancelled = false;
};

}  // namespace shado::outline_test
