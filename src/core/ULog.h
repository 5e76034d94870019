#pragma once

#include <QString>

class TLogger;
class TLogAppender;

// The registry of named loggers; names compare without letter case. The
// "Global" logger is the program log and carries the debug memory log.
class TLog {
public:
  static TLogger* GetLogger(const QString& name);
  static TLogger* GetGlobalLogger();
  static void DetachAppender(TLogAppender* appender);
};
