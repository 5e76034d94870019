#include "UBatchOptions.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>

#include "UException.h"

bool TBatchOptions::Validate() {
  const std::pair<const QString*, const char*> checks[] = {
      {&SessionFile, "Please enter sessoin file name."},
      {&LogFile, "Please enter log file name."},
      {&BatchFile, "Please enter batch file name."}};
  for (const auto& [value, message] : checks)
    if (value->isEmpty()) {
      ErrorMessage = QLatin1String(message);
      return false;
    }
  // A script for a task that is not there would only fail when it runs,
  // and the logon would go into a new file of its own.
  if (!QFileInfo(SessionFile).isFile()) {
    ErrorMessage = QStringLiteral("The task file \"%1\" does not exist.").arg(SessionFile);
    return false;
  }
  // The script is written over whatever has its name: never the task.
  if (QFileInfo(BatchFile).absoluteFilePath() == QFileInfo(SessionFile).absoluteFilePath()) {
    ErrorMessage = QStringLiteral("The batch file must not be the task file.");
    return false;
  }
  return true;
}

QString TBatchOptions::ShellQuote(const QString& text) {
  // Inside single quotes sh takes every character as it is, the quote
  // itself excepted: that one is closed, escaped and reopened.
  QString quoted = text;
  quoted.replace(u'\'', QLatin1String("'\\''"));
  return u'\'' + quoted + u'\'';
}

QString TBatchOptions::BatchFileText(const QString& program, const QString& paramName,
                                     const QString& sessionFile, const QString& logFile) {
  return QLatin1String("#!/bin/sh\n") + ShellQuote(program) + QLatin1String("  ") + paramName +
         u'=' + ShellQuote(sessionFile) + QLatin1String(" logfile=") + ShellQuote(logFile) + u'\n';
}

void TBatchOptions::WriteBatchFile() {
  // A scheduled run starts in another folder, so every name is absolute.
  const QString program =
      ProgramFile.isEmpty() ? QCoreApplication::applicationFilePath() : ProgramFile;
  const QString fileName = QFileInfo(BatchFile).absoluteFilePath();
  const QByteArray text = BatchFileText(QFileInfo(program).absoluteFilePath(), ParamName,
                                        QFileInfo(SessionFile).absoluteFilePath(),
                                        QFileInfo(LogFile).absoluteFilePath())
                              .toUtf8();
  QSaveFile f(fileName);
  if (!f.open(QIODevice::WriteOnly))
    throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
  const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
  f.setPermissions(ownerOnly);
  if (f.write(text) != text.size() || !f.commit())
    throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, f.errorString()));
  QFile::setPermissions(fileName, ownerOnly);
}
