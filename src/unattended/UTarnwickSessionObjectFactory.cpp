/*
 * Chooses session, executor and verify-executor classes by the task file's extension: ".ilt" gives
 * import classes and ".elt" export classes. CreateSession falls back to an export session for any
 * other extension, while both executor makers return null for it. Every outputer is a log outputer
 * writing to the given file.
 */
#include "UTarnwickSessionObjectFactory.h"

#include "ULobExportSession.h"
#include "ULobExportSessionExecutor.h"
#include "ULobImportSession.h"
#include "ULobImportSessionExecutor.h"
#include "ULobVerifySessionExecutor.h"
#include "ULogConvertOutputer.h"

namespace {
const QLatin1String ExportExt(".elt");
const QLatin1String ImportExt(".ilt");
} // namespace

QString TTarnwickSessionObjectFactory::ExtensionOf(const QString& path) {
  // A dot inside a folder name does not count: "/a.b/task" gives an empty extension.
  const int dot = path.lastIndexOf(u'.');
  // Task files copied from other systems often come as E2.ELT.
  return dot > path.lastIndexOf(u'/') ? path.mid(dot).toLower() : QString();
}

bool TTarnwickSessionObjectFactory::IsSessionFile(const QString& path) {
  const QString ext = ExtensionOf(path);
  return ext == ExportExt || ext == ImportExt;
}

std::unique_ptr<TTaskSession> TTarnwickSessionObjectFactory::CreateSession(const QString& path) {
  std::unique_ptr<TTaskSession> session;
  if (ExtensionOf(path) == ImportExt)
    session = std::make_unique<TLobImportSession>();
  else
    session = std::make_unique<TLobExportSession>();
  session->LoadFromFile(path);
  // A run needs what an unfinished task saved from a dialog may lack.
  session->CheckRunnable();
  return session;
}

std::unique_ptr<TSessionExecutor>
TTarnwickSessionObjectFactory::CreateExecutor(const QString& path) {
  const QString ext = ExtensionOf(path);
  if (ext == ImportExt)
    return std::make_unique<TLobImportSessionExecutor>(FLobFactory);
  if (ext == ExportExt)
    return std::make_unique<TLobExportSessionExecutor>(FLobFactory);
  // An unknown extension yields null rather than an exception.
  return nullptr;
}

std::unique_ptr<TSessionExecutor>
TTarnwickSessionObjectFactory::CreateVerifyExecutor(const QString& path) {
  const QString ext = ExtensionOf(path);
  // A blank session of the matching kind picks the verifier, which the verify executor then owns
  // as its converter.
  if (ext == ImportExt)
    return std::make_unique<TLobVerifySessionExecutor>(FLobFactory, TLobImportSession());
  if (ext == ExportExt)
    return std::make_unique<TLobVerifySessionExecutor>(FLobFactory, TLobExportSession());
  return nullptr;
}

std::unique_ptr<TOutputer> TTarnwickSessionObjectFactory::CreateOutputer(const QString& path,
                                                                         const QString& logFile) {
  // The path plays no part here; the log file is the only setting.
  auto outputer = std::make_unique<TLogConvertOutputer>();
  outputer->SetLogFile(logFile);
  return outputer;
}
