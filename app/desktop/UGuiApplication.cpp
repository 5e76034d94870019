/*
 * Catches exceptions thrown during event delivery. EAbort is dropped, other exceptions go to the
 * application's handler, and the event counts as unhandled.
 */
#include "UGuiApplication.h"

#include "UApp.h"
#include "UException.h"

bool TGuiApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    if (TApp::App)
      TApp::App->HandleException(ExceptionMessage(e));
  }
  return false;
}
