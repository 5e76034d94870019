/*
 * Builds the objects that serve one database type and keeps the one connection they share. The
 * constructor creates the logon first, since the connection lives inside it, then hands that
 * connection to a new catalog reader and a new statement executor. The static Create methods turn
 * the type text into a registered class name through the type-name helpers and create the object
 * through the class registry. Role classes that are not registered make those calls throw.
 */
#include "UDBObjectFactory.h"

#include "UDBDictionary.h"
#include "UDBHelper.h"
#include "UDBLogon.h"
#include "UDBLogonOption.h"
#include "UDBTypeNames.h"
#include "ULogonDialog.h"
#include "UPgConnection.h"
#include "URttiUtil.h"
#include "UUniProvider.h"
#include "UUniSqlExecutor.h"

TDBObjectFactory* SourceDBObjectFactory = nullptr;
TDBObjectFactory* DestDBObjectFactory = nullptr;

TDBObjectFactory::TDBObjectFactory(const QString& dbType) : FDBType(dbType) {
  // Must run first: GetConnection dereferences FDBLogon, and the next two lines need the
  // connection.
  FDBLogon = CreateDBLogon(dbType);
  FDictionary = CreateDictionary(GetConnection());
  FSqlExecutor = CreateSqlExecutor(GetConnection());
}

TDBObjectFactory::~TDBObjectFactory() {
  // Explicit order: the executor and the dictionary hold the logon's connection, so they go before
  // the logon. Default member destruction would free the logon before the dictionary.
  FSqlExecutor.reset();
  FDictionary.reset();
  FDBLogon.reset();
}

TPgConnection* TDBObjectFactory::GetConnection() const {
  return FDBLogon->Connection();
}

std::unique_ptr<TDBLogon> TDBObjectFactory::CreateDBLogon(const QString& dbType) {
  TDBLogonParts parts;
  // Example: "PostgreSQL" gives short name "Postgres", kind "PostgreSQL" and class
  // "PostgreSQLUniProvider.TPostgreSQLUniProvider".
  const QString kind = ProviderKindOf(dbType) + QStringLiteral("UniProvider");
  parts.Provider =
      TRttiUtil::CreateComponentAs<TUniProvider>(kind + QStringLiteral(".T") + kind, nullptr);
  parts.Connection = CreateConnection(dbType);
  parts.LogonOption = CreateDBLogonOption(dbType);
  // Captures the type by value and defers the lookup, so a missing dialog class only throws when
  // the lambda is called.
  parts.CreateLogonForm = [dbType] { return CreateLogonForm(dbType); };
  return std::make_unique<TDBLogon>(dbType, std::move(parts));
}

std::unique_ptr<TLogonDialog> TDBObjectFactory::CreateLogonForm(const QString& dbType) {
  return TRttiUtil::CreateComponentAs<TLogonDialog>(
      BuildClassName(dbType, QStringLiteral("LogonForm")), nullptr);
}

std::unique_ptr<TDBLogonOption> TDBObjectFactory::CreateDBLogonOption(const QString& dbType) {
  return TRttiUtil::CreateObjectAs<TDBLogonOption>(
      BuildClassName(dbType, QStringLiteral("DBLogonOption")));
}

std::unique_ptr<TPgConnection> TDBObjectFactory::CreateConnection(const QString& dbType) {
  auto connection = std::make_unique<TPgConnection>();
  connection->SetLoginPrompt(false);
  // Example: "postgresql" gives short name "Postgres", then provider name "PostgreSQL".
  // CreateDictionary reads this name back.
  connection->SetProviderName(ProviderNameOf(ShortDBName(dbType)));
  return connection;
}

std::unique_ptr<TDBDictionary> TDBObjectFactory::CreateDictionary(TPgConnection* connection) {
  // The class name comes from the connection's provider name, not from a type argument.
  // "PostgreSQL" gives "UPostgresDBDictionary.TPostgresDBDictionary".
  auto dictionary = TRttiUtil::CreateObjectAs<TDBDictionary>(
      BuildClassName(connection->ProviderName(), QStringLiteral("DBDictionary")));
  dictionary->SetConnection(connection);
  return dictionary;
}

std::unique_ptr<TUniSqlExecutor> TDBObjectFactory::CreateSqlExecutor(TPgConnection* connection) {
  auto executor = std::make_unique<TUniSqlExecutor>();
  executor->SetConnection(connection);
  return executor;
}

std::unique_ptr<TDBHelper> TDBObjectFactory::CreateDBHelper(const QString& dbType) {
  return TRttiUtil::CreateObjectAs<TDBHelper>(BuildClassName(dbType, QStringLiteral("DBHelper")));
}
