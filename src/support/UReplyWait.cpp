/*
 * Blocks in a local event loop without user input until the reply finishes; a single-shot timer
 * aborts the reply when the time runs out.
 */
#include "UReplyWait.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QTimer>

bool TReplyWait::Wait(QNetworkReply* reply, int timeoutMs) {
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  timer.start(timeoutMs);
  // A reply that has already finished would not emit finished again, so the loop is skipped.
  if (!reply->isFinished())
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  // A timer still active means finished came first.
  return !timer.isActive();
}
