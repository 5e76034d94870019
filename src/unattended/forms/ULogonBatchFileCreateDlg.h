#pragma once

#include <memory>

#include "UBatchFileCreateDlg.h"

namespace Ui {
class TLogonBatchFileCreateDlg;
}
class TLogonBatchOptions;
class TScheduledTasksForm;

// The script dialog that stores the logon in the task file and shows which
// logon that is (the password masked).
class TLogonBatchFileCreateDlg : public TBatchFileCreateDlg {
  Q_OBJECT
public:
  explicit TLogonBatchFileCreateDlg(QWidget* parent = nullptr);
  ~TLogonBatchFileCreateDlg() override;

  TLogonBatchOptions* Options() const { return FLogonOptions.get(); }
  bool Execute() override;

  void btnOKClick();
  void btnScheduleTaskClick();
  void btnCancelClick();

  std::unique_ptr<Ui::TLogonBatchFileCreateDlg> ui;

protected:
  // Escape and the close box count as Cancel.
  void reject() override;

private:
  // Writes the task's logon and the script; false (after saying why) when
  // a value is missing.
  bool CreateBatch();
  void Browse(QLabel* label, QLineEdit* edit, bool save, const QString& filter,
              const QString& suffix);

  std::unique_ptr<TLogonBatchOptions> FLogonOptions;
  TScheduledTasksForm* FTaskList; // a child window
};
