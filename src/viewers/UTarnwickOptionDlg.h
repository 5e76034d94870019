#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TTarnwickOptionDlg;
}

// The program's own option: whether large-object columns may name the
// exported files. OK saves it to config.ini at once.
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
