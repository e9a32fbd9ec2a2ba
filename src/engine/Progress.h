// How a long computation reports to its front end: progress, event handling and a stop request.
#pragma once

#include <chrono>

namespace shado {

// Progress and cancel link of a long computation to its front end. The outline
// routines given one drive its bar, let the front end handle its events and
// stop when it asks; given none they do neither. The base class is the null
// implementation: nothing shown, never cancelled.
class TProgress {
 public:
  virtual ~TProgress() = default;
  virtual void SetMaximum(int maximum) { (void)maximum; }
  virtual void SetPosition(int position) { (void)position; }
  virtual void Advance() {}
  // Lets the front end handle pending events (repaints, a click on stop).
  virtual void ProcessMessages() {}
  // True once the user asked the running command to stop.
  virtual bool IsCancelled() const { return false; }
};

// Another progress object's stop request and event handling without its bar:
// for callers that move the bar themselves but want a long outline routine to
// stop when asked. Events are handled at most every 50 ms, the first time 50 ms
// after it was made (as the routines' own clock does).
class TStopOnly : public TProgress {
 public:
  explicit TStopOnly(TProgress* outer);
  void ProcessMessages() override;
  bool IsCancelled() const override { return outer_ && outer_->IsCancelled(); }

 private:
  TProgress* outer_;
  std::chrono::steady_clock::time_point next_;
};

}  // namespace shado
