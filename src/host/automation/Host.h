// The drawing host: one drawing open in an embedded CAD, driven through the
// CAD automation interfaces and its command line, exactly as the CAD link
// drives a CAD.
//
// A front end creates one Host with the program's running-object table and
// window registry. The host registers its application object under
// "Gcad.Application.23" and its windows (main window with the command-line
// pane, text window with the history pane) in the registry; both go away
// with the host.
//
//   automation::RunningObjectTable objects;
//   automation::WindowRegistry windows;
//   host::Host host(objects, windows);          // a new drawing
//   host.Open("site.dxf");                      // or load one
//   auto script = std::make_shared<host::ScriptedInput>();
//   script->Point({1000, 2000, 0});             // answers for the prompts
//   host.SetInputSource(script);
//   cad::CadPlatform platform{objects, windows, clock,
//                             [&] { host.ProcessEvents(); /* + the GUI's own */ }};
//
// Text typed into the command line (WM_COPYDATA to the main window, or
// IGcadDocument::SendCommand) is only queued; it runs in ProcessEvents, which
// the front end calls whenever it gets control (and when onWake asks for it).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "automation/Automation.h"
#include "automation/HostWindows.h"
#include "automation/RunningObjects.h"
#include "host/automation/CommandLine.h"
#include "host/automation/InputSource.h"
#include "host/automation/ScriptedInput.h"
#include "host/automation/SystemVariables.h"
#include "host/core/Document.h"

namespace shado::host {

class HostSession;
struct ViewEvent;

struct HostOptions {
  // Folders searched for support files (the linetype file, ...), in order.
  std::vector<std::string> supportPath;  // empty: Host::DefaultSupportPath()
  std::uint32_t processId = 0;           // of the registered windows; 0: this process
  bool unicodeWindows = true;            // the main window takes UTF-16 command text
};

class Host {
 public:
  // `document` null: a new, empty drawing.
  Host(automation::RunningObjectTable& objects, automation::WindowRegistry& windows, std::unique_ptr<Document> document = nullptr,
       HostOptions options = {});
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // ---- the drawing
  Document& document();
  // Loads a drawing in place of the open one; on failure (DxfError) the open
  // drawing stays. Automation objects of the old drawing stop working.
  void Open(const std::string& path);
  void New();
  void Save(const std::string& path);

  // ---- automation
  std::shared_ptr<automation::IGcadApplication> Application() const { return app_; }

  // ---- prompts: the source every prompt asks (a ScriptedInput without
  // answers until set: prompts then fail as if cancelled)
  void SetInputSource(std::shared_ptr<InputSource> input);
  InputSource& Input();

  // The colour index a layer gets when the automation adds it (0: the default 7); an existing
  // layer keeps its own.
  void SetNewLayerColor(std::function<int(const std::string& name)> color);

  // ---- command line
  CommandLine& commandLine();
  // Queues typed text and wakes the host (as WM_COPYDATA does).
  void TypeCommand(std::string_view text);
  // Runs queued command-line input when the host was woken since.
  void ProcessEvents();
  // True when no command runs or waits in the queue and no prompt asks for input: what the CAD's
  // quiescent state reports, known at once because the host runs in this process.
  bool IsIdle() const;
  std::string PromptText();
  std::string HistoryText();
  // The history as the user reads it: without what the program's own commands did.
  std::string VisibleHistoryText();
  SystemVariables& Variables();

  // ---- windows
  const automation::CadWindowSet& Windows() const { return windowSet_; }
  // Keeps the registered main window in step with the real one (hidden,
  // disabled while a modal dialog is up).
  void SetMainWindowState(bool visible, bool enabled);
  // Asked to schedule ProcessEvents (text was typed, WM_NULL was posted).
  std::function<void()> onWake;
  // The main window was brought to the front.
  std::function<void()> onActivate;

  // ---- views
  int AddViewListener(std::function<void(const ViewEvent&)> listener);
  void RemoveViewListener(int id);
  bool IsHighlighted(std::uint64_t objectId) const;

  // The folder of the program, its "data" folder, and <folder>/../share/shado: where the data files
  // are installed beside bin/ (the build tree holds a copy there too).
  static std::vector<std::string> DefaultSupportPath();

 private:
  void wake();
  void retitle();

  automation::RunningObjectTable& objects_;
  automation::WindowRegistry& windows_;
  std::shared_ptr<HostSession> session_;
  std::shared_ptr<automation::IGcadApplication> app_;
  std::unique_ptr<automation::RunningObjectRegistration> registration_;
  automation::CadWindowSet windowSet_;
  bool runRequested_ = false;
};

}  // namespace shado::host
