/*
 * Builds and wires the application: the host over the running-object table and window registry,
 * the drawing window, the tool window parented to it, and a CAD platform whose callbacks pump host
 * and Qt events. The tool's commands then drive the host as they would an outside CAD. The drawing
 * listener is added again whenever the drawing is replaced.
 */
#include "app/gui/ShadoApp.h"

#include "app/gui/SheetDialog.h"

#include <QCoreApplication>

#include "app/preview/WirePreview.h"
#include "cad/WindowControl.h"

namespace shado::gui {

ShadoApp::ShadoApp(form::TFormPaths paths) {
  // Copied before paths is moved into the tool window.
  const auto configDir = paths.ConfigDir;
  host_ = std::make_unique<host::Host>(objects_, windows_);
  main_ = std::make_unique<MainWindow>(*host_, configDir);
  tool_ = new ToolWindow(std::move(paths), main_.get());
  main_->setToolWindow(tool_);
  platform_ = std::make_unique<cad::CadPlatform>(cad::CadPlatform{
      objects_, windows_, clock_,
      [this] {
        // Host events first, then Qt's, so waiting commands see both the drawing and the windows
        // advance.
        host_->ProcessEvents();
        QCoreApplication::processEvents();
      },
      [this] { tool_->MinimizeMainWindow(); }, [this] { tool_->RestoreMainWindow(); }});
  commands_ = std::make_unique<command::TShadoCommands>(tool_->form(), *platform_);
  wireHandlers();
  watchDrawing();
  // The layers a drawing makes take the colours of the settings.
  host_->SetNewLayerColor([this](const std::string& name) { return form().NewLayerColor(name); });
  // A building belongs to the drawing it was taken from.
  QObject::connect(main_.get(), &MainWindow::drawingReplaced, tool_, [this] {
    // The old drawing took its listener away, so a new one is added before the commands hear of
    // the replacement.
    watchDrawing();
    commands_->DrawingReplaced();
  });
  // ファイル > 申請図PDF出力...
  QObject::connect(main_.get(), &MainWindow::sheetRequested, tool_, [this] { ExportSheet(*this, main_.get()); });
  // The settings are written when the program ends.
  QObject::connect(main_.get(), &MainWindow::closing, tool_, [this] { tool_->shutDown(); });
}

ShadoApp::~ShadoApp() {
  // Both callbacks capture this, so they are unhooked before commands_ and the host are released.
  host_->document().removeListener(drawingListener_);
  host_->SetNewLayerColor(nullptr);
  tool_->shutDown();
  commands_.reset();
  main_.reset();
  // The main window holds a reference to the host, so the host goes last.
  host_.reset();
}

bool ShadoApp::start(const QString& file) {
  main_->show();
  tool_->start();
  // With no file this succeeds at once; otherwise a failed openFile has already shown its message.
  if (file.isEmpty()) return true;
  return main_->openFile(file);
}

void ShadoApp::wireHandlers() {
  // The tool window's commands registered themselves by control name; these belong to the window.
  tool_->setHandler("SpeedButton2", [this] { SpeedButton2Click(); });
  tool_->setHandler("SpeedButton8", [this] { SpeedButton8Click(); });
  form().Commands.DrawWaku3D = [this](bool makeDxf) { DrawWaku3D(makeDxf); };
  // The animation shows each time's outlines in the drawing window.
  commands_->SetAnimationFrame([this](double) { main_->view()->repaint(); });
}

void ShadoApp::watchDrawing() {
  // The drawing replaced took its listeners with it.
  drawingListener_ = host_->document().addListener([this](const host::Change& change) {
    // Only removals and modifications are passed on, as object ids widened to 64 bits.
    if (change.kind == host::Change::Kind::EntityRemoved || change.kind == host::Change::Kind::EntityModified)
      commands_->EntityChanged(static_cast<std::int64_t>(change.objectId));
  });
}

void ShadoApp::DrawWaku3D(bool makeDxf) {
  form::TForm1& f = form();
  // The scale and centre are read back afterwards because DrawWaku3D may change them.
  preview::TPreviewView view{f.GB_Draw3dHdeg, f.GB_Draw3dVdeg, f.GB_cvsc, f.GB_xcen, f.GB_ycen};
  const bool footprints = f.CheckBox1.Enabled && f.CheckBox1.Checked;
  const auto picture = preview::DrawWaku3D(commands_->AryLineEnt(), footprints, view, f.Image2.Width);
  f.GB_cvsc = view.cvsc;
  f.GB_xcen = view.xcen;
  f.GB_ycen = view.ycen;
  tool_->showPreview(picture);
  // Placement needs makeDxf, some wires, a running CAD and a connection; if any of these is
  // missing, placement is skipped silently.
  if (makeDxf && !picture.wires.empty()) {
    cad::CadWindowControl control(*platform_);
    if (control.IsCadRunning())
      if (auto app = automation::ConnectCad(objects_)) preview::PlaceWireBlock(*platform_, *app, picture);
  }
  if (tool_->MainWindowMinimized()) tool_->RestoreMainWindow();
}

void ShadoApp::SpeedButton2Click() {
  cad::CadWindowControl control(*platform_);
  if (!commands_->AryLineEnt().empty() && control.IsCadRunning()) DrawWaku3D(true);
}

void ShadoApp::SpeedButton8Click() {
  cad::CadWindowControl control(*platform_);
  if (!control.IsCadRunning()) return;
  control.SendCadCommand("\003");
  // Waits 100 on the clock and pumps messages before connecting.
  clock_.Settle(100);
  platform_->ProcessMessages();
  auto app = automation::ConnectCad(objects_);
  if (!app) return;
  const automation::GcadValue value = app->ActiveDocument()->GetVariable("DIMSCALE");
  // DIMSCALE may come back as a double or a 32-bit integer; any other type leaves the form
  // unchanged.
  if (const double* d = std::get_if<double>(&value)) form().ApplyDimScale(*d);
  else if (const auto* i = std::get_if<std::int32_t>(&value)) form().ApplyDimScale(*i);
}

}  // namespace shado::gui
