// Shado speaks Japanese only: Qt's own texts (the buttons of message boxes, the file dialogs) come
// from Qt's Japanese translations whatever the system's language.
#pragma once

class QCoreApplication;

namespace shado::gui {

// Makes Japanese the default locale and installs Qt's Japanese translations (Debian package
// qt6-translations-l10n) into `app`. False when they are not installed: Qt's texts stay English.
bool UseJapanese(QCoreApplication& app);

}  // namespace shado::gui
