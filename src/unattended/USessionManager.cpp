/*
 * Saves task sessions through TSessionSaver and, after a save, hands a file that exists to the
 * batch-file creator.
 */
#include "USessionManager.h"

#include <QFile>

#include "USessionSaver.h"
#include "UTaskSession.h"

bool TSessionManager::ConfirmSaveChanged(TTaskSession& session) {
  return TSessionSaver(session).ConfirmSaveChanged();
}

bool TSessionManager::SaveSession(TTaskSession& session) {
  TSessionSaver saver(session);
  saver.ShowSaveDialog();
  // This tests the file, not the dialog's answer: a cancelled dialog over a file saved earlier
  // still counts.
  const bool exists = !session.FileName.isEmpty() && QFile::exists(session.FileName);
  if (exists && saver.MakeBatch && OnMakeBatchFile)
    OnMakeBatchFile(session.FileName);
  return exists;
}
