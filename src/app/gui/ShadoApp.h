// The whole window application: the drawing host with its drawing window, the tool window floating over
// it, and the commands of the tool wired to the host as to a CAD.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "app/command/ShadoCommands.h"
#include "app/form/FormPaths.h"
#include "app/gui/MainWindow.h"
#include "app/gui/ToolWindow.h"
#include "cad/Clock.h"
#include "cad/Platform.h"
#include "automation/RunningObjects.h"
#include "automation/Windows.h"
#include "host/automation/Host.h"

namespace shado::gui {

class ShadoApp {
 public:
  explicit ShadoApp(form::TFormPaths paths = form::TFormPaths::User());
  ~ShadoApp();
  ShadoApp(const ShadoApp&) = delete;
  ShadoApp& operator=(const ShadoApp&) = delete;

  // Shows both windows (the tool window runs its start-up) and opens `file` when given. False when the
  // file could not be opened (the windows are shown all the same).
  bool start(const QString& file = {});

  MainWindow& mainWindow() { return *main_; }
  ToolWindow& toolWindow() { return *tool_; }
  form::TForm1& form() { return tool_->form(); }
  host::Host& host() { return *host_; }
  command::TShadoCommands& commands() { return *commands_; }
  const cad::CadPlatform& platform() const { return *platform_; }

  // The wire preview of the building model (and with makeDxf its placement in the drawing).
  void DrawWaku3D(bool makeDxf);
  // "..." of the drawing scale: DIMSCALE of the drawing into Edit19.
  void SpeedButton8Click();
  // Places the preview in the drawing.
  void SpeedButton2Click();

 private:
  void wireHandlers();
  // Follows the open drawing's changes to the entities the building was taken from.
  void watchDrawing();

  automation::RunningObjectTable objects_;
  automation::WindowRegistry windows_;
  // The host runs in this thread: waits for the drawing to settle ask it whether it is idle.
  cad::HostIdleClock clock_{[this] { return host_ && host_->IsIdle(); },
                            [this] {
                              if (platform_) platform_->ProcessMessages();
                            }};
  std::unique_ptr<host::Host> host_;
  std::unique_ptr<MainWindow> main_;
  ToolWindow* tool_ = nullptr;  // owned by the main window
  std::unique_ptr<cad::CadPlatform> platform_;
  std::unique_ptr<command::TShadoCommands> commands_;
  int drawingListener_ = 0;
};

}  // namespace shado::gui
