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
#include <vector>

#include "base/Angles.h"
#include "cad/DrawingOutput.h"
#include "automation/RunningObjects.h"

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
  struct TPolygon {
    cad::GcadVertexList vertices;
    TAcadPoint north;
  };
  std::vector<TPolygon> polygons;
  TOutlineResult result;
};

// The outlines of the times of one diagram, traced by this thread and by
// helper threads side by side; the times are independent of each other. The
// drawing stays on this thread and in the order of the times: Get(k) hands
// over time k, tracing further times itself while a helper is still at k, and
// keeps the front end's events going while it has to wait.
class TTimePipeline {
 public:
  TTimePipeline(const TLineList& building, const std::vector<long double>& angles,
                const std::vector<double>& ratios, double h, long double northAngle, TOutlineWorkspace& ws,
                TCommandUi& ui)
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
        Trace(mine, ws_, &ui_);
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
      TTimeOutlines::TPolygon polygon;
      polygon.vertices.reserve(w.AryShadoLine.size() * 2);
      for (const TLineEnt& side : w.AryShadoLine) {
        polygon.vertices.push_back(static_cast<double>(side.st.x));
        polygon.vertices.push_back(static_cast<double>(side.st.y));
      }
      polygon.north = NorthmostVertex(w, north_);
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
  TCommandUi& ui_;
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

void DrawShadoLine(THourlyContext& ctx, const THourlyInputs& in, bool AnimeFlag) {
  TCommandUi& ui = ctx.ui;
  // However the command ends, the starting buttons come back and the
  // progress bar is cleared.
  struct Restore {
    TCommandUi& ui;
    ~Restore() {
      ui.SetRunning(false);
      ui.SetPosition(0);
    }
  } restore{ui};

  if (ctx.AryLineEnt.empty() || !ctx.cad.IsCadRunning()) return;

  auto app = cad::ConnectCad(ctx.platform.objects);
  auto doc = app->ActiveDocument();
  auto space = doc->ModelSpace();
  cad::UndoBracket undo(*doc);  // ended (and regenerated) even when an error ends the command
  ctx.platform.windows.SetForegroundWindow(app->MainWindow());
  cad::LoadLinetype(*app, cad::kDashedLinetype, cad::kLinetypeFile);
  cad::AddLayer(*app, in.Layer);

  ui.SetRunning(true);

  const TSunSettings& sun = ctx.sun;
  const double first = sun.GB_kaisi;
  const double last = sun.GB_owari;
  const double step = in.Step;
  const double h = sun.GB_takasa;

  if (!(step > 0)) {
    ui.ShowMessage(kBadStepMessage);
  } else if (first > last) {
    ui.ShowMessage(kBadWindowMessage);
  } else {
    const int steps = StepCount(first, last, step);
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
    TTimePipeline pipeline(ctx.AryLineEnt, angles, ratios, h, sun.GB_kita * kDegToRad, ctx.ws, ui);

    for (std::size_t k = 0; k < times.size(); ++k) {
      const double t = times[k];
      ui.Advance();
      if (ui.IsCancelled()) {
        ctx.ws.AryShadoLine.clear();
        break;
      }
      ui.ProcessMessages();
      const TTimeOutlines& traced = pipeline.Get(k);
      // A stop asked for while this time was traced leaves it undrawn.
      if (traced.result.cancelled || ui.IsCancelled()) continue;

      for (const TTimeOutlines::TPolygon& polygon : traced.polygons) {
        auto outline = space->AddLightWeightPolyline(polygon.vertices);
        outline->SetClosed(true);
        outline->SetLayer(in.Layer);
        if (t - std::trunc(t) > 0) outline->SetLinetype(cad::kDashedLinetype);

        const cad::GcadPoint at{static_cast<double>(polygon.north.x), static_cast<double>(polygon.north.y), h};
        auto label = space->AddText(HourlyLabel(t, azimuths[k], in.TimeOnly), at, in.TextHeight);
        label->SetScaleFactor(kLabelWidthFactor);
        label->SetLayer(in.Layer);

        if (AnimeFlag) {
          doc->Regen();
          ui.ProcessMessages();
          ui.AnimationFrame(t);
          ctx.platform.clock.Sleep(kAnimationPauseMs);
          outline->Delete();
          label->Delete();
        }
      }
      const TOutlineResult& r = traced.result;
      if (r.traceFailed && r.rinkakuLeft > 3) ui.ShowMessage(TimeToHMS(t) + kTraceFailedMessage);
    }
    ui.SetPosition(steps);
  }
  undo.End();
}

}  // namespace shado::diagrams
