/*
 * Runs a command; an EAbort ends it silently, and any other std::exception goes to
 * ReportCommandFailure.
 */
#include "UGuardedSlot.h"

#include "UErrorReporter.h"
#include "UException.h"

void GuardedCall(const std::function<void()>& command, QWidget* parent) {
  try {
    command();
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    ReportCommandFailure(e, parent);
  }
}
