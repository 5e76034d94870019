#include "UPostgresLogonForm.h"

#include "ui_UPostgresLogonForm.h"

#include "UDBObjectFactory.h"
#include "UGuardedSlot.h"
#include "UMessageService.h"
#include "UPgConnection.h"
#include "UPostgresDBLogonOption.h"
#include "UStringUtils.h"
#include "UUniDBDictionary.h"

TPostgresLogonForm::TPostgresLogonForm(QObject* owner)
    : TDBLogonForm(qobject_cast<QWidget*>(owner)), ui(std::make_unique<Ui::PostgresLogonForm>()) {
  ui->setupUi(this);
  setObjectName(QStringLiteral("PostgresLogonForm"));
  setFixedSize(394, 328);
  ConnectGuarded(ui->cbbDatabase, &TDropDownComboBox::dropDown, this,
                 &TPostgresLogonForm::cbbDatabaseDropDown);
}

TPostgresLogonForm::~TPostgresLogonForm() = default;

void TPostgresLogonForm::ConnectionChanged(TPgConnection*) {
  LoadRecentLogons();
  if (ui->cbbRecentDatabases->count() == 0)
    ui->edServer->setText(QStringLiteral("localhost"));
}

bool TPostgresLogonForm::ValidateInput() {
  if (!ui->edServer->text().isEmpty())
    return true;
  TMessageService::Information(QStringLiteral("Please input Server."), this);
  if (ui->edServer->isEnabled() && ui->edServer->isVisible())
    ui->edServer->setFocus();
  return false;
}

void TPostgresLogonForm::LoadFromOption(TDBLogonOption* option) {
  auto* o = static_cast<TPostgresDBLogonOption*>(option);
  ui->edUsername->setText(o->Username);
  ui->edPassword->setText(o->Password);
  ui->chkSavePassword->setChecked(o->SavePassword);
  ui->edServer->setText(o->Server);
  ui->edtPort->setValue(StrToIntDef(o->Port, 5432));
  ui->cbbDatabase->setCurrentText(o->Database);
  ui->chkUseUnicode->setChecked(TLogonOption::UseUnicodeAsBool(o->UseUnicode));
}

void TPostgresLogonForm::SaveToOption(TDBLogonOption* option) {
  auto* o = static_cast<TPostgresDBLogonOption*>(option);
  o->Username = Trim(ui->edUsername->text());
  o->Password = Trim(ui->edPassword->text());
  o->Server = Trim(ui->edServer->text());
  o->Database = Trim(ui->cbbDatabase->currentText());
  o->SavePassword = ui->chkSavePassword->isChecked();
  o->Port = ui->edtPort->text();
  o->UseUnicode = ui->chkUseUnicode->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
}

void TPostgresLogonForm::LoadDatabaseList() {
  if (!TestServerConnection())
    return;
  const QString text = ui->cbbDatabase->currentText();
  QStringList names;
  {
    std::unique_ptr<TDBDictionary> reader = TDBObjectFactory::CreateDictionary(Connection());
    if (auto* uni = dynamic_cast<TUniDBDictionary*>(reader.get()))
      names = uni->GetDatabases();
  }
  // The tunnel keeps running; only the probing connection ends.
  Connection()->Close();
  ui->cbbDatabase->clear();
  ui->cbbDatabase->addItems(names);
  if (names.isEmpty())
    return;
  int index = 0;
  for (int i = 0; i < names.size(); ++i)
    if (names[i].compare(text, Qt::CaseInsensitive) == 0) {
      index = i;
      break;
    }
  ui->cbbDatabase->setCurrentIndex(index);
}

void TPostgresLogonForm::cbbDatabaseDropDown() {
  if (ui->cbbDatabase->currentText() == LastDatabaseText && DatabaseListLoaded)
    return;
  // A failed listing is reported like any failed command; the box then
  // counts as loaded for its text, as after a listing.
  GuardedCall([this] { LoadDatabaseList(); }, this);
  LastDatabaseText = ui->cbbDatabase->currentText();
  DatabaseListLoaded = true;
}
