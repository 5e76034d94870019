/*
 * Keeps one error-level memory log attached to the global logger. Start creates it, HasErrors and
 * ReportErrors read it, and Stop frees it.
 */
#include "UExceptionStat.h"

#include <memory>

#include "ULog.h"
#include "ULogger.h"
#include "UMemoryLogAppender.h"

std::function<void(const QString&)> TExceptionStat::OnShowExceptionReport;

namespace {
std::unique_ptr<TMemoryLogAppender>& ErrorLog() {
  static std::unique_ptr<TMemoryLogAppender> log;
  return log;
}
} // namespace

void TExceptionStat::Start() {
  auto& log = ErrorLog();
  // A second Start replaces the previous log; destroying it detaches it from every logger, so the
  // global logger keeps no freed appender.
  log = std::make_unique<TMemoryLogAppender>();
  log->SetErrorLevel();
  log->MaxTextSize = 1024;
  TLog::GetGlobalLogger()->AddAppender(log.get());
}

void TExceptionStat::Stop() {
  ErrorLog().reset();
}

TMemoryLogAppender* TExceptionStat::Appender() {
  return ErrorLog().get();
}

bool TExceptionStat::HasErrors() {
  // False before Start and after Stop, when no log exists.
  return ErrorLog() && !ErrorLog()->GetText().isEmpty();
}

void TExceptionStat::ReportErrors(const QString& message) {
  if (!HasErrors())
    return;
  if (OnShowExceptionReport)
    OnShowExceptionReport(message);
  Clear();
}

void TExceptionStat::Clear() {
  if (ErrorLog())
    ErrorLog()->Clear();
}
