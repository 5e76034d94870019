#pragma once

#include <memory>

#include "ULobTransferForm.h"

namespace Ui {
class TLobMergeForm;
}

class TLobMerger;

// Merges the LOB values of a table's rows into one file; every run has a
// merger of its own, and the output page keeps the lines of earlier runs.
class TLobMergeForm : public TLobTransferForm {
  Q_OBJECT
public:
  explicit TLobMergeForm(const TTransferContext& context, QWidget* parent = nullptr);
  ~TLobMergeForm() override;

  bool CheckInput() override;
  void RunMerge();

  // Handlers.
  void cbTableChange() override;
  void btnStopClick() override;

  std::unique_ptr<Ui::TLobMergeForm> ui;

private:
  // The [Merge] Separator of config.ini, CR LF without one.
  void SelectConfiguredSeparator();

  TLobMerger* FMerger = nullptr;
};
