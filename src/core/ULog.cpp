/*
 * Keeps a process-wide list of named loggers behind a recursive mutex. GetLogger returns an
 * existing logger by case-insensitive name or creates one, attaching the debug memory log to
 * "Global" when it is created. DetachAppender removes an appender from all of them.
 */
#include "ULog.h"

#include <QMutex>
#include <memory>
#include <utility>
#include <vector>

#include "UDebugHelper.h"
#include "ULogger.h"
#include "UMemoryLogAppender.h"

namespace {

struct TLoggerRegistry {
  QRecursiveMutex Mutex;
  std::vector<std::pair<QString, std::unique_ptr<TLogger>>> Loggers;
};

// Never freed: appenders held in other statics detach themselves during exit.
TLoggerRegistry& Registry() {
  static TLoggerRegistry* registry = new TLoggerRegistry;
  return *registry;
}

} // namespace

TLogger* TLog::GetLogger(const QString& name) {
  TLoggerRegistry& r = Registry();
  QMutexLocker lock(&r.Mutex);
  // Linear scan; the name used on first request is the one stored.
  for (auto& [n, logger] : r.Loggers)
    if (n.compare(name, Qt::CaseInsensitive) == 0)
      return logger.get();
  // Each logger is held by unique_ptr, so the returned pointer stays valid when the vector grows.
  r.Loggers.emplace_back(name, std::make_unique<TLogger>());
  TLogger* created = r.Loggers.back().second.get();
  // Attached only at creation, so the debug log sits on "Global" once.
  if (name.compare(QLatin1String("Global"), Qt::CaseInsensitive) == 0)
    created->AddAppender(TDebugHelper::Appender());
  return created;
}

TLogger* TLog::GetGlobalLogger() {
  return GetLogger(QStringLiteral("Global"));
}

// removeAll leaves loggers that do not hold the appender unchanged.
void TLog::DetachAppender(TLogAppender* appender) {
  TLoggerRegistry& r = Registry();
  QMutexLocker lock(&r.Mutex);
  for (auto& entry : r.Loggers)
    entry.second->RemoveAppender(appender);
}
