/*
 * Shared behaviour of the database logon dialogs: binding the common controls, switching between
 * use modes, filling the dialog from remembered logons, and connecting with or without an SSH
 * tunnel. Concrete forms supply the controls and the virtual hooks (ValidateInput, LoadFromOption,
 * SaveToOption and others). A connect first copies the boxes into DBLogonOption, then applies the
 * option to FConnection and SSHConnection, then starts the tunnel if one is used, and only then
 * opens the database connection. A logon is written to the registry only once the connection is
 * open.
 */
#include "UDBLogonForm.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "UDBLogonOption.h"
#include "UDBObjectFactory.h"
#include "UErrorReporter.h"
#include "UException.h"
#include "UGuardedSlot.h"
#include "UHelpService.h"
#include "UMessageService.h"
#include "UPgConnection.h"
#include "UPgError.h"
#include "USSHConnection.h"
#include "USSHConnectionOption.h"

TDBLogonForm::TDBLogonForm(QWidget* parent) : QDialog(parent) {}

// Looks a control up by object name among the dialog's children and throws, naming both the
// control and the form, when the concrete form lacks it.
template <class T> T* TDBLogonForm::FindControl(const char* name) {
  T* control = findChild<T*>(QLatin1String(name));
  if (!control)
    throw Exception(
        QStringLiteral("Can not find '%1' in '%2'").arg(QLatin1String(name), objectName()));
  return control;
}

void TDBLogonForm::BindCommonControls() {
  lblConnect = FindControl<QLabel>("lblConnect");
  btnConnect = FindControl<QPushButton>("btnConnect");
  btnHelp = FindControl<QPushButton>("btnHelp");
  // The control pointers are looked up again on every call, but the click handlers are connected
  // only once, so repeated mode changes do not run ConnectClick twice per click.
  if (FBound)
    return;
  FBound = true;
  // The button's original minimum width is recorded here and restored by SetFormUseMode, so
  // widening it in config mode does not carry over to later modes.
  FConnectWidth = btnConnect->minimumWidth();
  ConnectGuarded(btnConnect, &QPushButton::clicked, this, &TDBLogonForm::ConnectClick);
  ConnectGuarded(btnHelp, &QPushButton::clicked, this, &TDBLogonForm::HelpClick);
}

void TDBLogonForm::SetFormUseMode(TFormUseMode mode) {
  BindCommonControls();
  FFormUseMode = mode;
  // Every mode starts from the defaults, so switching away from fumSwitchLogon shows the hidden
  // controls again.
  btnConnect->setMinimumWidth(FConnectWidth);
  btnConnect->setVisible(true);
  btnHelp->setVisible(true);
  lblConnect->setVisible(true);
  switch (mode) {
  case fumConfig:
    btnConnect->setMinimumWidth(btnConnect->sizeHint().width() + 16);
    break;
  case fumSingleLogon:
    setWindowTitle(QStringLiteral("Logon - Sorvanto"));
    break;
  case fumSwitchLogon:
    btnConnect->setVisible(false);
    btnHelp->setVisible(false);
    lblConnect->setVisible(false);
    break;
  case fumMultiLogon:
    break;
  }
  ShowConnectState(mode == fumConfig ? QString() : QStringLiteral("Not Connected."),
                   palette().color(QPalette::WindowText));
  btnConnect->setText(mode == fumConfig ? QStringLiteral("Test Connection")
                                        : QStringLiteral("Connect"));
}

void TDBLogonForm::SetConnection(TPgConnection* connection) {
  FConnection = connection;
  ConnectionChanged(connection);
}

void TDBLogonForm::ShowConnectState(const QString& text, const QColor& color) {
  QPalette p = lblConnect->palette();
  p.setColor(QPalette::WindowText, color);
  lblConnect->setPalette(p);
  lblConnect->setText(text);
  // Painted at once because a blocking connect usually follows, and no event loop would paint the
  // label before it finishes.
  lblConnect->repaint();
}

void TDBLogonForm::LoadRecentLogons() {
  auto* recent = FindControl<QComboBox>("cbbRecentDatabases");
  // Removes this form's earlier connections to the box. The clearing and refilling below then
  // cannot fire RecentChange, and the reconnect at the end is not doubled.
  recent->disconnect(this);
  QStringList names;
  DBLogonOption->ListLogonNames(names);
  recent->clear();
  recent->addItems(names);
  // With no remembered logons the box stays unconnected to RecentChange.
  if (names.isEmpty())
    return;
  // Picks the last logon of this side by name, ignoring letter case; with no match the first entry
  // is used.
  const QString last = DBLogonOption->ReadLastLogonName(GetSideName());
  int index = 0;
  for (int i = 0; i < names.size(); ++i)
    if (names[i].compare(last, Qt::CaseInsensitive) == 0) {
      index = i;
      break;
    }
  recent->setCurrentIndex(index);
  // Loaded by hand because the change signal is not connected at this point.
  LoadRecentLogon(recent->currentText());
  ConnectGuarded(recent, &QComboBox::currentIndexChanged, this, &TDBLogonForm::RecentChange);
}

void TDBLogonForm::RecentChange() {
  auto* recent = FindControl<QComboBox>("cbbRecentDatabases");
  // The index is -1 while the box is empty, for example after clear().
  if (recent->currentIndex() < 0)
    return;
  LoadRecentLogon(recent->currentText());
}

void TDBLogonForm::LoadRecentLogon(const QString& name) {
  DBLogonOption->LoadFromRegistry(name);
  LoadFromOption(DBLogonOption);
  // Both the database and the SSH reason are shown. Empty ones are dropped, and identical ones are
  // shown only once.
  QStringList errors = {DBLogonOption->PasswordError, DBLogonOption->SSHOption()->SSHPasswordError};
  errors.removeAll(QString());
  errors.removeDuplicates();
  for (const QString& error : errors)
    TMessageService::Error(error, this);
}

QString TDBLogonForm::GetSideName() const {
  // A side name is given only when two different factories are set; the side is Source when this
  // dialog's connection is the Source factory's.
  if (SourceDBObjectFactory && DestDBObjectFactory && SourceDBObjectFactory != DestDBObjectFactory)
    return SourceDBObjectFactory->GetConnection() == FConnection ? QStringLiteral("Source")
                                                                 : QStringLiteral("Dest");
  return QString();
}

void TDBLogonForm::PromptForPassphrases() {
  // The handler is set before each start, so the tunnel always asks this dialog for a passphrase.
  SSHConnection->OnAskPassphrase = [this](const QString& prompt, QString& passphrase) {
    return TMessageService::InputSecret(QStringLiteral("SSH Key"), prompt, passphrase, this);
  };
}

void TDBLogonForm::KeepPassphrase() {
  TSSHConnectionOption* option = DBLogonOption->SSHOption();
  // Nothing happens when the start left the passphrase as the option had it, for example when no
  // prompt was needed.
  if (SSHConnection->KeyPassphrase() == option->SSHKeyPassphrase)
    return;
  // Kept like the password: saved only when the user asked for that.
  option->SSHKeyPassphrase = SSHConnection->KeyPassphrase();
  SSHPassphraseKept(option->SSHKeyPassphrase);
}

void TDBLogonForm::DoConnect() {
  if (DBLogonOption->UseSSH) {
    PromptForPassphrases();
    // The tunnel must be started before Open, because StartFor points the connection at the
    // tunnel's local end. If it throws, Open is never reached.
    SSHConnection->StartFor(*FConnection);
    KeepPassphrase();
  }
  FConnection->Open();
}

void TDBLogonForm::TestSSHTunnel() {
  SaveToOption(DBLogonOption);
  DBLogonOption->ApplyTo(*FConnection, *SSHConnection);
  // A port of 0 or less, as a service entry stores, falls back to 5432, the usual PostgreSQL port.
  SSHConnection->SetDestPort(FConnection->Port() > 0 ? FConnection->Port() : 5432);
  PromptForPassphrases();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QString error;
  QString report;
  try {
    SSHConnection->Start();
    KeepPassphrase();
    report = QStringLiteral("The SSH tunnel works: 127.0.0.1:%1 leads to port %2 as %3 sees it "
                            "(%4).\n\nHost keys, as ssh-keygen -l shows them:\n%5")
                 .arg(SSHConnection->LocalPort())
                 .arg(SSHConnection->DestPort())
                 .arg(SSHConnection->Route().Target().Host, SSHConnection->Route().Text(),
                      SSHConnection->HostKeys().join(u'\n'));
  } catch (const std::exception& e) {
    error = ExceptionMessage(e);
  }
  // The test leaves nothing open: a logon starts the tunnel afresh.
  SSHConnection->Stop();
  QApplication::restoreOverrideCursor();
  if (error.isEmpty())
    TMessageService::Information(report, this, QStringLiteral("SSH Tunnel"));
  else
    TMessageService::Error(error, this, QStringLiteral("SSH Tunnel"));
}

void TDBLogonForm::PerformLogon() {
  SaveToOption(DBLogonOption);
  DBLogonOption->ApplyTo(*FConnection, *SSHConnection);
  DoConnect();
  if (!FConnection->IsOpen())
    return;
  // The logon is remembered only after a successful open, under a name derived from the connection
  // as it stands now.
  const QString name = DBLogonOption->GetLogonName(*FConnection);
  DBLogonOption->SaveToRegistry(name);
  DBLogonOption->WriteLastLogonName(name, GetSideName());
}

void TDBLogonForm::TryConnect() {
  if (!ValidateInput())
    return;
  ShowConnectState(QStringLiteral("Connecting ..."), palette().color(QPalette::WindowText));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QString error;
  try {
    BeforeConnect();
    PerformLogon();
    // In config mode the button only tests the connection, so the label reads "Successful!" rather
    // than "Connected.".
    ShowConnectState(FFormUseMode == fumConfig ? QStringLiteral("Successful!")
                                               : QStringLiteral("Connected."),
                     QColor(Qt::darkGreen));
  } catch (const std::exception& e) {
    ShowConnectState(QStringLiteral("Cannot Connect."), QColor(Qt::red));
    // The form's extra text is appended to the message, for example hints about the database kind.
    error = ExceptionMessage(e) + GetExtraErrorText();
  }
  QApplication::restoreOverrideCursor();
  // A refused logon is an expected failure: a plain message; the dialog
  // stays open.
  if (!error.isEmpty())
    ReportExpectedFailure(error, this);
}

void TDBLogonForm::ConnectClick() {
  TryConnect();
  // Only a single logon closes the dialog, and only when the connection actually opened; after a
  // failure the dialog stays for another try.
  if (FFormUseMode == fumSingleLogon && FConnection->IsOpen())
    accept();
}

void TDBLogonForm::HelpClick() {
  QString provider =
      FConnection ? FConnection->ProviderName().toLower() : QStringLiteral("postgresql");
  if (provider == QLatin1String("sql server"))
    provider = QStringLiteral("mssql");
  THelpService::ShowTopic(QStringLiteral("logon/") + provider + QStringLiteral("_logon.html"));
}

bool TDBLogonForm::TestServerConnection() {
  if (!ValidateInput())
    return false;
  SaveToOption(DBLogonOption);
  DBLogonOption->ApplyTo(*FConnection, *SSHConnection);
  // The database is cleared on the connection only, not in the option, so this probe reaches the
  // server even when the typed database does not exist.
  FConnection->SetDatabase(QString());
  try {
    DoConnect();
  } catch (const EPgError& e) {
    TMessageService::Error(e.Message(), this);
    return false;
  }
  return true;
}
