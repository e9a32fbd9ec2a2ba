/*
 * TStopOnly forwards event handling to the outer progress object at most once per 50 ms, moving
 * the due time next_ on each forward; with a null outer it does nothing and is never cancelled.
 */
#include "engine/Progress.h"

namespace shado {

namespace {
constexpr std::chrono::milliseconds kStopOnlyPumpEvery{50};
}  // namespace

TStopOnly::TStopOnly(TProgress* outer)
    : outer_(outer), next_(std::chrono::steady_clock::now() + kStopOnlyPumpEvery) {}

void TStopOnly::ProcessMessages() {
  if (!outer_) return;
  const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  if (now < next_) return;
  next_ = now + kStopOnlyPumpEvery;
  outer_->ProcessMessages();
}

}  // namespace shado
