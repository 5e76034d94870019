/*
 * Centres a window on its parent's top-level window or on its screen.
 */
#include "UWindowPlace.h"

#include <QScreen>
#include <QWidget>

void TWindowPlace::CentreOnParent(QWidget* window) {
  QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
  QRect area;
  // A hidden parent is skipped; with no screen either, the window stays where it is.
  if (parent && parent->isVisible())
    area = parent->frameGeometry();
  else if (QScreen* screen = window->screen())
    area = screen->availableGeometry();
  else
    return;
  QRect r = window->frameGeometry();
  r.moveCenter(area.center());
  window->move(r.topLeft());
}
