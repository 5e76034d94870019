#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "UPgColumn.h"

class TPgConnection;

// The table a result was read from and the columns that find its rows again:
// the primary key, or else a unique index on not-null columns. A result
// without such a key, or with columns of several tables, cannot be changed,
// and ReadOnlyReason says why.
class TPgResultOrigin {
public:
  quint32 TableOid = 0;
  QString SchemaName;
  QString TableName;
  QStringList SourceNames;     // per result column: its name in the table, or empty
  std::vector<int> KeyColumns; // the result columns that hold the key
  QString ReadOnlyReason;

  bool CanModify() const { return ReadOnlyReason.isEmpty(); }
  bool HasKey() const { return !KeyColumns.empty(); }
  // "schema"."table", quoted for any name.
  QString QualifiedTable() const;
  // key1 = $first and key2 = $first+1 ...
  QString KeyCondition(int firstParam) const;

  static TPgResultOrigin Resolve(TPgConnection& conn, const std::vector<TPgColumn>& columns);
  static QString QuoteIdent(const QString& name);
  // The columns of the key that Resolve would choose for the table or view
  // with this (quoted, qualified) name, quoted and joined for an "order by";
  // empty when it has none.
  static QString KeyOrder(TPgConnection& conn, const QString& qualifiedName);
};
