// Enabled states of the command buttons shared by several commands.
#include <filesystem>

#include "app/form/TForm1.h"
#include "base/Text.h"

namespace shado::form {

// Lists 17 buttons. Button15, Button13 and Button14 are disabled by DisableBuildingCommands but
// are not in EnableBuildingCommands' list.
std::vector<TControl*> TForm1::BuildingCommands() {
  return {&Button17, &Button3, &Button6, &Button5, &Button21, &Button22, &Button4, &Button15, &Button8, &Button11,
          &Button12, &Button16, &Button13, &Button14, &Button9, &Button18, &Button24};
}

void TForm1::EnableBuildingCommands() {
  for (TControl* c : std::initializer_list<TControl*>{&Button3, &Button17, &Button8, &Button9, &Button11, &Button4,
                                                      &Button5, &Button6, &Button21, &Button22, &Button12, &Button16,
                                                      &Button18, &Button24})
    SetEnabled(*c, true);
}

// Clears both status labels and sets both indices to -1 before the buttons are disabled.
void TForm1::DisableBuildingCommands() {
  SetCaption(Label22, "");
  SetCaption(Label2, "");
  GB_hyoukaidx = GB_toujiidx = -1;
  for (TControl* c : BuildingCommands()) SetEnabled(*c, false);
}

// With an error code, a file system error counts as a missing file instead of throwing.
// ControlChanged makes the front end redraw the menu.
void TForm1::Button2MouseDown() {
  std::error_code ec;
  PopupMenu2.Find("N8")->Enabled = std::filesystem::exists(paths_.DxfNow, ec);
  PopupMenu2.Find("N6")->Enabled = std::filesystem::exists(paths_.DxfPre, ec);
  ui_.ControlChanged(PopupMenu2);
}

// Resets the labels and indices as DisableBuildingCommands does, but enables only the first eight
// buttons of EnableBuildingCommands' list.
void TForm1::N6Click() {
  SetCaption(Label22, "");
  SetCaption(Label2, "");
  GB_hyoukaidx = GB_toujiidx = -1;
  for (TControl* c : std::initializer_list<TControl*>{&Button3, &Button17, &Button8, &Button9, &Button11, &Button4,
                                                      &Button5, &Button6})
    SetEnabled(*c, true);
}

std::vector<TControl*> TForm1::StartingButtons() {
  return {&Button2, &Button3, &Button17, &Button4, &Button5, &Button8, &Button11, &Button9, &Button6,
          // 規制判定, 最大高さ
          &Button30, &Button40,
          // 天空３: 判定, 作図, 最大高さ
          &Button70, &Button72, &Button73};
}

// The stop button is always in the opposite state to the starting buttons.
void TForm1::SetCommandRunning(bool running, TButton& stop) {
  CommandRunning = running;
  for (TControl* c : StartingButtons()) SetEnabled(*c, !running);
  SetEnabled(stop, running);
}

// Compares the layer name with each edit in LayerColors, ignoring ASCII case. Empty edits are
// skipped, the first match gives its color, and no match gives 0.
int TForm1::NewLayerColor(std::string_view layer) const {
  const std::string wanted = base::ToUpperAscii(layer);
  for (const auto& [edit, color] : LayerColors)
    if (const auto* e = Find<TEdit>(edit); e && !e->Text.empty() && base::ToUpperAscii(e->Text) == wanted) return color;
  return 0;
}

// Ends a run: re-enables the starting buttons, disables Button7 and clears RunFlag.
void TForm1::RunEsc() {
  SetCommandRunning(false, Button7);
  RunFlag = false;
}

}  // namespace shado::form
