#pragma once

#include <QString>

#include "UObject.h"

// The three files of an unattended run: the task, its log and the shell
// script that starts this program with both.
class TBatchOptions : public TObject {
public:
  QString ParamName = QStringLiteral("session");
  QString SessionFile;
  QString LogFile;
  QString BatchFile;
  QString ErrorMessage;
  // The program the script starts: this executable unless set.
  QString ProgramFile;

  virtual bool Validate();
  virtual void WriteBatchFile();

  // One word for sh, whatever the text holds.
  static QString ShellQuote(const QString& text);
  // The whole script for the given program and files.
  static QString BatchFileText(const QString& program, const QString& paramName,
                               const QString& sessionFile, const QString& logFile);
};
