// Time for the CAD link's sleeps and polling loops. Tests use ManualClock,
// whose sleeps return at once and only advance its time.
#pragma once

#include <cstdint>
#include <functional>

namespace shado::cad {

class IClock {
 public:
  virtual ~IClock() = default;
  virtual void Sleep(int milliseconds) = 0;
  virtual std::int64_t NowMs() const = 0;  // monotonic milliseconds
};

// The real clock: Sleep blocks the calling thread.
class SystemClock : public IClock {
 public:
  void Sleep(int milliseconds) override;
  std::int64_t NowMs() const override;
};

// A clock that only moves when slept on. `onSleep`, when set, runs after every
// sleep with the time reached, so a test can change the world between polls.
class ManualClock : public IClock {
 public:
  void Sleep(int milliseconds) override {
    if (milliseconds > 0) now_ += milliseconds;
    ++sleeps_;
    if (onSleep) onSleep(now_);
  }
  std::int64_t NowMs() const override { return now_; }
  int Sleeps() const { return sleeps_; }

  std::function<void(std::int64_t nowMs)> onSleep;

 private:
  std::int64_t now_ = 0;
  int sleeps_ = 0;
};

}  // namespace shado::cad
