/*
 * Registers a CAD's four windows with a WindowRegistry, each top-level window before its pane,
 * through one WindowDesc whose fields carry over from one Create to the next. The set is destroyed
 * again through its two top-level handles.
 */
#include "cad/HostWindows.h"

namespace shado::cad {

CadWindowSet RegisterCadWindows(WindowRegistry& windows, std::uint32_t processId,
                                const std::string& documentTitle, CadWindowHooks hooks,
                                bool unicode) {
  CadWindowSet set;
  WindowDesc desc;
  desc.processId = processId;
  desc.unicode = unicode;

  desc.title = "AutoCAD - " + documentTitle;
  desc.className = kMainWindowClass;
  set.main = windows.Create(desc, std::move(hooks.main));

  desc.title = kCommandPaneName;
  desc.className = kPaneClass;
  desc.parent = set.main;
  set.commandPane = windows.Create(desc, std::move(hooks.commandPane));

  desc.title = "AutoCAD テキスト ウィンドウ - " + documentTitle;
  desc.className = kTextWindowClass;
  // The text window is top-level again, since desc still holds main as its parent.
  desc.parent = 0;
  desc.visible = false;  // shown only on demand, like a CAD's text window
  set.textWindow = windows.Create(desc, std::move(hooks.textWindow));

  desc.title = kHistoryPaneName;
  desc.className = kPaneClass;
  desc.parent = set.textWindow;
  // The pane inherits visible = false, processId and unicode, because desc is never reset.
  set.historyPane = windows.Create(desc, std::move(hooks.historyPane));
  return set;
}

void UnregisterCadWindows(WindowRegistry& windows, const CadWindowSet& set) {
  windows.Destroy(set.textWindow);
  windows.Destroy(set.main);
}

}  // namespace shado::cad
