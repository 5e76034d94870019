#pragma once

#include <QString>
#include <functional>

class TMemoryLogAppender;

// The error memory log of a window run: whether errors happened since the
// last report, and the report itself.
class TExceptionStat {
public:
  static void Start();
  static void Stop();
  static TMemoryLogAppender* Appender();
  static bool HasErrors();
  // Shows the error report for the message when errors were logged, then
  // clears the error log.
  static void ReportErrors(const QString& message);
  static void Clear();

  // The error report dialog; set by the window layer.
  static std::function<void(const QString& message)> OnShowExceptionReport;
};
