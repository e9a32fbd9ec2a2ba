// Qt set-up for programs and tests that render without a window.
#pragma once

class QGuiApplication;

namespace shado::host {

// Chooses the offscreen platform when there is no display (neither DISPLAY nor
// WAYLAND_DISPLAY set) and QT_QPA_PLATFORM does not say otherwise. Call before creating
// the QGuiApplication.
void preferOffscreenWithoutDisplay();

// The process's QGuiApplication, created (with the offscreen platform when there is no
// display) if there is none yet. It lives until the process ends.
QGuiApplication* ensureGuiApplication();

}  // namespace shado::host
