// The wall drawing in a block: the elevation grid and the shadow outlines of
// every time (DrawKabeLine), then the equal-time lines (DrawKabeTouji). The
// command that picks the wall and places the block lives in the app.
#pragma once

#include "automation/Automation.h"
#include "diagrams/wall/Wall.h"
#include "commandui/CommandUi.h"
#include "diagrams/legend/Legend.h"

namespace shado::diagrams {

// What both halves run with.
struct TWallContext {
  automation::IGcadApplication& app;
  automation::IGcadBlock& block;
  TCommandUi& ui;
  const TSunSettings& sun;      // constants set (SetSunConstants)
  const TLineList& AryLineEnt;  // the building model
  const TLineEnt& KabeEnt;      // the wall (SetupKabeEnt)
  TOutlineWorkspace& ws;
  TMeshWorkspace& mesh;
  const TLegendOptions* legend = nullptr;  // the legend, in the block beside the wall's end (none: no legend)
};

// Writes the grid (frame layer, colour 251, odd height lines dashed) and the
// outlines with their time labels (wall layer, half hours dashed) into the
// block. False when the building is empty or the run was stopped.
bool DrawKabeLine(TWallContext& ctx, const TWallInputs& in, TWallShadowResult* out = nullptr);

// Writes the equal-time lines (level colours, on in.toujiLayer) with their
// labels into the block. True when the run was not stopped and some line was
// drawn. Shows "壁面等時間は作成できません．" for an empty range. Then the
// legend (ctx.legend) goes into the block beside the wall's end, standing on
// the wall line, so it is placed with the block.
bool DrawKabeTouji(TWallContext& ctx, const TWallInputs& in, TWallToujiResult* out = nullptr);

}  // namespace shado::diagrams
