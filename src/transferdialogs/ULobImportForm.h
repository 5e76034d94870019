#pragma once

#include <memory>

#include "ULobTransferForm.h"

namespace Ui {
class TLobImportForm;
}

class TLobImportSession;
class TLobImportSessionExecutor;

// The import dialog: edits an import session, runs it with progress, stops
// it and saves it as an import task.
class TLobImportForm : public TLobTransferForm {
  Q_OBJECT
public:
  explicit TLobImportForm(const TTransferContext& context, QWidget* parent = nullptr);
  ~TLobImportForm() override;

  void ControlsToSession() override;
  void SessionToControls() override;
  bool CheckInput() override;
  void RunImport() { RunTask(); }
  TLobImportSession& Session() const { return *FSession; }

  // Handlers.
  void cbTableChange() override;
  void rgExtClick();
  void chkFolderFieldClick();
  void rgImportTypeClick();
  void chkBatchCommitClick();

  std::unique_ptr<Ui::TLobImportForm> ui;

private:
  std::unique_ptr<TLobImportSession> FSession;
  std::unique_ptr<TLobImportSessionExecutor> FExecutor;
};
