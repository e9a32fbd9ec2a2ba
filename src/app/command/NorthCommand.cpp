#include "app/command/NorthCommand.h"

#include <cstdio>

#include "automation/RunningObjects.h"
#include "base/Angles.h"

namespace shado::command {

void TNorthCommand::SpeedButton1Click() {
  if (!cad_.IsCadRunning()) return;
  auto app = automation::ConnectCad(platform_.objects);
  platform_.windows.SetForegroundWindow(app->MainWindow());
  auto doc = app->ActiveDocument();
  doc->SetVariable("BLIPMODE", std::int32_t{1});
  // However the prompt ends, the blips go off again and the tool window comes back.
  struct Restore {
    automation::IGcadDocument& doc;
    form::IFormUi& ui;
    ~Restore() {
      try {
        doc.SetVariable("BLIPMODE", std::int32_t{0});
      } catch (const std::exception&) {
      }
      ui.RestoreMainWindow();
    }
  } restore{*doc, form_.Ui()};
  form_.Ui().MinimizeMainWindow();

  auto utility = doc->Utility();
  double angle = 0;
  try {
    angle = utility->GetAngle(kNorthPrompt);
  } catch (const automation::GcadError&) {
    return;  // cancelled or nothing indicated: Edit12 stays
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", angle * base::kRadToDeg);
  form_.SetText(form_.Edit12, text);
  utility->Prompt(std::string(kNorthMessage) + text + "\r\n");
}

}  // namespace shado::command
