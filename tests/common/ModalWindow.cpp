#include "ModalWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

bool WithModal(const std::function<void()>& trigger, const std::function<void(QWidget*)>& act) {
  bool seen = false;
  QWidget* before = QApplication::activeModalWidget();
  QTimer poll;
  poll.setInterval(10);
  QElapsedTimer waited;
  waited.start();
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == before || !modal->isVisible()) {
      if (waited.elapsed() > 10000)
        poll.stop();
      return;
    }
    poll.stop();
    seen = true;
    act(modal);
    if (modal->isVisible())
      modal->close();
    // A window that refused to close (a question answered Cancel) must not
    // leave the test waiting for ever.
    if (modal->isVisible())
      modal->hide();
  });
  poll.start();
  trigger();
  poll.stop();
  return seen;
}
