#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TTarnwickOptionDlg;
}

// The program's own options: whether large-object columns may name the
// exported files, and whether the field editor's first tab follows the
// value's type. OK saves them to config.ini at once.
class TTarnwickOptionDlg : public QDialog {
  Q_OBJECT
public:
  explicit TTarnwickOptionDlg(QWidget* parent = nullptr);
  ~TTarnwickOptionDlg() override;

  void btnOKBtnClick();
  void btnCancelBtnClick();

  std::unique_ptr<Ui::TTarnwickOptionDlg> ui;

private:
  void FormCreate();
};
