#pragma once

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// Runs action on the first modal window with the object name once it shows
// (ShowExceptionReport and friends block in their own event loop). Gives up
// after timeoutMs, closing whatever modal window is there so a failing test
// cannot hang.
inline void WhenModal(const QString& name, std::function<void(QWidget*)> action,
                      int timeoutMs = 10000) {
  auto timer = std::make_shared<QTimer>();
  auto waited = std::make_shared<int>(0);
  timer->setInterval(20);
  QObject::connect(timer.get(), &QTimer::timeout, [timer, waited, name, action, timeoutMs] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->objectName() == name) {
      timer->stop();
      action(modal);
      return;
    }
    *waited += 20;
    if (*waited > timeoutMs) {
      timer->stop();
      if (modal)
        modal->close();
    }
  });
  timer->start();
}

QString ReadAll(const QString& file);
// The files of the newest report folder, name -> content.
QString NewestReportFolder();
void WriteConfig(const QString& section, const QString& key, const QString& value);
