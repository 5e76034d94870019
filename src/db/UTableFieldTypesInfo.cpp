/*
 * Describes a table's columns by preparing an empty select through the factory's connection and
 * dictionary. The factory must be set before Load; a null factory is dereferenced.
 */
#include "UTableFieldTypesInfo.h"

#include "UDBDictionary.h"
#include "UDBObjectFactory.h"
#include "UPgConnection.h"
#include "UQueryFieldTypesInfo.h"

void TTableFieldTypesInfo::Load(const QString& schema, const QString& table) {
  Clear();
  TQueryFieldTypesInfo query;
  query.SetConnection(FDBObjectFactory->GetConnection());
  // SQLite also lists rowid, which "*" does not return.
  const QString columns = FDBObjectFactory->GetConnection()->ProviderName().toLower() == u"sqlite"
                              ? QStringLiteral("*,rowid")
                              : QStringLiteral("*");
  // Example: "select * from <qualified name> where 1=0", which is only described, never fetched.
  query.LoadQuery(QStringLiteral("select ") + columns + QStringLiteral(" from ") +
                  FDBObjectFactory->GetDictionary()->QualifiedName(schema, table) +
                  QStringLiteral(" where 1=0"));
  // Copied list by list because the temporary query object is destroyed on return.
  AllFields = query.AllFields;
  LobFields = query.LobFields;
  OtherFields = query.OtherFields;
  Columns = query.Columns;
}
