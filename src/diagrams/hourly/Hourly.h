// The hourly shadow diagram: for each solar time of the window, the outline
// of the building's shadow on the measurement plane, drawn into the drawing's
// model space with its time label, all in one undo group. In animation mode
// each time's outlines are shown briefly and removed again.
//
// The diagram knows nothing of the window it is started from: it takes typed
// inputs, shows progress and messages through TCommandUi, and reaches the CAD
// through the platform and the window control passed in.
#pragma once

#include <string>

#include "cad/Platform.h"
#include "cad/WindowControl.h"
#include "diagrams/common/CommandUi.h"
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

// The CAD and the working memory the diagram runs with.
struct THourlyContext {
  const cad::CadPlatform& platform;
  cad::CadWindowControl& cad;
  TCommandUi& ui;
  const TSunSettings& sun;      // the sun constants of the window's settings
  const TLineList& AryLineEnt;  // the building model
  TOutlineWorkspace& ws;
};

// The label of time t: "08:00", or "08:00 -53.33%%d" with the azimuth
// (radians) when not time only.
std::string HourlyLabel(double t, double azimuth, bool timeOnly);

// Draws the diagram (AnimeFlag: as an animation). Does nothing without a
// building or a running CAD. After an error the buttons are restored and the
// undo group ended before the error goes on.
void DrawShadoLine(THourlyContext& ctx, const THourlyInputs& in, bool AnimeFlag);

}  // namespace shado::diagrams
