#include "diagrams/hourly/Hourly.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/Angles.h"
#include "base/TimeText.h"

namespace shado::diagrams {

namespace {

constexpr long double kDegToRad = base::kDegToRadL;
using base::kRadToDeg;

// The number of time steps the progress bar counts, kept within its range.
int StepCount(double first, double last, double step) {
  const double n = std::trunc((last - first) / step) + 1;
  if (!(n > 0)) return 0;
  if (n >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(n);
}

// One time's outlines, traced ahead of their drawing.
struct TTimeOutlines {
  std::vector<THourlyOutline> polygons;  // label z still 0
  TOutlineResult result;
};

// The outlines of the times of one diagram, traced by this thread and by
// helper threads side by side; the times are independent of each other. The
// times are handed over on this thread and in their order: Get(k) hands over
// time k, tracing further times itself while a helper is still at k, and
// keeps the front end's events going while it has to wait.
class TTimePipeline {
 public:
  TTimePipeline(const TLineList& building, const std::vector<long double>& angles,
                const std::vector<double>& ratios, double h, long double northAngle, TOutlineWorkspace& ws,
                TProgress& ui)
      : building_(building), angles_(angles), ratios_(ratios), h_(h), north_(northAngle), ws_(ws), ui_(ui),
        results_(angles.size()), ready_(angles.size(), 0), stopFlag_(stop_) {
    const unsigned cores = std::thread::hardware_concurrency();
    const std::size_t helpers = std::min<std::size_t>(cores > 1 ? cores - 1 : 0, 3);
    for (std::size_t k = 0; k < helpers && k + 1 < angles.size(); ++k) {
      try {
        threads_.emplace_back([this] { Help(); });
      } catch (const std::system_error&) {
        break;  // the rest is traced here
      }
    }
  }

  ~TTimePipeline() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
  }

  TTimeOutlines& Get(std::size_t k) {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (error_) std::rethrow_exception(error_);
        if (ready_[k]) return results_[k];
      }
      const std::size_t mine = next_.fetch_add(1);
      if (mine < results_.size()) {
        // Traced here with the window's progress: its events go on.
        TStopOnly windowStop(&ui_);
        Trace(mine, ws_, &windowStop);
        continue;
      }
      std::unique_lock<std::mutex> lock(mutex_);
      while (!ready_[k] && !error_) {
        if (done_.wait_for(lock, std::chrono::milliseconds(50)) == std::cv_status::timeout) {
          lock.unlock();
          ui_.ProcessMessages();
          if (ui_.IsCancelled()) stop_ = true;
          lock.lock();
        }
      }
    }
  }

 private:
  // Cancelled when the window's command was.
  struct TStopFlag : TProgress {
    explicit TStopFlag(const std::atomic<bool>& stop) : stop(stop) {}
    bool IsCancelled() const override { return stop.load(std::memory_order_relaxed); }
    const std::atomic<bool>& stop;
  };

  void Help() {
    TOutlineWorkspace ws;
    try {
      for (;;) {
        if (stop_) return;
        const std::size_t k = next_.fetch_add(1);
        if (k >= results_.size()) return;
        Trace(k, ws, &stopFlag_);
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!error_) error_ = std::current_exception();
      done_.notify_all();
    }
  }

  void Trace(std::size_t k, TOutlineWorkspace& ws, TProgress* progress) {
    TTimeOutlines out;
    out.result = ShadowOutlines(ws, building_, angles_[k], ratios_[k], h_, [&](const TOutlineWorkspace& w) {
      THourlyOutline polygon;
      polygon.points.reserve(w.AryShadoLine.size());
      for (const TLineEnt& side : w.AryShadoLine) polygon.points.push_back(SetAcadPoint(side.st.x, side.st.y, 0));
      polygon.label = NorthmostVertex(w, north_);
      out.polygons.push_back(std::move(polygon));
    }, progress);
    std::lock_guard<std::mutex> lock(mutex_);
    results_[k] = std::move(out);
    ready_[k] = 1;
    done_.notify_all();
  }

  const TLineList& building_;
  const std::vector<long double>& angles_;
  const std::vector<double>& ratios_;
  const double h_;
  const long double north_;
  TOutlineWorkspace& ws_;
  TProgress& ui_;
  std::vector<TTimeOutlines> results_;
  std::vector<char> ready_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stop_{false};
  TStopFlag stopFlag_;
  std::exception_ptr error_;
  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<std::thread> threads_;
};

}  // namespace

std::string HourlyLabel(double t, double azimuth, bool timeOnly) {
  std::string label = TimeToHM(t);
  if (timeOnly) return label;
  char deg[64];
  std::snprintf(deg, sizeof deg, "%.2f", azimuth * kRadToDeg);
  return label + " " + deg + "%%d";
}

THourlyResult ComputeHourly(const THourlyInputs& in, const TLineList& AryLineEnt, const TSunSettings& sun,
                            TOutlineWorkspace& ws, TProgress* progress, const THourlyTimeSink& sink,
                            const TDiagramReport& report) {
  TProgress none;
  TProgress& ui = progress ? *progress : none;
  THourlyResult result;
  const double first = sun.GB_kaisi;
  const double last = sun.GB_owari;
  const double step = in.Step;
  const double h = sun.GB_takasa;
  result.h = h;

  if (!(step > 0)) {
    result.badStep = true;
    report.Message(kBadStepMessage);
    return result;
  }
  if (first > last) {
    result.badWindow = true;
    report.Message(kBadWindowMessage);
    return result;
  }
  const int steps = StepCount(first, last, step);
  result.steps = steps;
  ui.SetMaximum(steps);
  ui.SetPosition(0);

  // The times, their sun and shadow directions, worked out first.
  std::vector<double> times, azimuths, ratios;
  std::vector<long double> angles;
  for (double t = first; t <= last; t += step) {
    double azimuth = 0, ratio = 1;
    GetTaiyouIti(sun, t, azimuth, ratio);
    times.push_back(t);
    azimuths.push_back(azimuth);
    ratios.push_back(ratio);
    angles.push_back(ShadowAngle(sun, azimuth));
  }
  TTimePipeline pipeline(AryLineEnt, angles, ratios, h, sun.GB_kita * kDegToRad, ws, ui);

  for (std::size_t k = 0; k < times.size(); ++k) {
    const double t = times[k];
    ui.Advance();
    if (ui.IsCancelled()) {
      ws.AryShadoLine.clear();
      result.cancelled = true;
      break;
    }
    ui.ProcessMessages();
    TTimeOutlines& traced = pipeline.Get(k);
    // A stop asked for while this time was traced leaves it out.
    if (traced.result.cancelled || ui.IsCancelled()) {
      result.cancelled = true;
      continue;
    }
    THourlyTime time;
    time.t = t;
    time.azimuth = azimuths[k];
    time.label = HourlyLabel(t, azimuths[k], in.TimeOnly);
    time.dashed = t - std::trunc(t) > 0;
    time.outlines = std::move(traced.polygons);
    for (THourlyOutline& outline : time.outlines) outline.label.z = h;
    const TOutlineResult& r = traced.result;
    time.traceFailed = r.traceFailed && r.rinkakuLeft > 3;
    if (sink) sink(time);
    if (time.traceFailed) report.Message(TimeToHMS(t) + kTraceFailedMessage);
    result.times.push_back(std::move(time));
  }
  ui.SetPosition(steps);
  return result;
}

}  // namespace shado::diagrams
