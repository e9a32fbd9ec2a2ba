/*
 * Builds the captions of the drawing host's windows and registers its CAD window set in a window
 * registry. One WindowDesc is reused for all four windows, so each later window keeps any field
 * not reset before it. Each parent is created before its child, because the child's desc needs the
 * parent's handle.
 */
#include "automation/HostWindows.h"

namespace shado::automation {

std::string MainWindowTitle(const std::string& documentTitle) {
  // For the document title "plan.dwg" this gives "Shado Drawing Host - plan.dwg".
  return std::string(kHostProductName) + " - " + documentTitle;
}

std::string TextWindowTitle(const std::string& documentTitle) {
  return std::string(kHostProductName) + " " + kTextWindowMarker + " - " + documentTitle;
}

CadWindowSet RegisterCadWindows(WindowRegistry& windows, std::uint32_t processId,
                                const std::string& documentTitle, CadWindowHooks hooks,
                                bool unicode) {
  CadWindowSet set;
  WindowDesc desc;
  desc.processId = processId;
  desc.unicode = unicode;

  desc.title = MainWindowTitle(documentTitle);
  desc.className = kMainWindowClass;
  set.main = windows.Create(desc, std::move(hooks.main));

  desc.title = kCommandPaneName;
  desc.className = kPaneClass;
  desc.parent = set.main;
  set.commandPane = windows.Create(desc, std::move(hooks.commandPane));

  desc.title = TextWindowTitle(documentTitle);
  desc.className = kTextWindowClass;
  // Reset so the text window is top-level rather than a child of main.
  desc.parent = 0;
  desc.visible = false;  // shown only on demand, like a CAD's text window
  set.textWindow = windows.Create(desc, std::move(hooks.textWindow));

  // visible stays false from the text window, so the history pane is also created hidden.
  desc.title = kHistoryPaneName;
  desc.className = kPaneClass;
  desc.parent = set.textWindow;
  set.historyPane = windows.Create(desc, std::move(hooks.historyPane));
  return set;
}

void UnregisterCadWindows(WindowRegistry& windows, const CadWindowSet& set) {
  windows.Destroy(set.textWindow);
  windows.Destroy(set.main);
}

}  // namespace shado::automation
