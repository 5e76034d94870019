/*
 * Gives the palette a cream Window colour and has the widget fill its background with it.
 */
#include "UCreamBackground.h"

#include <QWidget>

void SetCreamBackground(QWidget* window) {
  QPalette cream = window->palette();
  cream.setColor(QPalette::Window, QColor(255, 251, 240));
  window->setPalette(cream);
  window->setAutoFillBackground(true);
}
