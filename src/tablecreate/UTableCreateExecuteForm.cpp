/*
 * A modal window showing the generated DDL in an editable editor; the first button runs the text
 * as it stands and the second cancels. Run builds the statements, waits for the window to close
 * and returns FResult as the buttons last set it.
 */
#include "UTableCreateExecuteForm.h"

#include "UMessageService.h"
#include "USqlEditor.h"
#include "UTableCreator.h"
#include "ui_UTableCreateExecuteForm.h"

TTableCreateExecuteForm::TTableCreateExecuteForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TTableCreateExecuteForm>()) {
  ui->setupUi(this);
  SetupSqlEditor(ui->edtSql, false);
  connect(ui->BitBtn1, &QPushButton::clicked, this, &TTableCreateExecuteForm::BitBtn1Click);
  connect(ui->BitBtn2, &QPushButton::clicked, this, &TTableCreateExecuteForm::BitBtn2Click);
}

TTableCreateExecuteForm::~TTableCreateExecuteForm() = default;

QString TTableCreateExecuteForm::Run(TTableInfo* tableInfo) {
  FTableCreator->BuildStatements(tableInfo);
  ui->edtSql->setText(FTableCreator->GetSqlText());
  exec();
  return FResult;
}

void TTableCreateExecuteForm::BitBtn1Click() {
  // The edited text is what runs, not the statements as built, so changes made here reach the
  // database.
  if (FTableCreator->ExecuteDdl(ui->edtSql->text())) {
    FResult = QStringLiteral("created");
    accept();
    return;
  }
  // The window stays open so the text can be corrected and run again.
  FResult = QStringLiteral("failed");
  TMessageService::Error(FTableCreator->LastError(), this);
}

void TTableCreateExecuteForm::BitBtn2Click() {
  FResult = QStringLiteral("canceled");
  reject();
}
