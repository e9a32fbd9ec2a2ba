// Time for the CAD link's sleeps and polling loops. Tests use ManualClock,
// whose sleeps return at once and only advance its time; the program with its
// own drawing host uses HostIdleClock, which asks the host instead of waiting.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

namespace shado::cad {

class IClock {
 public:
  virtual ~IClock() = default;
  virtual void Sleep(int milliseconds) = 0;
  virtual std::int64_t NowMs() const = 0;  // monotonic milliseconds
  // Lets the CAD settle after a command was sent to it: a CAD in another
  // process gets a pause of `milliseconds`; a clock that can ask the CAD
  // whether it is idle returns as soon as it is.
  virtual void Settle(int milliseconds) { Sleep(milliseconds); }
};

// The real clock: Sleep blocks the calling thread.
class SystemClock : public IClock {
 public:
  void Sleep(int milliseconds) override;
  std::int64_t NowMs() const override;
};

// The clock of a drawing host running in this process: Settle runs the
// host's pending events until it says it is idle, and returns at once when it
// is; it waits no longer than the pause it replaces. Sleep and NowMs are the
// system clock's.
class HostIdleClock : public SystemClock {
 public:
  // `idle`: whether the host runs no command and asks nothing; `pump`: lets
  // the host (and the program) handle their pending events once.
  HostIdleClock(std::function<bool()> idle, std::function<void()> pump)
      : idle_(std::move(idle)), pump_(std::move(pump)) {}
  void Settle(int milliseconds) override;
  int Pumps() const { return pumps_; }

 private:
  std::function<bool()> idle_;
  std::function<void()> pump_;
  int pumps_ = 0;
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
