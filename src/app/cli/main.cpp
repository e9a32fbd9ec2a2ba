#include <QGuiApplication>
#include <cstdio>
#include <iostream>

#include "app/cli/CliContext.h"
#include "host/render/Headless.h"

namespace {
// Qt's own chatter (runtime folder notices, platform hints) is not for the user of a
// command-line tool; real warnings still reach stderr.
void qtMessages(QtMsgType type, const QMessageLogContext&, const QString& msg) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  if (msg.startsWith(QLatin1String("QStandardPaths:")) || msg.contains(QLatin1String("propagateSizeHints")))
    return;
  std::fprintf(stderr, "shado-cli: %s\n", msg.toLocal8Bit().constData());
}
}  // namespace

int main(int argc, char** argv) {
  // Fonts need a QGuiApplication; without a display it runs on the offscreen platform.
  qInstallMessageHandler(qtMessages);
  shado::host::preferOffscreenWithoutDisplay();
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QGuiApplication qt(qtArgc, qtArgv);
  return shado::cli::runCli(argc, argv, std::cout, std::cerr);
}
