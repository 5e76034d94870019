#pragma once

#include <QString>
#include <memory>

#include "UObject.h"

class TOutputer;
class TSessionExecutor;
class TTaskSession;

// Makes, from a task file's path, the session, executor and log outputer
// that run it unattended. The caller owns what it makes.
class TSessionObjectFactory : public TObject {
public:
  virtual bool IsSessionFile(const QString& path) = 0;
  // The session of the file's kind, loaded from it.
  virtual std::unique_ptr<TTaskSession> CreateSession(const QString& path) = 0;
  virtual std::unique_ptr<TSessionExecutor> CreateExecutor(const QString& path) = 0;
  // The executor that checks the task's folder against its column.
  virtual std::unique_ptr<TSessionExecutor> CreateVerifyExecutor(const QString& path) = 0;
  virtual std::unique_ptr<TOutputer> CreateOutputer(const QString& path,
                                                    const QString& logFile) = 0;
};
