/*
 * Start-up steps shared by both programs. Answered must run first: it protects the process's
 * secrets, stores the arguments and ends the run on a help request. Run then sets up the modules,
 * builds the application object and runs it, turning an escaping exception into exit code 1.
 */
#include "UProgramStart.h"

#include <QCoreApplication>
#include <cstdio>

#include "UCommandLine.h"
#include "UException.h"
#include "ULobCmdLineProcessor.h"
#include "UProcessSecrets.h"
#include "UTarnwick.h"

bool TProgramStart::Answered(int argc, char** argv, int& exitCode) {
  // A run holds passwords from its first moment (arguments, saved logons,
  // ~/.pgpass read by libpq).
  TProcessSecrets::Protect();
  // The arguments are stored before they are hidden, so TCommandLine keeps a copy taken first.
  TCommandLine::Set(argc, argv);
  TProcessSecrets::HideArguments(argc, argv);
  // mid(1) drops the program name, so only the user's arguments are checked for a help request.
  if (!TLobCmdLineProcessor::IsHelpRequest(TCommandLine::Args().mid(1)))
    return false;
  std::fputs(qPrintable(TLobCmdLineProcessor::UsageText()), stdout);
  exitCode = 0;
  return true;
}

int TProgramStart::Run(const std::function<void()>& initializeModules,
                       const std::function<TTarnwick*()>& instance) {
  QCoreApplication::setApplicationName(QStringLiteral("Sorvanto"));
  try {
    initializeModules();
    instance()->Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(TCommandLine::ProgramName()),
                 qPrintable(ExceptionMessage(e)));
    return 1;
  }
  // On success the exit code is whatever the run left in TApp::ProcessExitCode.
  return TApp::ProcessExitCode;
}
