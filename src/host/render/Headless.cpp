/*
 * Prepares Qt for rendering without a window. It chooses the offscreen platform when no display
 * variable is set, and creates one process-wide QGuiApplication only if none exists yet.
 */
#include "host/render/Headless.h"

#include <QGuiApplication>
#include <cstdlib>

namespace shado::host {

void preferOffscreenWithoutDisplay() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    // An empty variable counts as unset.
    return v && *v;
  };
  if (!set("QT_QPA_PLATFORM") && !set("DISPLAY") && !set("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

QGuiApplication* ensureGuiApplication() {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return app;
  preferOffscreenWithoutDisplay();
  // These are static because QGuiApplication keeps references to argc and argv for as long as it
  // lives.
  static int argc = 1;
  static char name[] = "shado";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  return app;
}

}  // namespace shado::host
