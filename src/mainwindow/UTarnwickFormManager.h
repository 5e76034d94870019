#pragma once

#include <QString>
#include <functional>

#include "UMDIFormManager.h"
#include "UTransferContext.h"

class QWidget;

// The frame's child windows and the modal windows of the LOB tools.
class TTarnwickFormManager : public TMDIFormManager {
public:
  using TMDIFormManager::TMDIFormManager;

  // What the transfer dialogs work with; the frame and the application set it.
  TTransferContext Transfer;

  // A new child window with a tab of the caption; null when it could not
  // be created (the pager said so).
  template <class TForm>
  TForm* CreateChild(const std::function<TForm*()>& create, const QString& caption) {
    return static_cast<TForm*>(Pager->AddChild([&] { return create(); }, caption));
  }

  // ".ilt" opens the import dialog, ".elt" the export dialog (any letter
  // case); other files are left alone.
  void OpenTaskFile(const QString& fileName) override;
  virtual void ShowImportDialog(const QString& schema, const QString& table);
  virtual void ShowExportDialog(const QString& schema, const QString& table);
  virtual void ShowMergeDialog();
  virtual void OpenImportTask(const QString& fileName);
  virtual void OpenExportTask(const QString& fileName);
  virtual void ShowScheduledTasks();
  // The debug log, as it is now, in a modal window.
  virtual void ShowLog();

private:
  QWidget* Owner() const;
};
