// The hourly shadow diagram: for each solar time of the window, the outline
// of the building's shadow on the measurement plane with its time label.
//
// The computation (ComputeHourly) takes plain values and gives plain records:
// per time its outlines, their label points and the label text. It needs no
// CAD; progress and stop go through TProgress, messages through
// TDiagramReport. The times are traced on helper threads side by side, and
// handed over in time order on the calling thread, each as soon as it is
// ready, so a drawing can follow the tracing time by time (HourlyDrawing.h
// puts them into the CAD, also as an animation).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "diagrams/report/DiagramReport.h"
#include "engine/Outline.h"
#include "engine/Sun.h"
#include "geometry/Geometry.h"

namespace shado::diagrams {

inline constexpr const char* kTraceFailedMessage = " 日影作成に失敗しました．";
inline constexpr const char* kBadStepMessage =
    "時刻の間隔が正しくありません．0 より大きい値を入力して下さい．";
inline constexpr const char* kBadWindowMessage =
    "開始時刻が終了時刻より後になっています．時刻の範囲を確認して下さい．";
inline constexpr double kLabelWidthFactor = 0.8;
inline constexpr int kAnimationPauseMs = 500;

// What the diagram draws with, read and checked by the window before it starts.
struct THourlyInputs {
  double Step = 1.0;                    // time step, decimal hours
  std::string Layer = "SHADO_JIKOKU";   // layer of the outlines and labels
  double TextHeight = 300.0;            // label height, drawing units
  bool TimeOnly = true;                 // label with the time only (else with the azimuth too)
};

// The label of time t: "08:00", or "08:00 -53.33%%d" with the azimuth
// (radians) when not time only.
std::string HourlyLabel(double t, double azimuth, bool timeOnly);

// One closed shadow outline of a time.
struct THourlyOutline {
  std::vector<TAcadPoint> points;  // the polygon's vertices in plan (closed: the last joins the first)
  TAcadPoint label;                // label insertion: the vertex farthest toward true north, z = h
};

// The outlines of one time.
struct THourlyTime {
  double t = 0;          // solar time, decimal hours
  double azimuth = 0;    // the sun's, radians
  std::string label;     // the text of every outline's label
  bool dashed = false;   // not a whole hour: the outlines are dashed
  std::vector<THourlyOutline> outlines;
  // The trace lost its way with segments left over: the outlines may be
  // incomplete, and the message TimeToHMS(t) + kTraceFailedMessage was sent.
  bool traceFailed = false;
};

struct THourlyResult {
  bool badStep = false;    // the step is not above 0: nothing computed (kBadStepMessage sent)
  bool badWindow = false;  // the window starts after it ends: nothing computed (kBadWindowMessage sent)
  bool cancelled = false;  // stopped by the user; the times handed over before stay
  int steps = 0;           // the time steps the progress bar counted
  double h = 0;            // measurement-plane height (the labels' z)
  std::vector<THourlyTime> times;  // the times traced, in order (a time stopped half way is left out)
};

// Receives each traced time, in order, on the thread that runs ComputeHourly.
using THourlyTimeSink = std::function<void(const THourlyTime&)>;

// The diagram of the building for the window and plane of `sun` (its
// constants set) at in.Step: each time's outlines, handed to `sink` (when
// given) as they are ready and gathered in the result. The progress bar
// counts the times; a stop is seen before each time and while a time is
// traced (that time is then left out). Messages go to report.message.
THourlyResult ComputeHourly(const THourlyInputs& in, const TLineList& AryLineEnt, const TSunSettings& sun,
                            TOutlineWorkspace& ws, TProgress* progress = nullptr, const THourlyTimeSink& sink = {},
                            const TDiagramReport& report = {});

}  // namespace shado::diagrams
