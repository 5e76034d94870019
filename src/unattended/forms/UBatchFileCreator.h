#pragma once

#include <QString>
#include <memory>

#include "UObject.h"

class QWidget;
class TBatchFileCreateDlg;

// Writes the script that runs a task unattended, through its dialog.
class TBatchFileCreator : public TObject {
public:
  // The command-line key of the task file.
  QString ParamName = QStringLiteral("task");

  virtual std::unique_ptr<TBatchFileCreateDlg> CreateDialog(QWidget* parent) = 0;
  // The dialog with empty names; true when a script was written.
  bool ShowDialog(QWidget* parent = nullptr);
  // The dialog for a saved task file, the other names proposed from it.
  bool ShowDialogFor(const QString& taskFile, QWidget* parent = nullptr);
};
