/*
 * Shows a fixed-size dialog whose OK and Cancel set Accepted before closing it. reject goes
 * through CancelBtnClick, so Escape and the close box leave Accepted false too.
 */
#include "UTabRenameDlg.h"

#include "UGuardedSlot.h"

#include "ui_UTabRenameDlg.h"

TTabRenameDlg::TTabRenameDlg(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TTabRenameDlg>()) {
  ui->setupUi(this);
  setFixedSize(size());
  ConnectGuarded(ui->OKBtn, &QPushButton::clicked, this, &TTabRenameDlg::OKBtnClick);
  ConnectGuarded(ui->CancelBtn, &QPushButton::clicked, this, &TTabRenameDlg::CancelBtnClick);
}

TTabRenameDlg::~TTabRenameDlg() = default;

void TTabRenameDlg::OKBtnClick() {
  Accepted = true;
  QDialog::accept();
}

void TTabRenameDlg::CancelBtnClick() {
  Accepted = false;
  QDialog::reject();
}

void TTabRenameDlg::reject() {
  CancelBtnClick();
}
