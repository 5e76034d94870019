#pragma once

#include <QList>
#include <QMutex>
#include <QString>

#include "ULogAppender.h"

class TLogger {
public:
  void AddAppender(TLogAppender* appender);
  void RemoveAppender(TLogAppender* appender);
  // Passes tag + message to every appender whose threshold the level reaches,
  // in the order they were added. A file appender's write error propagates.
  void Log(LogLevel level, const QString& message);
  void Debug(const QString& message) { Log(LogLevel::debug, message); }
  void Info(const QString& message) { Log(LogLevel::info, message); }
  void Error(const QString& message) { Log(LogLevel::error, message); }

private:
  QList<TLogAppender*> FAppenders;
  QRecursiveMutex FMutex;
};
