#pragma once

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "TestEnv.h"

// A crontab command first on the PATH that keeps its table in a file of the
// test's home; removed again with the object.
class TFakeCrontab {
public:
  TFakeCrontab() {
    const QString bin = TTestEnv::Home() + "/fakebin";
    QDir(bin).removeRecursively();
    QDir().mkpath(bin);
    Table = TTestEnv::Home() + "/crontab.table";
    QFile::remove(Table);
    QFile::copy(TTestEnv::SourceDir() + "/tests/unattended/fake-crontab.sh", bin + "/crontab");
    QFile::setPermissions(bin + "/crontab",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    FPath = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ':' + FPath);
    qputenv("FAKE_CRONTAB", Table.toUtf8());
  }
  ~TFakeCrontab() {
    qputenv("PATH", FPath);
    for (const char* v : {"FAKE_CRONTAB", "FAKE_CRONTAB_READ_ERROR", "FAKE_CRONTAB_WRITE_ERROR"})
      qunsetenv(v);
  }

  void Set(const QByteArray& text) {
    QFile f(Table);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QByteArray Get() const {
    QFile f(Table);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
  }

  QString Table;

private:
  QByteArray FPath;
};

// Acts on the modal windows that come up while trigger runs, one act per
// window, in order. Each act runs from the event loop, so it may open the
// next window itself. False when not every act ran.
inline bool WithModals(const std::function<void()>& trigger,
                       std::vector<std::function<void(QWidget*)>> acts) {
  size_t next = 0;
  QList<QPointer<QWidget>> seen;
  QElapsedTimer waited;
  waited.start();
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (next >= acts.size() || waited.elapsed() > 20000) {
      // Nothing more is expected: whatever stays open is closed.
      if (modal && next < acts.size())
        modal->close();
      if (next >= acts.size())
        poll.stop();
      return;
    }
    if (!modal || !modal->isVisible() || seen.contains(QPointer<QWidget>(modal)))
      return;
    seen << modal;
    waited.restart();
    QTimer::singleShot(0, modal, [act = acts[next++], modal] { act(modal); });
  });
  poll.start();
  trigger();
  poll.stop();
  return next == acts.size();
}
