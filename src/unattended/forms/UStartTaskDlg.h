#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TStartTaskDlg;
}

class QMenu;
class TMRUList;

// The launcher: start a new export or import, load a saved task or one of
// the recent ones, or go on to the data. The dialog only records the
// choice; the main window carries it out once the dialog is closed.
class TStartTaskDlg : public QDialog {
  Q_OBJECT
public:
  enum class TCommand {
    None,
    NewImport,
    NewExport,
    LoadImportTask,
    LoadExportTask,
    OpenImportTask,
    OpenExportTask
  };

  explicit TStartTaskDlg(QWidget* parent = nullptr);
  ~TStartTaskDlg() override;

  TCommand Command = TCommand::None;
  // The recent task chosen (OpenImportTask, OpenExportTask).
  QString TaskFile;

  void chkNotShowClick();
  QMenu* pmImportTasks;
  QMenu* pmExportTasks;
  std::unique_ptr<Ui::TStartTaskDlg> ui;

private:
  void Choose(TCommand command, const QString& taskFile = QString());
  void FillRecent(const QString& key, QMenu* menu, TCommand command);
};
