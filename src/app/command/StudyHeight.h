// What 最大高さ of 規制判定 (Button40) and of 天空３ (Button73) do alike around their searches: the way
// the building grows as the tab's radio group says, and the search kept in the command's last run.
#pragma once

#include <string>
#include <utility>

#include "app/form/TForm1.h"
#include "diagrams/check/MaxHeight.h"

namespace shado::command {

// 0: 倍率 (scale), 1: 押出し (extrude).
inline diagrams::TStudyMode StudyModeOf(const form::TRadioGroup& group) {
  return group.ItemIndex == 1 ? diagrams::TStudyMode::Extrude : diagrams::TStudyMode::Scale;
}

// Keeps the search in `last` (maxHeightRun, mode; ran once it finished). A search that did not finish is
// kept whole and says why in a message box (nothing when it was stopped); false then.
template <class Last, class Result>
bool KeepSearch(form::TForm1& form, Last& last, diagrams::TStudyMode mode, Result& result) {
  last.maxHeightRun = true;
  last.mode = mode;
  if (!result.search.computed) {
    if (result.search.error != "cancelled") form.ShowMessage("最大高さを求められません: " + result.search.error);
    last.maxHeight = std::move(result);
    return false;
  }
  last.ran = true;
  return true;
}

}  // namespace shado::command
