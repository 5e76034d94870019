/*
 * Shows two program settings as check boxes. FormCreate copies the current TTarnwickSettings
 * values into the boxes when the dialog is built. OK copies the boxes back, saves and accepts, and
 * Cancel rejects without touching the settings.
 */
#include "UTarnwickOptionDlg.h"
#include "ui_UTarnwickOptionDlg.h"

#include "UGuardedSlot.h"
#include "UTarnwickSettings.h"

TTarnwickOptionDlg::TTarnwickOptionDlg(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TTarnwickOptionDlg>()) {
  ui->setupUi(this);
  ConnectGuarded(ui->btnOKBtn, &QPushButton::clicked, this, &TTarnwickOptionDlg::btnOKBtnClick);
  ConnectGuarded(ui->btnCancelBtn, &QPushButton::clicked, this,
                 &TTarnwickOptionDlg::btnCancelBtnClick);
  FormCreate();
}

TTarnwickOptionDlg::~TTarnwickOptionDlg() = default;

void TTarnwickOptionDlg::FormCreate() {
  ui->chkUseLobValueAsName->setChecked(TTarnwickSettings::UseLobValueAsName);
  ui->chkTabFromContent->setChecked(TTarnwickSettings::TabFromContent);
}

void TTarnwickOptionDlg::btnOKBtnClick() {
  TTarnwickSettings::UseLobValueAsName = ui->chkUseLobValueAsName->isChecked();
  TTarnwickSettings::TabFromContent = ui->chkTabFromContent->isChecked();
  // The values are set and saved before accept, so a caller that reads the settings after exec
  // finds them already in place.
  TTarnwickSettings::Save();
  accept();
}

void TTarnwickOptionDlg::btnCancelBtnClick() {
  reject();
}
