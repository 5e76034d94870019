#pragma once

#include "UUniDBDictionary.h"

// The PostgreSQL catalog reader. Schema and table names reach the catalog
// statements as bind parameters, so any name (capitals, quotes) is described
// as it is.
class TPostgresDBDictionary : public TUniDBDictionary {
public:
  // Quoted when it has capitals, as the metadata service needs it.
  QString NormalizeName(const QString& name) const override;
  QStringList GetSchemas() override;
  // "public" when the query fails.
  QString GetCurrentSchema() override;
  TStringList GetFieldTypes(const QString& schema, const QString& table) override;
  std::unique_ptr<TTableInfo> GetTableInfo(const QString& schema, const QString& table) override;
};
