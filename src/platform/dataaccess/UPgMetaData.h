#pragma once

#include <QString>
#include <QStringList>

#include "UPgQuery.h"
#include "UStringList.h"

// Catalog facts as rows, answered from the system catalogs with every name
// bound as a parameter. Kinds and their columns:
//  "Databases": DATABASE_NAME (templates left out)
//  "Schemas": CATALOG_NAME, SCHEMA_NAME
//  "Tables": TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE ("TABLE" or "VIEW")
//  "Columns": TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, POSITION, DATA_TYPE,
//             DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE (1/0), DEFAULT_VALUE
//  "Indexes": TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, INDEX_CATALOG, INDEX_SCHEMA,
//             INDEX_NAME, UNIQUE (boolean)
//  "IndexColumns": TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, INDEX_CATALOG, INDEX_SCHEMA,
//             INDEX_NAME, COLUMN_NAME, COLUMN_POSITION, SORT_ORDER ("ASC"/"DESC")
// Restrictions are name=value pairs over those columns; an empty value
// restricts nothing. A value in double quotes is the name inside them; any
// other value is taken exactly as written.
class TPgMetaData : public TPgQuery {
public:
  explicit TPgMetaData(TPgConnection* connection = nullptr);

  const QString& MetaDataKind() const { return FKind; }
  void SetMetaDataKind(const QString& kind) { FKind = kind; }
  TStringList& Restrictions() { return FRestrictions; }
  static QStringList MetaDataKinds();

  // Throws "Unknown metadata kind: " + kind for other kinds.
  void Open() override;

private:
  QString FKind;
  TStringList FRestrictions;
};
