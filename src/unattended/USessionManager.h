#pragma once

#include <QString>
#include <functional>

class TTaskSession;

// Saves task sessions for the transfer dialogs; lives as long as the
// application object.
class TSessionManager {
public:
  // Whether a changed session is to be saved (asked only for a session
  // that is not blank and is modified).
  static bool ConfirmSaveChanged(TTaskSession& session);
  // Lets the user save the session; when the file exists afterwards and a
  // batch file was asked for, hands the file to OnMakeBatchFile. Returns
  // whether the session's file exists.
  bool SaveSession(TTaskSession& session);

  // The batch-file creator's dialog for a task file.
  std::function<void(const QString& taskFile)> OnMakeBatchFile;
};
