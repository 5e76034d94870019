#include "UGuard.h"

#include "UErrorReporter.h"
#include <QWidget>

#include "UException.h"

void GuardedCall(const std::function<void()>& command) {
  try {
    command();
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    ReportCommandError(ExceptionMessage(e));
  }
}

TWaitCursor::TWaitCursor(QWidget* widget) : FWidget(widget) {
  FWidget->setCursor(Qt::WaitCursor);
}

TWaitCursor::~TWaitCursor() {
  FWidget->unsetCursor();
}
