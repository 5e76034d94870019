#include <QCoreApplication>
#include <cstdio>

#include "UCmdLineProcessor.h"
#include "ULobCmdLineProcessor.h"
#include "UProgramStart.h"
#include "USorvanto.h"

// The command-line program: runs what the desktop program runs when it is
// started with arguments, and links no window library, so a server runs
// tasks without a desktop installed.
int main(int argc, char** argv) {
  int exitCode = 0;
  if (TProgramStart::Answered(argc, argv, exitCode))
    return exitCode;
  if (argc < 2) {
    std::fputs(qPrintable(TLobCmdLineProcessor::UsageText()), stderr);
    return ecSetupFailed;
  }
  QCoreApplication qt(argc, argv);
  return TProgramStart::Run(TSorvanto::InitializeModules, TSorvanto::Instance);
}
