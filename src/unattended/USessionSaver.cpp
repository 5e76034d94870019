/*
 * Holds the session-save steps: the yes/no question for changed sessions, the dialog's one-line
 * description, completion of typed file names, and the dialog call that saves to the chosen file.
 * The dialog is a static hook that must be set before ShowSaveDialog, which throws without it.
 */
#include "USessionSaver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "UException.h"
#include "UFileUtils.h"
#include "UMessageService.h"
#include "UStorage.h"
#include "UStringUtils.h"
#include "UTaskSession.h"

TSessionSaver::TSaveDialog TSessionSaver::OnShowSaveDialog;

bool TSessionSaver::ConfirmSaveChanged() {
  return !Session.IsBlank() && Session.IsModified() &&
         TMessageService::ConfirmYesNo(QStringLiteral("Save changed session now?\r\n") +
                                       Session.GetTitle());
}

QString TSessionSaver::DescriptionOf(const TTaskSession& session) {
  QString title = session.GetTitle();
  // A title "Export\r\nTable A" becomes "Save Session (Export  Table A)".
  return QStringLiteral("Save Session (") +
         title.replace(QLatin1String("\r\n"), QLatin1String("  ")) + u')';
}

QString TSessionSaver::CheckFileName(QString& name, const QString& defaultExt) {
  name = Trim(name);
  if (name.isEmpty())
    return QStringLiteral("Please choose/enter Sessoin file.");
  // A name without "/" counts as bare: "my task" with default extension "elt" becomes the
  // documents folder's Sorvanto/my_task.elt.
  if (!name.contains(u'/')) {
    name.replace(u' ', u'_');
    const QString folder = GetDocumentsFolder() + QStringLiteral("/Sorvanto");
    QDir().mkpath(folder);
    name = folder + u'/' + name;
  }
  if (!QFileInfo(name).fileName().contains(u'.'))
    name += u'.' + defaultExt;
  if (QFile::exists(name))
    return QString();
  // Writing an empty text proves the name can be created; an existing file is left as it is.
  const QString error = TryWriteTextFile(name, QString());
  if (error.isEmpty())
    return QString();
  return QStringLiteral("Can not create Session file \"") + name + QStringLiteral("\": ") + error +
         QStringLiteral(", please select another file.");
}

void TSessionSaver::ShowSaveDialog() {
  if (!OnShowSaveDialog)
    throw Exception(QStringLiteral("The session-save dialog is not available."));
  QString fileName = Session.FileName;
  bool makeBatch = false;
  if (OnShowSaveDialog(DescriptionOf(Session), Session, fileName, makeBatch))
    Session.SaveToFile(fileName);
  // This is copied whether or not the session was saved; the caller checks the file itself.
  MakeBatch = makeBatch;
}
