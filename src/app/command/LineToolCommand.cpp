#include "app/command/LineToolCommand.h"

#include <filesystem>

#include "automation/RunningObjects.h"
#include "cad/LineTool.h"

namespace shado::command {

TLineToolCommand::TLineToolCommand(form::TForm1& form, const cad::CadPlatform& platform,
                                   cad::CadWindowControl& cad)
    : form_(form), platform_(platform), cad_(cad) {
  // A malformed export is reported in the window's message box.
  dxf_.MessageBox = [this](const std::string& text, const std::string& caption) {
    form_.ShowMessage(text, caption);
  };
}

void TLineToolCommand::Button19Click() {
  drawn_ = 0;
  if (form_.DxfFileName.empty()) return;
  // The settings folder may not exist yet (nothing saved so far); the CAD writes the file there.
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(form_.DxfFileName).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  // The CAD's own selection asks for the object; the prompt says what it is for.
  if (auto app = automation::ConnectCad(platform_.objects)) app->ActiveDocument()->Utility()->Prompt(kLineToolPrompt);
  drawn_ = cad::RunLineTool(platform_, cad_, dxf_, form_.DxfFileName);
  dxf_.Clear();
}

}  // namespace shado::command
