// The hourly shadow diagram: for each solar time of the window, the outline
// of the building's shadow on the measurement plane, drawn into the drawing's
// model space with its time label, all in one undo group. In animation mode
// each time's outlines are shown briefly and removed again.
//
// The diagram knows nothing of the window it is started from: what it reads
// and what it shows go through IHourlyForm, the CAD through the platform and
// the window control passed in.
#pragma once

#include <string>

#include "cad/Platform.h"
#include "cad/WindowControl.h"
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

// The control values the diagram reads when it starts.
struct THourlyInputs {
  TSunTexts Sun;                         // Edit3, Edit5, Edit23, Edit12, Edit2, Edit7, Edit4, RadioGroup1
  std::string Edit11 = "1.0";            // time step, decimal hours
  std::string Edit27 = "SHADO_JIKOKU";   // layer of the outlines and labels
  std::string Edit38 = "300.0";          // text height, drawing units
  bool CheckBox11 = true;                // label with the time only
};

// What the diagram needs of the window that starts it.
class IHourlyForm {
 public:
  virtual ~IHourlyForm() = default;
  virtual THourlyInputs HourlyInputs() = 0;
  // The sun settings the window keeps (the season handler sets Sekii).
  virtual TSunSettings& Sun() = 0;
  // A long command runs; the stop button clears it.
  virtual bool RunFlag() = 0;
  virtual void SetRunFlag(bool on) = 0;
  virtual void SetProgressFlag(bool on) = 0;
  // running: stop button on, acquisition / hourly / animation buttons off;
  // not running: the reverse.
  virtual void SetHourlyRunning(bool running) = 0;
  virtual void SetProgressMax(int max) = 0;
  virtual void SetProgress(int position) = 0;
  virtual int Progress() = 0;
  virtual void ProcessMessages() = 0;
  // A message box on the tool window, captioned with the application title.
  virtual void ShowMessage(const std::string& text) = 0;
  // In animation mode, once per outline while it is shown (after the
  // drawing was regenerated, before the pause). t is the solar time.
  virtual void AnimationFrame(double t) { (void)t; }
};

// The CAD and the working memory a diagram command runs with.
struct THourlyContext {
  const cad::CadPlatform& platform;
  cad::CadWindowControl& cad;
  IHourlyForm& form;
  const TLineList& AryLineEnt;  // the building model
  TOutlineWorkspace& ws;
};

// The label of time t: "08:00", or "08:00 -53.33%%d" with the azimuth
// (radians) when not time only.
std::string HourlyLabel(double t, double azimuth, bool timeOnly);

// 時刻: the diagram. Does nothing when no CAD runs.
void Button3Click(THourlyContext& ctx);
// ｱﾆﾒ: the same as an animation.
void Button17Click(THourlyContext& ctx);
// 中止: stops the running diagram at its next check.
void Button10Click(IHourlyForm& form);

// Draws the diagram (AnimeFlag: as an animation). After an error the buttons
// are restored and the undo group ended before the error goes on.
void DrawShadoLine(THourlyContext& ctx, bool AnimeFlag);

}  // namespace shado::diagrams
