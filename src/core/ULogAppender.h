#pragma once

#include <QString>
#include <cstdint>

enum class LogLevel : std::uint8_t { debug = 0, info = 1, warn = 2, error = 3, fatal = 4 };

// "[debug]\t" ... "[fatal]\t"; any other value gets the debug tag.
QString LogLevelTag(LogLevel level);

// A sink with a level threshold. Loggers do not own their appenders; an
// appender takes itself off every logger when it is destroyed.
class TLogAppender {
public:
  TLogAppender() = default;
  TLogAppender(const TLogAppender&) = delete;
  TLogAppender& operator=(const TLogAppender&) = delete;
  virtual ~TLogAppender();

  LogLevel Level = LogLevel::debug;
  void SetDebugLevel() { Level = LogLevel::debug; }
  void SetInfoLevel() { Level = LogLevel::info; }
  void SetErrorLevel() { Level = LogLevel::error; }

  virtual void Append(const QString& line) = 0;
};
