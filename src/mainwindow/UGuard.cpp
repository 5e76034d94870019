/*
 * Sets the wait cursor on the given widget in the constructor and unsets it in the destructor, so
 * it goes even when the command throws.
 */
#include "UGuard.h"

#include <QWidget>

TWaitCursor::TWaitCursor(QWidget* widget) : FWidget(widget) {
  FWidget->setCursor(Qt::WaitCursor);
}

TWaitCursor::~TWaitCursor() {
  FWidget->unsetCursor();
}
