/*
 * Maps log levels to the tags put before each line, and detaches an appender from every logger
 * when it is destroyed.
 */
#include "ULogAppender.h"

#include "ULog.h"

QString LogLevelTag(LogLevel level) {
  switch (level) {
  case LogLevel::fatal:
    return QStringLiteral("[fatal]\t");
  case LogLevel::error:
    return QStringLiteral("[error]\t");
  case LogLevel::warn:
    return QStringLiteral("[warn]\t");
  case LogLevel::info:
    return QStringLiteral("[info]\t");
  default:
    return QStringLiteral("[debug]\t");
  }
}

// Loggers hold raw pointers, so this keeps them from calling a destroyed appender.
TLogAppender::~TLogAppender() {
  TLog::DetachAppender(this);
}
