#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class TBatchOptions;

// The dialog that collects a script's three file names.
class TBatchFileCreateDlg : public QDialog {
  Q_OBJECT
public:
  using QDialog::QDialog;

  // Whether a script was written.
  bool Created = false;

  // Shows the dialog modally; true when a script was written.
  virtual bool Execute() = 0;
  // "task" names the task file as such; other names change nothing.
  void SetParamName(const QString& name);
  // The task file, with the log and script names proposed from it.
  void SetSessionFile(const QString& path);

protected:
  // Set by the derived form once its controls exist.
  QLabel* lblSessionFile = nullptr;
  QLineEdit* edtSessionFile = nullptr;
  QLineEdit* edtLogFile = nullptr;
  QLineEdit* edtBatchFile = nullptr;
  TBatchOptions* FOptions = nullptr;
};
