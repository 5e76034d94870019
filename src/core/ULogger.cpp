/*
 * A list of appenders behind a recursive lock, passing each message to those whose threshold it
 * reaches.
 */
#include "ULogger.h"

void TLogger::AddAppender(TLogAppender* appender) {
  QMutexLocker lock(&FMutex);
  FAppenders.append(appender);
}

void TLogger::RemoveAppender(TLogAppender* appender) {
  QMutexLocker lock(&FMutex);
  FAppenders.removeAll(appender);
}

void TLogger::Log(LogLevel level, const QString& message) {
  QMutexLocker lock(&FMutex);
  // Iterating a copy keeps the loop valid if an appender adds or removes appenders on this thread
  // while the lock is held.
  const QList<TLogAppender*> appenders = FAppenders;
  for (TLogAppender* a : appenders)
    if (static_cast<int>(a->Level) <= static_cast<int>(level))
      a->Append(LogLevelTag(level) + message);
}
