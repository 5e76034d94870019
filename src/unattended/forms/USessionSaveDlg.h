#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TSessionSaveDlg;
}

// Lets the user choose the task file a session is saved to, and whether a
// batch file is made for it as well.
class TSessionSaveDlg : public QDialog {
  Q_OBJECT
public:
  explicit TSessionSaveDlg(QWidget* parent = nullptr);
  ~TSessionSaveDlg() override;

  bool Saved = false;
  bool MakeBatch = false;

  // Shows the dialog modally; true when the user chose to save.
  bool Execute();
  bool CheckFileName();

  void btnSaveClick();
  void btnBatchClick();
  void btnCancelClick();

  // Makes this dialog the one the session saver shows.
  static void Install();

  std::unique_ptr<Ui::TSessionSaveDlg> ui;

private:
  void RemovePlaceholder(const QString& name);
};
