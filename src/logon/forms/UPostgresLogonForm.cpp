/*
 * The PostgreSQL logon dialog: it fills TPostgresDBLogonOption from its boxes (server, service
 * entry, SSL files, SSH frame) and back again. It can list the server's databases by probing a
 * connection without a database. A non-empty service entry stands in for server, port and
 * database: those boxes are greyed out and their stored values are cleared. The SSH tunnel can be
 * tested from the SSH frame's button through TDBLogonForm::TestSSHTunnel.
 */
#include "UPostgresLogonForm.h"

#include "ui_UPostgresLogonForm.h"

#include "UBrowseEdit.h"
#include "UDBObjectFactory.h"
#include "UGuardedSlot.h"
#include "UMessageService.h"
#include "UPgConnection.h"
#include "UPostgresDBLogonOption.h"
#include "USSHOptionFrame.h"
#include "UStringUtils.h"
#include "UUniDBDictionary.h"

TPostgresLogonForm::TPostgresLogonForm(QObject* owner)
    : TDBLogonForm(qobject_cast<QWidget*>(owner)), ui(std::make_unique<Ui::PostgresLogonForm>()) {
  ui->setupUi(this);
  setObjectName(QStringLiteral("PostgresLogonForm"));
  setFixedSize(470, 470);
  ui->pgcLogon->setCurrentIndex(0);
  ui->cbbSSLMode->addItems(TPostgresDBLogonOption::SSLModes());
  ui->cbbSSLMode->setCurrentText(QStringLiteral("prefer"));
  for (TBrowseEdit* edit : {ui->edSSLRootCert, ui->edSSLCert, ui->edSSLKey}) {
    edit->Kind = TBrowseEdit::TKind::OpenFile;
    edit->Filter = QStringLiteral("Certificates and keys (*.crt *.pem *.key);;All files (*)");
  }
  ui->lblSSLHint->setText(
      QStringLiteral("verify-full checks that the server's certificate is signed by the root "
                     "certificate and names the server; verify-ca only checks the signature. "
                     "Empty boxes: libpq's files in ~/.postgresql."));
  // libpq reads the password file when the box is left empty.
  const QString passFile = qEnvironmentVariable("PGPASSFILE");
  // The placeholder names the file libpq would read: PGPASSFILE if set, otherwise ~/.pgpass.
  ui->edPassword->setPlaceholderText(
      QStringLiteral("empty: taken from %1")
          .arg(passFile.isEmpty() ? QStringLiteral("~/.pgpass") : passFile));
  ConnectGuarded(ui->cbbDatabase, &TDropDownComboBox::dropDown, this,
                 &TPostgresLogonForm::cbbDatabaseDropDown);
  ConnectGuarded(ui->frmSSH->TestButton(), &QPushButton::clicked, this,
                 [this] { TestSSHTunnel(); });
  // Not guarded, unlike the other handlers; it only enables or disables boxes.
  connect(ui->edService, &QLineEdit::textChanged, this, &TPostgresLogonForm::UpdateServiceControls);
}

TPostgresLogonForm::~TPostgresLogonForm() = default;

void TPostgresLogonForm::ConnectionChanged(TPgConnection*) {
  LoadRecentLogons();
  // A first run with no remembered logons starts from localhost.
  if (ui->cbbRecentDatabases->count() == 0)
    ui->edServer->setText(QStringLiteral("localhost"));
}

void TPostgresLogonForm::UpdateServiceControls() {
  // A service entry names the server, its port and the database.
  const bool own = Trim(ui->edService->text()).isEmpty();
  for (QWidget* w : std::initializer_list<QWidget*>{ui->lbServer, ui->edServer, ui->lblPort,
                                                    ui->edtPort, ui->lbDatabase, ui->cbbDatabase})
    w->setEnabled(own);
}

void TPostgresLogonForm::SSHPassphraseKept(const QString& passphrase) {
  ui->frmSSH->SetKeyPassphrase(passphrase);
}

bool TPostgresLogonForm::ValidateInput() {
  // Either a server or a service entry is enough. The server text is not trimmed here, so a box of
  // spaces passes.
  if (!ui->edServer->text().isEmpty() || !Trim(ui->edService->text()).isEmpty())
    return true;
  TMessageService::Information(QStringLiteral("Please input Server."), this);
  // Focus is moved only when the box can take it, for example not while another tab page is shown.
  if (ui->edServer->isEnabled() && ui->edServer->isVisible())
    ui->edServer->setFocus();
  return false;
}

void TPostgresLogonForm::LoadFromOption(TDBLogonOption* option) {
  // The caller must pass a TPostgresDBLogonOption; the cast is not checked.
  auto* o = static_cast<TPostgresDBLogonOption*>(option);
  ui->edUsername->setText(o->Username);
  ui->edPassword->setText(o->Password);
  ui->chkSavePassword->setChecked(o->SavePassword);
  ui->edServer->setText(o->Server);
  // A stored port that is not a number shows as 5432.
  ui->edtPort->setValue(StrToIntDef(o->Port, 5432));
  ui->cbbDatabase->setCurrentText(o->Database);
  ui->chkUseUnicode->setChecked(TLogonOption::UseUnicodeAsBool(o->UseUnicode));
  ui->edService->setText(o->Service);
  ui->cbbSSLMode->setCurrentText(o->SSLMode);
  ui->edSSLRootCert->setText(o->SSLRootCert);
  ui->edSSLCert->setText(o->SSLCert);
  ui->edSSLKey->setText(o->SSLKey);
  ui->frmSSH->LoadFromOption(*o->SSHOption(), o->UseSSH);
  // Called directly because setText fires textChanged only when the text actually changes.
  UpdateServiceControls();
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
  o->Service = Trim(ui->edService->text());
  if (!o->Service.isEmpty()) {
    // The entry's own values, not the boxes it greys out.
    o->Server.clear();
    o->Port = QStringLiteral("0");
    o->Database.clear();
  }
  o->SSLMode = ui->cbbSSLMode->currentText();
  o->SSLRootCert = Trim(ui->edSSLRootCert->text());
  o->SSLCert = Trim(ui->edSSLCert->text());
  o->SSLKey = Trim(ui->edSSLKey->text());
  // The frame writes its settings into the SSH option and returns whether the tunnel is used.
  o->UseSSH = ui->frmSSH->SaveToOption(*o->SSHOption());
}

void TPostgresLogonForm::LoadDatabaseList() {
  // When the probe fails, the list and the typed text stay as they were.
  if (!TestServerConnection())
    return;
  const QString text = ui->cbbDatabase->currentText();
  QStringList names;
  {
    // The reader is destroyed at the end of this block, before the connection is closed; only a
    // TUniDBDictionary provides names.
    std::unique_ptr<TDBDictionary> reader = TDBObjectFactory::CreateDictionary(Connection());
    if (auto* uni = dynamic_cast<TUniDBDictionary*>(reader.get()))
      names = uni->GetDatabases();
  }
  // The tunnel keeps running; only the probing connection ends.
  Connection()->Close();
  ui->cbbDatabase->clear();
  ui->cbbDatabase->addItems(names);
  // An empty result leaves the box empty and drops the typed text.
  if (names.isEmpty())
    return;
  int index = 0;
  // Reselects the typed database, ignoring letter case; otherwise the first name is selected.
  for (int i = 0; i < names.size(); ++i)
    if (names[i].compare(text, Qt::CaseInsensitive) == 0) {
      index = i;
      break;
    }
  ui->cbbDatabase->setCurrentIndex(index);
}

void TPostgresLogonForm::cbbDatabaseDropDown() {
  // The list is reloaded only when the text has changed since the last drop-down, so opening the
  // box again does not reconnect.
  if (ui->cbbDatabase->currentText() == LastDatabaseText && DatabaseListLoaded)
    return;
  // A failed listing is reported like any failed command; the box then
  // counts as loaded for its text, as after a listing.
  GuardedCall([this] { LoadDatabaseList(); }, this);
  LastDatabaseText = ui->cbbDatabase->currentText();
  DatabaseListLoaded = true;
}
