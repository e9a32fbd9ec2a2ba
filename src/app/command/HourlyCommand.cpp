/*
 * Runs the hourly shadow diagram and the sun table of the 時刻 tab against the running CAD. Run
 * cancels any pending CAD command, waits 100 ms and stops when the building model is empty. It
 * then refreshes the sun constants, reads the inputs and legend options, and hands them with the
 * model lines and the workspace to DrawShadoLine. Button60Click checks the step and the time
 * window before it connects to the CAD. It asks for a point with the tool window set aside, then
 * draws the table inside one undo bracket.
 */
#include "app/command/HourlyCommand.h"

#include "app/command/LegendOptions.h"
#include "automation/RunningObjects.h"
#include "cad/DrawingOutput.h"
#include "diagrams/legend/LegendDrawing.h"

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
  const diagrams::TLegendOptions legend = LegendOptionsOf(form_);
  diagrams::THourlyContext ctx{platform_, cad_, ui_, form_.Sun, model_.AryLineEnt, ws_, &legend};
  diagrams::DrawShadoLine(ctx, in, anime);
}

void THourlyCommand::Button60Click() {
  if (!cad_.IsCadRunning()) return;
  cad_.SendCadCommand(cad::kCancel);
  platform_.clock.Settle(100);
  form_.SetSunConstants();
  const double step = form_.Number(form_.Edit11);
  // Written as a negated comparison so that a NaN step is rejected along with zero and negative
  // ones.
  if (!(step > 0)) {
    form_.ShowMessage(diagrams::kBadStepMessage);
    return;
  }
  if (form_.Sun.GB_kaisi > form_.Sun.GB_owari) {
    form_.ShowMessage(diagrams::kBadWindowMessage);
    return;
  }
  diagrams::TLegendOptions opts = LegendOptionsOf(form_);
  auto app = automation::ConnectCad(platform_.objects);
  auto doc = app->ActiveDocument();
  auto utility = doc->Utility();
  automation::GcadPoint p{0, 0, 0};
  {
    form::TMainWindowAside aside(form_.Ui());
    platform_.windows.SetForegroundWindow(app->MainWindow());
    try {
      p = utility->GetPoint(kSunTablePrompt);
    } catch (const automation::GcadError& e) {
      if (e.kind() == automation::GcadError::Kind::Failed) throw;
      // The pick comes before the undo bracket opens, so this return leaves no undo group behind.
      return;  // cancelled: nothing is drawn
    }
  }
  // The bracket wraps only the drawing. End closes it on success; an exception from DrawSunTable
  // leaves it to the destructor.
  cad::UndoBracket undo(*doc);
  auto space = doc->ModelSpace();
  diagrams::DrawSunTable(*app, *space, opts, {p[0], p[1]}, form_.Sun, step);
  undo.End();
}

}  // namespace shado::command
