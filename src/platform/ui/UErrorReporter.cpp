/*
 * Routes errors that end a command. The program's Exception type, or any type derived from it,
 * counts as expected and goes to the log and an error box. Anything else goes to the application's
 * exception handler in window mode.
 */
#include "UErrorReporter.h"

#include <QApplication>
#include <QWidget>

#include "UApp.h"
#include "UException.h"
#include "UExceptionStat.h"
#include "ULog.h"
#include "ULogger.h"
#include "UMessageService.h"

bool IsExpectedFailure(const std::exception& e) {
  return dynamic_cast<const Exception*>(&e) != nullptr;
}

void ReportCommandFailure(const std::exception& e, QWidget* parent) {
  if (IsExpectedFailure(e))
    ReportExpectedFailure(ExceptionMessage(e), parent);
  else
    ReportCommandError(ExceptionMessage(e), parent);
}

void ReportExpectedFailure(const QString& message, QWidget* parent) {
  try {
    TLog::GetGlobalLogger()->Error(message);
  } catch (const std::exception&) {
    // A log file that cannot be written must not hide the failure.
  }
  // Logged, but no reason for an error report later on.
  TExceptionStat::Clear();
  // With no parent given, the box goes over the active modal dialog, or else over the active
  // window.
  if (!parent)
    parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                               : QApplication::activeWindow();
  TMessageService::Error(message, parent);
}

void ReportCommandError(const QString& message, QWidget* parent) {
  if (TApp::App && TApp::IsWindowMode())
    TApp::App->HandleException(message);
  else
    TMessageService::Error(message, parent);
}
