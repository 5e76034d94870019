#pragma once

#include "USessionObjectFactory.h"

class TLobObjectFactory;

// The session objects of this program: ".elt" export tasks and ".ilt"
// import tasks (letter case ignored).
class TTarnwickSessionObjectFactory : public TSessionObjectFactory {
public:
  explicit TTarnwickSessionObjectFactory(TLobObjectFactory& lobFactory) : FLobFactory(lobFactory) {}

  bool IsSessionFile(const QString& path) override;
  std::unique_ptr<TTaskSession> CreateSession(const QString& path) override;
  std::unique_ptr<TSessionExecutor> CreateExecutor(const QString& path) override;
  std::unique_ptr<TSessionExecutor> CreateVerifyExecutor(const QString& path) override;
  std::unique_ptr<TOutputer> CreateOutputer(const QString& path, const QString& logFile) override;

  // The text from the last "." of the file name part on, in lower case;
  // empty without one.
  static QString ExtensionOf(const QString& path);

private:
  TLobObjectFactory& FLobFactory;
};
