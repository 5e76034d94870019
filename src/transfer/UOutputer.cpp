/*
 * Appends lines to the log file when one is set. When that fails, it falls back to standard error,
 * giving the reason only once per outputer.
 */
#include "UOutputer.h"

#include <cstdio>

#include "UCommandLine.h"
#include "UException.h"
#include "UFileLogAppender.h"

void TOutputer::Output(const QString& text) {
  if (LogFileName.isEmpty())
    return;
  try {
    AppendLineToFile(LogFileName, text);
  } catch (const std::exception& e) {
    WriteLostLogLine(text, ExceptionMessage(e), FLogWriteFailed);
  }
}

void WriteLostLogLine(const QString& text, const QString& reason, bool& reported) {
  if (!reported)
    std::fprintf(stderr, "%s: %s\n", qPrintable(TCommandLine::ProgramName()), qPrintable(reason));
  reported = true;
  std::fprintf(stderr, "%s\n", qPrintable(text));
  std::fflush(stderr);
}
