// Work beside the caller on a helper thread, for the outline routines.
#pragma once

#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

namespace shado::outline_detail {

// Runs `work` on a helper thread while the caller goes on; Join() waits for
// it and passes on what it threw. When `aside` is false (small work, where a
// thread costs more than it saves), on a single core, or when no thread can
// be started, the work is done at once.
class TSideTask {
 public:
  TSideTask(bool aside, std::function<void()> work) : work_(std::move(work)) {
    if (aside && std::thread::hardware_concurrency() > 1) {
      try {
        thread_ = std::thread([this] { Run(); });
        return;
      } catch (const std::system_error&) {
      }
    }
    Run();
  }
  TSideTask(const TSideTask&) = delete;
  TSideTask& operator=(const TSideTask&) = delete;
  ~TSideTask() {
    if (thread_.joinable()) thread_.join();
  }
  void Join() {
    if (thread_.joinable()) thread_.join();
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  }

 private:
  void Run() {
    try {
      work_();
    } catch (...) {
      error_ = std::current_exception();
    }
  }
  std::function<void()> work_;
  std::exception_ptr error_;
  std::thread thread_;
};

}  // namespace shado::outline_detail
