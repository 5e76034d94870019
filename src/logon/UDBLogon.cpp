#include "UDBLogon.h"

#include "UDBLogonForm.h"
#include "UDBLogonOption.h"
#include "UDBObjectFactory.h"
#include "UDBTypeNames.h"
#include "UException.h"
#include "UPgConnection.h"
#include "URttiUtil.h"
#include "USSHConnection.h"
#include "UUniProvider.h"

QString TDBLogon::ProviderKindOf(const QString& dbType) {
  const QString shortName = ShortDBName(dbType);
  if (shortName == QLatin1String("Postgres"))
    return QStringLiteral("PostgreSQL");
  if (shortName == QLatin1String("MsSql"))
    return QStringLiteral("SQLServer");
  if (shortName == QLatin1String("Mysql"))
    return QStringLiteral("MySQL");
  if (shortName == QLatin1String("Sqlite"))
    return QStringLiteral("SQLite");
  return shortName;
}

TDBLogon::TDBLogon(const QString& dbType) : FDBType(dbType) {
  const QString kind = ProviderKindOf(dbType) + QStringLiteral("UniProvider");
  FProvider =
      TRttiUtil::CreateComponentAs<TUniProvider>(kind + QStringLiteral(".T") + kind, nullptr);
  FConnection = TDBObjectFactory::CreateConnection(dbType);
  FTunnel = std::make_unique<TSSHConnection>();
  FLogonOption = TDBObjectFactory::CreateDBLogonOption(dbType);
  FLogonOption->AttachConnection(FConnection.get());
}

TDBLogon::~TDBLogon() {
  FLogonForm.reset();
  FLogonOption.reset();
  FTunnel->Stop();
  FTunnel.reset();
  FProvider.reset();
  FConnection.reset();
}

TDBLogonForm* TDBLogon::LogonForm() {
  if (!FLogonForm) {
    FLogonForm = TDBObjectFactory::CreateLogonForm(FDBType);
    FLogonForm->SSHConnection = FTunnel.get();
    FLogonForm->DBLogonOption = FLogonOption.get();
  }
  return FLogonForm.get();
}

bool TDBLogon::LogonWithDialog() {
  TDBLogonForm* form = LogonForm();
  form->SetConnection(FConnection.get());
  form->SetFormUseMode(fumSingleLogon);
  form->exec();
  const bool connected = FConnection->IsOpen();
  FLogonOption->AfterConnect(*FConnection);
  return connected;
}

void TDBLogon::StartTunnel() {
  if (FLogonOption->UseSSH)
    FTunnel->StartFor(*FConnection);
}

bool TDBLogon::LogonFromIni(const QString& fileName, const QString& section) {
  FLogonOption->LoadFromIni(fileName, section);
  FLogonOption->ApplyTo(*FConnection, *FTunnel);
  const QString prefix =
      QStringLiteral("Can not via ini login database ") + FConnection->Database();
  try {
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
  if (!FTunnel->IsForwarding())
    return FConnection->SecurityText();
  const QString route = FTunnel->Route().Text();
  if (!FConnection->IsEncrypted())
    return QStringLiteral("Encrypted by the SSH tunnel to %1; no TLS to the server").arg(route);
  return FConnection->SecurityText() + QStringLiteral("; through the SSH tunnel to ") + route;
}

void TDBLogon::SelectDatabase(const QString& name) {
  if (FConnection->ProviderName() == QLatin1String("MySQL"))
    FConnection->SetDatabase(name);
}
