/*
 * Logs on the one database connection by three routes: a modal dialog, a task file's section, or a
 * command-line key=value list. The two unattended routes load the logon option, apply it to the
 * connection and tunnel, and open. Every route then calls AfterConnect and reports whether the
 * connection is open. The dialog is built from the factory on first need and shares the tunnel and
 * the option with this object.
 */
#include "UDBLogon.h"

#include "UDBLogonOption.h"
#include "UException.h"
#include "ULogonDialog.h"
#include "UMessageService.h"
#include "UPgConnection.h"
#include "USSHConnection.h"
#include "UStringList.h"
#include "UUniProvider.h"

TDBLogon::TDBLogon(const QString& dbType, TDBLogonParts parts)
    : FDBType(dbType), FProvider(std::move(parts.Provider)),
      FTunnel(std::make_unique<TSSHConnection>()),
      FCreateLogonForm(std::move(parts.CreateLogonForm)),
      FLogonOption(std::move(parts.LogonOption)), FConnection(std::move(parts.Connection)) {
  // Hands the option the connection it will later be applied to; the base option's
  // AttachConnection does nothing.
  FLogonOption->AttachConnection(FConnection.get());
}

// The dialog, which points at the tunnel and the option, is freed first. The tunnel is stopped
// before it is freed, and the connection goes last.
TDBLogon::~TDBLogon() {
  FLogonForm.reset();
  FLogonOption.reset();
  FTunnel->Stop();
  FTunnel.reset();
  FProvider.reset();
  FConnection.reset();
}

TLogonDialog* TDBLogon::LogonForm() {
  if (!FLogonForm) {
    if (!FCreateLogonForm)
      throw Exception(QStringLiteral("This program has no logon dialog."));
    FLogonForm = FCreateLogonForm();
    FLogonForm->SSHConnection = FTunnel.get();
    FLogonForm->DBLogonOption = FLogonOption.get();
    // Where a dialog logs on, a user is there to judge a server key seen for
    // the first time; unattended logons refuse such keys.
    FTunnel->OnConfirmUnknownKey = [](const QString& title, const QString& question) {
      return TMessageService::ConfirmOkCancel(question, nullptr, title);
    };
  }
  return FLogonForm.get();
}

bool TDBLogon::LogonWithDialog() {
  TLogonDialog* form = LogonForm();
  form->SetConnection(FConnection.get());
  form->SetFormUseMode(fumSingleLogon);
  form->ShowModal();
  // The result is read before AfterConnect runs, so that hook cannot change what the caller is
  // told.
  const bool connected = FConnection->IsOpen();
  FLogonOption->AfterConnect(*FConnection);
  return connected;
}

void TDBLogon::StartTunnel() {
  if (FLogonOption->UseSSH)
    FTunnel->StartFor(*FConnection);
}

bool TDBLogon::LogonFromIni(const QString& fileName, const QString& section) {
  return LogonFromIni(fileName, section, TStringList());
}

bool TDBLogon::LogonFromIni(const QString& fileName, const QString& section,
                            const TStringList& params) {
  FLogonOption->LoadFromIni(fileName, section);
  FLogonOption->TakePasswordFrom(params);
  FLogonOption->ApplyTo(*FConnection, *FTunnel);
  // The prefix is built after ApplyTo, so it names the database taken from the section.
  const QString prefix =
      QStringLiteral("Can not via ini login database ") + FConnection->Database();
  try {
    // The tunnel starts before Open, because the connection is pointed at its local end. SSH
    // failures are reported apart from database failures.
    StartTunnel();
  } catch (const std::exception& e) {
    throw Exception(prefix + QStringLiteral(". At SSH connect: ") + ExceptionMessage(e));
  }
  try {
    FConnection->Open();
  } catch (const std::exception& e) {
    throw Exception(prefix + QStringLiteral(". ") + ExceptionMessage(e));
  }
  const bool connected = FConnection->IsOpen();
  FLogonOption->AfterConnect(*FConnection);
  return connected;
}

bool TDBLogon::LogonFromParams(const TStringList& params) {
  FLogonOption->LoadFromParams(params);
  FLogonOption->ApplyTo(*FConnection, *FTunnel);
  try {
    FConnection->Open();
  } catch (const std::exception& e) {
    throw Exception(QStringLiteral("Can not via cmd login database ") + FConnection->Database() +
                    QStringLiteral(". ") + ExceptionMessage(e));
  }
  const bool connected = FConnection->IsOpen();
  FLogonOption->AfterConnect(*FConnection);
  return connected;
}

void TDBLogon::Logoff() {
  FConnection->Close();
  FTunnel->Stop();
}

bool TDBLogon::IsConnected() const {
  return FConnection->IsOpen();
}

QString TDBLogon::SecurityText() const {
  if (!FConnection->IsOpen())
    return QString();
  // Without forwarding, the connection's own text stands alone. Through a tunnel without TLS, the
  // text says that only SSH protects the link.
  if (!FTunnel->IsForwarding())
    return FConnection->SecurityText();
  const QString route = FTunnel->Route().Text();
  if (!FConnection->IsEncrypted())
    return QStringLiteral("Encrypted by the SSH tunnel to %1; no TLS to the server").arg(route);
  return FConnection->SecurityText() + QStringLiteral("; through the SSH tunnel to ") + route;
}

void TDBLogon::SelectDatabase(const QString& name) {
  // Other providers ignore the request.
  if (FConnection->ProviderName() == QLatin1String("MySQL"))
    FConnection->SetDatabase(name);
}
