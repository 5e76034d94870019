#pragma once

#include <memory>

#include "ULobTransferForm.h"

namespace Ui {
class TLobExportForm;
}

class TFieldTypesInfo;
class TLobExportSession;
class TLobExportSessionExecutor;

// The export dialog: edits an export session, runs it with progress, stops
// it and saves it as an export task.
class TLobExportForm : public TLobTransferForm {
  Q_OBJECT
public:
  explicit TLobExportForm(const TTransferContext& context, QWidget* parent = nullptr);
  ~TLobExportForm() override;

  void ControlsToSession() override;
  void SessionToControls() override;
  void FillFieldLists(const TFieldTypesInfo& lists);
  void FieldListsFromQuery(const QString& sql);
  QString QueryText() const;
  bool CheckInput() override;
  void RunExport() { RunTask(); }
  TLobExportSession& Session() const { return *FSession; }

  // Handlers.
  void cbTableChange() override;
  void rgFromTypeClick();
  void rgExtClick();
  void rgSubFoldersClick();
  void btnShowLobClick();

  std::unique_ptr<Ui::TLobExportForm> ui;

private:
  bool QueryMode() const;
  std::unique_ptr<TLobExportSession> FSession;
  std::unique_ptr<TLobExportSessionExecutor> FExecutor;
};
