#pragma once

#include "UBatchFileCreator.h"

class TDBLogonOption;

// Scripts whose task files carry the logon of the running program.
class TLogonBatchFileCreator : public TBatchFileCreator {
public:
  TDBLogonOption* SourceLogonOption = nullptr; // not owned
  TDBLogonOption* TargetLogonOption = nullptr; // not owned

  std::unique_ptr<TBatchFileCreateDlg> CreateDialog(QWidget* parent) override;
};
