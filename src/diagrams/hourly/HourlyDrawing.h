// The hourly shadow diagram in the drawing: the times ComputeHourly traces go
// into the drawing's model space one by one as they come, each outline a
// closed lightweight polyline (dashed between whole hours) with its time
// label, all in one undo group. In animation mode each time's outlines are
// shown briefly and removed again.
//
// The diagram knows nothing of the window it is started from: it takes typed
// inputs, shows progress and messages through TCommandUi, and reaches the CAD
// through the platform and the window control passed in.
#pragma once

#include "cad/Platform.h"
#include "cad/WindowControl.h"
#include "diagrams/hourly/Hourly.h"
#include "commandui/CommandUi.h"
#include "diagrams/legend/Legend.h"

namespace shado::diagrams {

// The CAD and the working memory the diagram runs with.
struct THourlyContext {
  const cad::CadPlatform& platform;
  cad::CadWindowControl& cad;
  TCommandUi& ui;
  const TSunSettings& sun;      // the sun constants of the window's settings
  const TLineList& AryLineEnt;  // the building model
  TOutlineWorkspace& ws;
  const TLegendOptions* legend = nullptr;  // the legend beside the diagram (none: no legend)
};

// Draws the diagram (AnimeFlag: as an animation). Does nothing without a
// building or a running CAD. After an error the buttons are restored and the
// undo group ended before the error goes on. Returns what was computed.
THourlyResult DrawShadoLine(THourlyContext& ctx, const THourlyInputs& in, bool AnimeFlag);

}  // namespace shado::diagrams
