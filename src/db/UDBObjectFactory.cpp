#include "UDBObjectFactory.h"

#include "UDBDictionary.h"
#include "UDBHelper.h"
#include "UDBTypeNames.h"
#include "UPgConnection.h"
#include "URttiUtil.h"
#include "UUniSqlExecutor.h"

TDBObjectFactory::TDBObjectFactory(const QString& dbType) : FDBType(dbType) {
  FConnection = CreateConnection(dbType);
  FDictionary = CreateDictionary(FConnection.get());
  FSqlExecutor = CreateSqlExecutor(FConnection.get());
}

TDBObjectFactory::~TDBObjectFactory() {
  FSqlExecutor.reset();
  FDictionary.reset();
  FConnection.reset();
}

std::unique_ptr<TPgConnection> TDBObjectFactory::CreateConnection(const QString& dbType) {
  auto connection = std::make_unique<TPgConnection>();
  connection->SetLoginPrompt(false);
  connection->SetProviderName(ProviderNameOf(ShortDBName(dbType)));
  return connection;
}

std::unique_ptr<TDBDictionary> TDBObjectFactory::CreateDictionary(TPgConnection* connection) {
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
