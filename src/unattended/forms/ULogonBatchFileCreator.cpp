/*
 * Builds the logon script dialog and hands it this creator's source and target logon options and
 * its parameter name before the dialog is shown.
 */
#include "ULogonBatchFileCreator.h"

#include "ULogonBatchFileCreateDlg.h"
#include "ULogonBatchOptions.h"

std::unique_ptr<TBatchFileCreateDlg> TLogonBatchFileCreator::CreateDialog(QWidget* parent) {
  auto dlg = std::make_unique<TLogonBatchFileCreateDlg>(parent);
  dlg->Options()->SourceLogonOption = SourceLogonOption;
  dlg->Options()->TargetLogonOption = TargetLogonOption;
  dlg->SetParamName(ParamName);
  return dlg;
}
