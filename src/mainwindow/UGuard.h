#pragma once

#include <functional>

// Runs a user command. An error it raises goes to the application's handler
// (logged and shown once) instead of unwinding through the toolkit's event
// dispatch; the window stays as it was.
void GuardedCall(const std::function<void()>& command);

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
