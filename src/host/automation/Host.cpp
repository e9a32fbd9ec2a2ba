/*
 * Wires one HostSession to the program's running-object table and window registry. The constructor
 * builds the session with a scripted input source, installs the wake and computed-variable
 * callbacks that reach back into this Host, creates the application object, and registers the CAD
 * windows with hooks, then the running object. Text arriving through WM_COPYDATA or TypeCommand is
 * only queued on the command line; wake() sets runRequested_ and ProcessEvents runs the queue once
 * per wake. The destructor undoes the registrations and clears every session callback that
 * captures this.
 */
#include "host/automation/Host.h"

#include <unistd.h>

#include <filesystem>

#include "host/automation/HostAutomation.h"
#include "host/automation/HostSession.h"

namespace shado::host {

namespace {

// The file name of the drawing's source path without its folders; a drawing with no source path
// gets a fixed name. It feeds the window titles and DWGNAME.
std::string drawingTitle(const Document& doc) {
  const std::string& path = doc.sourcePath();
  if (path.empty()) return "Drawing1.dxf";
  return std::filesystem::path(path).filename().string();
}

}  // namespace

// The program's folder is read from the /proc/self/exe link; when that link cannot be read the
// list stays empty.
std::vector<std::string> Host::DefaultSupportPath() {
  std::vector<std::string> out;
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const auto dir = exe.parent_path();
    out.push_back(dir.string());
    out.push_back((dir / "data").string());
    // Installed (<prefix>/bin beside <prefix>/share/shado), and the build tree, which mirrors it.
    out.push_back((dir.parent_path() / "share" / "shado").string());
  }
  return out;
}

Host::Host(automation::RunningObjectTable& objects, automation::WindowRegistry& windows, std::unique_ptr<Document> document,
           HostOptions options)
    : objects_(objects), windows_(windows) {
  // Defaults are filled in before the session is built, because the session takes the document and
  // the support path by move.
  if (!document) document = Document::create();
  if (options.supportPath.empty()) options.supportPath = DefaultSupportPath();
  session_ = std::make_shared<HostSession>(std::move(document), std::move(options.supportPath));
  // An input source must exist before anything can prompt; a ScriptedInput without answers makes
  // prompts fail as if cancelled.
  session_->SetInput(std::make_shared<ScriptedInput>());
  // The session is shared and can outlive this Host, so every lambda here that captures this is
  // cleared again in the destructor.
  session_->wake = [this] { wake(); };
  // Variables answered from live state on each read; any other name falls back to its definition's
  // initial value.
  session_->vars().computed = [this](const SystemVariables::Definition& def) -> automation::GcadValue {
    const std::string_view name = def.name;
    Document& doc = session_->doc();
    if (name == "CMDACTIVE") return static_cast<std::int32_t>(session_->commandLine().IsIdle() ? 0 : 1);
    if (name == "DBMOD") return static_cast<std::int32_t>(doc.isModified() ? 1 : 0);
    if (name == "DWGNAME") return drawingTitle(doc);
    // The absolute folder of the drawing with a trailing slash, e.g. "site.dxf" opened from /work
    // gives "/work/"; empty for a drawing with no source path.
    if (name == "DWGPREFIX") {
      if (doc.sourcePath().empty()) return std::string();
      auto dir = std::filesystem::absolute(doc.sourcePath()).parent_path().string();
      if (!dir.empty() && dir.back() != '/') dir += '/';
      return dir;
    }
    if (name == "CDATE") {
      const std::time_t now = std::time(nullptr);
      std::tm tm{};
      localtime_r(&now, &tm);
      // Local time packed into one number as yyyymmdd.hhmmss: the date in the integer part, and a
      // time of 14:30:05 adds 0.14 + 0.0030 + 0.000005 = 0.143005.
      return (tm.tm_year + 1900) * 10000.0 + (tm.tm_mon + 1) * 100.0 + tm.tm_mday + tm.tm_hour / 100.0 +
             tm.tm_min / 10000.0 + tm.tm_sec / 1000000.0;
    }
    return def.initial;
  };
  app_ = MakeApplication(session_);

  const std::uint32_t pid = options.processId != 0 ? options.processId : static_cast<std::uint32_t>(::getpid());
  const bool unicode = options.unicodeWindows;
  automation::CadWindowHooks hooks;
  // The record is decoded as UTF-16 or narrow text according to the window's mode; returning false
  // tells the sender the data was not taken.
  hooks.main.copyData = [this, unicode](std::uintptr_t, const automation::CopyDataRecord& record) {
    const auto text = automation::CopyDataText(record, unicode);
    if (!text) return false;
    session_->commandLine().Type(*text, true);  // a program's text: its commands run quietly
    wake();
    return true;
  };
  hooks.main.posted = [this](unsigned message) {
    // A posted WM_NULL only nudges the host to run queued input; other posted messages are
    // ignored.
    if (message == automation::WM_NULL) wake();
  };
  hooks.main.activated = [this] {
    if (onActivate) onActivate();
  };
  hooks.commandPane.text = [this] { return session_->commandLine().Prompt(); };
  hooks.historyPane.text = [this] { return session_->commandLine().History(); };
  // The windows start with the current drawing's title; the main handle is stored in the session
  // so the application's MainWindow() can report it.
  windowSet_ = automation::RegisterCadWindows(windows_, pid, drawingTitle(session_->doc()), std::move(hooks), unicode);
  session_->mainWindow = windowSet_.main;
  // The application object is published last, after the windows exist, so a client that finds it
  // can already reach the main window.
  registration_ = std::make_unique<automation::RunningObjectRegistration>(objects_, automation::kGcadProgId, app_);
}

// The registration is revoked first so no new client reaches the application, then the windows go,
// then the callbacks into this Host are cleared.
Host::~Host() {
  registration_.reset();
  automation::UnregisterCadWindows(windows_, windowSet_);
  session_->wake = nullptr;
  session_->vars().computed = nullptr;
}

Document& Host::document() { return session_->doc(); }

void Host::Open(const std::string& path) {
  // Loading finishes before ReplaceDocument, so a throwing load leaves the open drawing and the
  // window titles untouched.
  auto doc = Document::load(path);  // throws; the open drawing stays
  session_->ReplaceDocument(std::move(doc));
  retitle();
}

void Host::New() {
  session_->ReplaceDocument(Document::create());
  retitle();
}

void Host::Save(const std::string& path) { session_->doc().save(path); }

void Host::retitle() {
  const std::string title = drawingTitle(session_->doc());
  windows_.SetTitle(windowSet_.main, automation::MainWindowTitle(title));
  windows_.SetTitle(windowSet_.textWindow, automation::TextWindowTitle(title));
}

void Host::SetInputSource(std::shared_ptr<InputSource> input) {
  // A null source falls back to a fresh ScriptedInput without answers, never to no source.
  session_->SetInput(input ? std::move(input) : std::make_shared<ScriptedInput>());
}

InputSource& Host::Input() { return session_->input(); }

void Host::SetNewLayerColor(std::function<int(const std::string& name)> color) {
  session_->newLayerColor = std::move(color);
}

CommandLine& Host::commandLine() { return session_->commandLine(); }

void Host::TypeCommand(std::string_view text) {
  session_->commandLine().Type(text);
  wake();
}

// The flag records that work is waiting; onWake only asks the front end to call ProcessEvents
// soon.
void Host::wake() {
  runRequested_ = true;
  if (onWake) onWake();
}

bool Host::IsIdle() const { return session_->commandLine().IsIdle() && !session_->IsAsking(); }

void Host::ProcessEvents() {
  if (!runRequested_) return;
  // The flag is cleared before Run so that a wake raised while the queue runs, e.g. by
  // SendCommand, schedules another pass instead of being lost.
  runRequested_ = false;
  session_->commandLine().Run();
}

std::string Host::PromptText() { return session_->commandLine().Prompt(); }
std::string Host::HistoryText() { return session_->commandLine().History(); }
std::string Host::VisibleHistoryText() { return session_->commandLine().VisibleHistory(); }
SystemVariables& Host::Variables() { return session_->vars(); }

void Host::SetMainWindowState(bool visible, bool enabled) {
  windows_.SetVisible(windowSet_.main, visible);
  windows_.SetEnabled(windowSet_.main, enabled);
}

int Host::AddViewListener(std::function<void(const ViewEvent&)> listener) {
  return session_->AddViewListener(std::move(listener));
}
void Host::RemoveViewListener(int id) { session_->RemoveViewListener(id); }
// The set is filled by the entities' Highlight and emptied for an entity by its Delete.
bool Host::IsHighlighted(std::uint64_t objectId) const { return session_->highlighted.count(objectId) > 0; }

}  // namespace shado::host
