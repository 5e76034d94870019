#include "UErrorReporter.h"

#include "UApp.h"
#include "UMessageService.h"

void ReportCommandError(const QString& message, QWidget* parent) {
  if (TApp::App && TApp::IsWindowMode())
    TApp::App->HandleException(message);
  else
    TMessageService::Error(message, parent);
}
