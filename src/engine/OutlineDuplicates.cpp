// De-duplication: repeated segments, and pairs of opposite segments.
#include "engine/Outline.h"

#include "engine/OutlineIndex.h"
#include "engine/OutlineSteps.h"
#include "engine/OutlineSupport.h"

#include <vector>

namespace shado::outline_detail {

// Marks with -1 each segment of AryRinkaku for which RepeatedLater, using the end-point index,
// finds a match after it. KeepMarked then drops the marked ones, so the copy at the highest index
// survives. The last segment is never tested.
void RemoveDuplicates(TOutlineWorkspace& ws, TProgress* progress, TClockPump& pump) {
  TLineList& list = ws.AryRinkaku;
  const std::size_t n = list.size();
  // Clears leftover marks, so any segment not reached below is kept.
  for (TLineEnt& e : list) e.id = 0;
  const TPointIndex ends(list);
  TProgressStepper stepper(progress, n);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    stepper.Step();
    // When the pump reports, marking stops early; segments not yet checked stay.
    if (pump.Poll()) break;
    if (RepeatedLater(list, ends, i)) list[i].id = -1;
  }
  KeepMarked(list, ws.AryPackLine);
}

}  // namespace shado::outline_detail

namespace shado {

using namespace outline_detail;

void RemoveDupLines(TOutlineWorkspace& ws, TProgress* progress) {
  TClockPump pump(progress);
  RemoveDuplicates(ws, progress, pump);
}

void RemoveOppositePairs(TOutlineWorkspace& ws) {
  TLineList& list = ws.AryShadoLine;
  const std::size_t n = list.size();
  if (n < 2) return;
  std::vector<bool> drop(n, false);
  bool any = false;
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t l = k + 1; l < n; ++l) {
      // Finds reversed pairs: for a→b at k and b→a at l, both are dropped.
      if (SamePoint2D(list[k].st, list[l].ed, kTol) && SamePoint2D(list[k].ed, list[l].st, kTol)) {
        drop[k] = drop[l] = true;
        any = true;
        break;
      }
    }
  }
  // With no pair found, the list and its ids stay untouched.
  if (!any) return;
  for (std::size_t i = 0; i < n; ++i) list[i].id = drop[i] ? -1 : 0;
  KeepMarked(list, ws.AryPackLine);
}

}  // namespace shado
