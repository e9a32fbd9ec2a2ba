#include "app/gui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace shado::gui {

bool UseJapanese(QCoreApplication& app) {
  const QLocale japanese(QLocale::Japanese, QLocale::Japan);
  QLocale::setDefault(japanese);
  auto* qt = new QTranslator(&app);
  // qtbase_ja holds the texts of the widgets; qt_ja is the catalogue that includes it.
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!qt->load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"), folder) &&
      !qt->load(japanese, QStringLiteral("qt"), QStringLiteral("_"), folder)) {
    delete qt;
    return false;
  }
  return QCoreApplication::installTranslator(qt);
}

}  // namespace shado::gui
