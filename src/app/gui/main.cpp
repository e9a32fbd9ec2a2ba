// shado: the drawing window with the tool window over it. A DXF named on the command line is opened.
#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <string_view>

#include "app/form/TForm1.h"
#include "app/gui/ShadoApp.h"
#include "app/gui/Translations.h"
#include "base/Version.h"
#include "host/render/Headless.h"

int main(int argc, char** argv) {
  // --help and --version answer without a display too (e.g. for help2man).
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help" || arg == "--help-all" || arg == "-v" || arg == "--version") {
      shado::host::preferOffscreenWithoutDisplay();
      break;
    }
  }
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QString::fromUtf8(shado::form::TForm1::kApplicationTitle));
  QCoreApplication::setApplicationVersion(QString::fromStdString(shado::base::ProgramVersionText()));
  QGuiApplication::setDesktopFileName(QStringLiteral("shado"));  // the menu entry, for its name and icon

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Shado: sun-shadow and sky-factor drawings"));
  parser.addHelpOption();
  // Qt's own --version would print the application title ("Shado 2023") before the version.
  QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Displays version information."));
  parser.addOption(version);
  parser.addPositionalArgument(QStringLiteral("drawing"), QStringLiteral("DXF drawing to open"), QStringLiteral("[drawing.dxf]"));
  QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                QStringLiteral("Saves a picture of the screen to FILE once the windows are up, then quits."),
                                QStringLiteral("FILE"));
  parser.addOption(screenshot);
  parser.process(app);
  if (parser.isSet(version)) {
    std::printf("shado %s\n", shado::base::ProgramVersionText().c_str());
    return 0;
  }

  // After the options: --help stays as the manual pages were made from it.
  shado::gui::UseJapanese(app);
  shado::gui::ShadoApp shado;
  const QStringList files = parser.positionalArguments();
  shado.start(files.isEmpty() ? QString() : files.first());
  QObject::connect(&shado.mainWindow(), &shado::gui::MainWindow::closing, &app, &QApplication::quit,
                   Qt::QueuedConnection);
  app.setQuitOnLastWindowClosed(true);
  if (parser.isSet(screenshot)) {
    const QString file = parser.value(screenshot);
    QTimer::singleShot(1500, &app, [&app, file] {
      QScreen* screen = QGuiApplication::primaryScreen();
      const bool ok = screen && screen->grabWindow(0).save(file);
      if (!ok) std::fprintf(stderr, "shado: could not save the screen picture to %s\n", file.toLocal8Bit().constData());
      app.exit(ok ? 0 : 1);
    });
  }
  return app.exec();
}
