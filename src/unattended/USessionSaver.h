#pragma once

#include <QString>
#include <functional>

class TTaskSession;

// Asks whether a changed session is to be saved, and saves a session to
// the task file the user picks in the session-save dialog.
class TSessionSaver {
public:
  explicit TSessionSaver(TTaskSession& session) : Session(session) {}

  // True when the session is not blank, is modified and the user answers
  // Yes to "Save changed session now?".
  bool ConfirmSaveChanged();
  // Shows the session-save dialog and saves the session to the file chosen
  // there; MakeBatch tells whether a batch file was asked for as well.
  void ShowSaveDialog();

  TTaskSession& Session;
  bool MakeBatch = false;

  // The dialog's description line: the title on one line.
  static QString DescriptionOf(const TTaskSession& session);
  // Completes a typed task-file name: a bare name goes to the "Sorvanto"
  // folder of the documents folder (blanks become "_"), a name without
  // extension gets the default one, and a file that does not exist yet is
  // created empty to prove it can be. Returns the message to show when the
  // name cannot be used, else empty.
  static QString CheckFileName(QString& name, const QString& defaultExt);

  // The session-save dialog, supplied by the dialogs: shows the
  // description, lets the user edit fileName (checked with CheckFileName)
  // and returns whether to save; sets makeBatch for "Save & Make Batch File".
  using TSaveDialog = std::function<bool(const QString& description, const TTaskSession& session,
                                         QString& fileName, bool& makeBatch)>;
  static TSaveDialog OnShowSaveDialog;
};
