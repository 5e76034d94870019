#pragma once

#include "UGuardedSlot.h"

class QWidget;

// The hourglass over a widget while a command works, also when it fails.
class TWaitCursor {
public:
  explicit TWaitCursor(QWidget* widget);
  ~TWaitCursor();
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
  QWidget* FWidget;
};
