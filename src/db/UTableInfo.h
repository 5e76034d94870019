#pragma once

#include <QString>

#include "UStringList.h"

// The description of one table, shared by the catalog reader, the table
// creator and the create-table dialog. Boolean values are "-1" and "0"; any
// other text reads as false.
class TTableInfo {
public:
  QString SchemaName;
  QString TableName;
  TStringList FieldNames;    // column names, in catalog order
  TStringList FieldTypes;    // name = type text
  TStringList NotNull;       // name = "-1" / "0"
  TStringList PrimaryKey;    // name = "-1" for every key column
  TStringList AutoIncrement; // name = Boolean text; the catalog reader leaves it empty
  TStringList DefaultValues; // name = default expression as the catalog reports it
  TStringList IndexColumns;  // index name = its columns joined with ","
  TStringList IndexKinds;    // index name = "UNIQUE" / "NON_UNIQUE"

  // The Boolean of a name=value list entry.
  static bool IsTrue(const TStringList& list, const QString& name);
};
