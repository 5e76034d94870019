#include <QCoreApplication>
#include <cstdio>
#include <memory>

#include "UCommandLine.h"
#include "UException.h"
#include "UGuiApplication.h"
#include "ULobCmdLineProcessor.h"
#include "UMessageBoxHandler.h"
#include "UProcessSecrets.h"
#include "USorvanto.h"

namespace {

bool HasDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") ||
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char** argv) {
  // A run holds passwords from its first moment (arguments, saved logons,
  // ~/.pgpass read by libpq).
  TProcessSecrets::Protect();
  TCommandLine::Set(argc, argv);
  TProcessSecrets::HideArguments(argc, argv);
  if (TLobCmdLineProcessor::IsHelpRequest(TCommandLine::Args().mid(1))) {
    std::fputs(qPrintable(TLobCmdLineProcessor::UsageText()), stdout);
    return 0;
  }
  std::unique_ptr<QCoreApplication> qt;
  if (argc > 1) {
    qt = std::make_unique<QCoreApplication>(argc, argv);
  } else {
    if (!HasDisplay()) {
      std::fprintf(stderr, "sorvanto: no display to open the window on (DISPLAY is not set).\n"
                           "Run a task from the command line instead, for example:\n"
                           "  sorvanto task=nightly.elt logfile=nightly.log\n");
      return 1;
    }
    qt = std::make_unique<TGuiApplication>(argc, argv);
    TMessageBoxHandler::Install();
  }
  QCoreApplication::setApplicationName(QStringLiteral("Sorvanto"));
  try {
    TSorvanto::InitializeModules();
    TSorvanto::Instance()->Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sorvanto: %s\n", qPrintable(ExceptionMessage(e)));
    return 1;
  }
  return TApp::ProcessExitCode;
}
