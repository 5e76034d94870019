#pragma once

#include <QString>

class TMemoryLogAppender;

// The debug memory log: everything the "Global" logger receives, kept to
// 524,288 characters for the log viewer and error reports.
class TDebugHelper {
public:
  static TMemoryLogAppender* Appender();
  static QString GetDebugLogText();
  static void ClearDebugLog();
};
