// Season, area-method choice, evaluation step, and the turn/tilt arrows of the wire preview.
#include "app/form/Convert.h"
#include "app/form/TForm1.h"

namespace shado::form {

void TForm1::RadioGroup1Click() { SetSeason(Sun, RadioGroup1.ItemIndex); }

namespace {

// The area and position tables are offered only for the triangle methods.
void OfferTables(TForm1& f, int index) {
  for (auto* box : {&f.CheckBox3, &f.CheckBox6, &f.CheckBox5, &f.CheckBox7}) f.SetEnabled(*box, index > 0);
}

}  // namespace

void TForm1::RadioGroup2Click() {
  SetItemIndex(RadioGroup4, RadioGroup2.ItemIndex);
  OfferTables(*this, RadioGroup2.ItemIndex);
}

void TForm1::RadioGroup4Click() {
  SetItemIndex(RadioGroup2, RadioGroup4.ItemIndex);
  OfferTables(*this, RadioGroup4.ItemIndex);
}

void TForm1::RadioGroup5Click() {
  if (Button6.Enabled && Commands.CheckListBox1Click) Commands.CheckListBox1Click();
}

namespace {

// One step of 5 degrees; 360 or more wraps to 0 going up, 0 or less wraps to 360 going down.
int StepAngle(int value, TUDBtnType button) {
  if (button == TUDBtnType::btNext) return value >= 360 ? 0 : value + 5;
  return value <= 0 ? 360 : value - 5;
}

void RedrawPreview(TForm1& f) {
  if (f.Commands.HasBuilding && f.Commands.HasBuilding() && f.Commands.DrawWaku3D) f.Commands.DrawWaku3D(false);
}

}  // namespace

void TForm1::UpDown3Click(TUDBtnType button) {
  GB_Draw3dHdeg = StepAngle(GB_Draw3dHdeg, button);
  RedrawPreview(*this);
}

void TForm1::UpDown4Click(TUDBtnType button) {
  GB_Draw3dVdeg = StepAngle(GB_Draw3dVdeg, button);
  RedrawPreview(*this);
}

void TForm1::CheckBox1Click() {
  GB_cvsc = 0;
  RedrawPreview(*this);
}

bool TForm1::ApplyDimScale(double dimscale) {
  if (!(dimscale > 0.01)) return false;
  SetText(Edit19, FormatFloat("%.2f", dimscale));
  return true;
}

}  // namespace shado::form
