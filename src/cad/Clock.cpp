#include "cad/Clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace shado::cad {

void SystemClock::Sleep(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::int64_t SystemClock::NowMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void HostIdleClock::Settle(int milliseconds) {
  if (!idle_ || idle_()) return;
  const std::int64_t end = NowMs() + std::max(milliseconds, 0);
  for (;;) {
    if (pump_) pump_();
    ++pumps_;
    if (idle_() || NowMs() >= end) return;
    // The host waits for something outside this thread (a file, the user): look again shortly.
    Sleep(1);
  }
}

}  // namespace shado::cad
