/*
 * Draws a wall elevation for a line the user picks in plan: the hourly shadow outlines and the
 * equal-time lines go into a new numbered block, which is then inserted on the wall line or at a
 * point the user gives. Button5Click checks every input before touching the drawing. It then runs
 * the pick and sets up KabeEnt_ from the picked line and the building model. Finally it calls
 * DrawKabeLine and then DrawKabeTouji with one shared context; either returning false ends the
 * command without inserting the block.
 */
#include "app/command/WallCommand.h"

#include "app/command/LegendOptions.h"

#include "automation/RunningObjects.h"
#include "cad/DrawingOutput.h"
#include "diagrams/hourly/Hourly.h"
#include "diagrams/wall/WallDrawing.h"

namespace shado::command {

namespace {

constexpr const char* kSnapMode = "SNAPMODE";
constexpr const char* kLineClass = "AcDbLine";

automation::GcadPoint ToGcad(const TAcadPoint& p) {
  return {static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z)};
}

TAcadPoint FromGcad(const automation::GcadPoint& p) { return SetAcadPoint(p[0], p[1], p[2]); }

}  // namespace

diagrams::TWallInputs TWallCommand::ReadInputs(const form::TForm1& form) {
  diagrams::TWallInputs in;
  in.senjou = form.CheckBox4.Checked;
  in.block = form.CheckBox12.Checked;
  in.step = form.Number(form.Edit11);
  // Items 0 to 2 index the tables directly; no selection (-1) or any other index uses entry 3.
  const int row = form.RadioGroup6.ItemIndex >= 0 && form.RadioGroup6.ItemIndex < 3 ? form.RadioGroup6.ItemIndex : 3;
  in.stepSeconds = form::TForm1::HyoukaByou[row];
  in.meshCells = form::TForm1::ToujiMeshSu[row];
  in.smoothFactor = form.UpDown5.Position;
  in.wallLayer = form.Edit29.Text;
  in.frameLayer = form.Edit30.Text;
  in.toujiLayer = form.Edit31.Text;
  in.textHeight = form.Number(form.Edit38);
  return in;
}

void TWallCommand::Button5Click() {
  if (!cad_.IsCadRunning()) return;
  cad_.SendCadCommand(cad::kCancel);
  platform_.clock.Settle(100);
  // Without a building model the command ends silently, after the CAD's prompt was already
  // cancelled.
  if (model_.empty()) return;
  // Everything is read and checked before the drawing is touched.
  form_.SetSunConstants();
  const diagrams::TWallInputs in = ReadInputs(form_);
  // Written as !(step > 0) so that zero, negative and NaN steps are all rejected.
  if (!(in.step > 0)) {
    ui_.ShowMessage(diagrams::kBadStepMessage);
    return;
  }
  if (form_.Sun.GB_kaisi > form_.Sun.GB_owari) {
    ui_.ShowMessage(diagrams::kBadWindowMessage);
    return;
  }

  auto app = automation::ConnectCad(platform_.objects);
  auto doc = app->ActiveDocument();
  // However the command ends: the undo group ended (and the drawing regenerated), the tool window
  // back; declared first, so they act last.
  struct Restore {
    TCommandUi& ui;
    ~Restore() { ui.RestoreWindow(); }
  } restore{ui_};
  cad::UndoBracket undo(*doc);
  platform_.windows.SetForegroundWindow(app->MainWindow());
  ui_.MinimizeWindow();

  // The pick, with snapping off; SNAPMODE comes back whether the pick succeeds or not.
  std::shared_ptr<automation::IGcadEntity> picked;
  {
    // The old value is read before snapping is switched off; restoreSnap holds it by reference and
    // is declared after it, so it is destroyed first.
    const automation::GcadValue snap = doc->GetVariable(kSnapMode);
    struct Snap {
      automation::IGcadDocument& doc;
      const automation::GcadValue& value;
      ~Snap() {
        try {
          doc.SetVariable(kSnapMode, value);
        } catch (const std::exception&) {
        }
      }
    } restoreSnap{*doc, snap};
    doc->SetVariable(kSnapMode, std::int32_t{0});
    picked = doc->Utility()->GetEntity(diagrams::kWallPickPrompt);  // a cancel ends the command quietly
  }

  auto block = cad::AddNumberedBlock(*doc, cad::kShadowBlockPrefix);
  ui_.RestoreWindow();
  picked->Highlight(true);
  struct Unhighlight {
    automation::IGcadEntity& e;
    ~Unhighlight() {
      try {
        e.Highlight(false);
      } catch (const std::exception&) {
      }
    }
  } unhighlight{*picked};

  auto line = std::dynamic_pointer_cast<automation::IGcadLine>(picked);
  // Both the object name and the cast must agree before the entity is used as a line.
  if (picked->ObjectName() != kLineClass || !line) {
    ui_.ShowMessage(diagrams::kWallNotLineMessage);
    return;
  }
  doc->Utility()->Prompt(diagrams::kWallPickedMessage);
  if (!diagrams::SetupKabeEnt(FromGcad(line->StartPoint()), FromGcad(line->EndPoint()), line->Thickness(),
                              model_.AryLineEnt, KabeEnt_)) {
    ui_.ShowMessage(diagrams::kWallNotOrientedMessage);
    return;
  }

  const diagrams::TLegendOptions legend = LegendOptionsOf(form_);
  diagrams::TWallContext ctx{*app, *block, ui_, form_.Sun, model_.AryLineEnt, KabeEnt_, ws_, mesh_, &legend};
  if (!diagrams::DrawKabeLine(ctx, in)) return;
  if (!diagrams::DrawKabeTouji(ctx, in)) return;

  // The block goes on the wall line in plan, or where the user puts it.
  if (in.senjou) {
    // Inserted at the wall's start point in plan, turned by the plan angle from its start point to
    // its end point.
    cad::InsertBlockAt(*doc, ToGcad(SetAcadPoint(KabeEnt_.st.x, KabeEnt_.st.y, 0)), *block,
                       static_cast<double>(Angle2D(KabeEnt_.st, KabeEnt_.ed)), in.block);
  } else {
    // The name is read before the insertion so the failure message can still name the block.
    const std::string name = block->Name();
    doc->Utility()->Prompt("壁面図の挿入位置を指定: ");
    if (!cad::InsertNewBlockById(platform_, *app, *doc, *block, "0.0", in.block))
      ui_.ShowMessage(cad::ExplodePurgeFailedMessage(name));
  }
  undo.End();
}

}  // namespace shado::command
