/*
 * Opens the derived class's script dialog, either empty or with names proposed from a task file.
 */
#include "UBatchFileCreator.h"

#include "UBatchFileCreateDlg.h"

bool TBatchFileCreator::ShowDialog(QWidget* parent) {
  return CreateDialog(parent)->Execute();
}

bool TBatchFileCreator::ShowDialogFor(const QString& taskFile, QWidget* parent) {
  std::unique_ptr<TBatchFileCreateDlg> dlg = CreateDialog(parent);
  dlg->SetSessionFile(taskFile);
  return dlg->Execute();
}
