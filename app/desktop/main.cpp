/*
 * Starts the desktop program. With arguments it runs a task on a plain core application, so no
 * display is needed. Without arguments it opens the window, which requires a display.
 */
#include <QCoreApplication>
#include <cstdio>
#include <memory>

#include "UGuiApplication.h"
#include "UMessageBoxHandler.h"
#include "UProgramStart.h"
#include "USorvanto.h"
#include "UTarnwickWindow.h"

namespace {

bool HasDisplay() {
  // Any one of the three variables counts as a display. QT_QPA_PLATFORM lets another platform,
  // such as offscreen, run without X or Wayland.
  return !qEnvironmentVariableIsEmpty("DISPLAY") ||
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char** argv) {
  int exitCode = 0;
  if (TProgramStart::Answered(argc, argv, exitCode))
    return exitCode;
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
    // This application sends exceptions that escape an event handler to the application's handler
    // instead of ending the run.
    qt = std::make_unique<TGuiApplication>(argc, argv);
    TMessageBoxHandler::Install();
  }
  return TProgramStart::Run(TTarnwickWindow::InitializeModules, TTarnwickWindow::Instance);
}
