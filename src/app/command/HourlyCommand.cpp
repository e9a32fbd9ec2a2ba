#include "app/command/HourlyCommand.h"

#include "automation/RunningObjects.h"

namespace shado::command {

diagrams::THourlyInputs THourlyCommand::ReadInputs(const form::TForm1& form) {
  diagrams::THourlyInputs in;
  in.Step = form.Number(form.Edit11);
  in.Layer = form.Edit27.Text;
  in.TextHeight = form.Number(form.Edit38);
  in.TimeOnly = form.CheckBox11.Checked;
  return in;
}

void THourlyCommand::Run(bool anime) {
  if (!cad_.IsCadRunning()) return;
  cad_.SendCadCommand(cad::kCancel);
  platform_.clock.Settle(100);
  if (model_.empty()) return;
  // Everything is read and checked before the drawing is touched.
  form_.SetSunConstants();
  const diagrams::THourlyInputs in = ReadInputs(form_);
  diagrams::THourlyContext ctx{platform_, cad_, ui_, form_.Sun, model_.AryLineEnt, ws_};
  diagrams::DrawShadoLine(ctx, in, anime);
}

}  // namespace shado::command
