#pragma once

#include <QByteArray>
#include <QString>

class TPgConnection;

// Whether a column holds references to large objects. A column of the
// "lo" domain always does. A plain oid column does when its first
// SampleSize non-NULL values all name existing objects (one without any
// value counts as one: an oid column takes files in no other way). Other
// types never do. Asked once per run (or per column shown), not per row.
class TLargeObjectColumn {
public:
  static constexpr int SampleSize = 100;

  // The column of a table given by its qualified name and column name;
  // false when there is no such column.
  static bool Detect(TPgConnection& conn, const QString& qualifiedTable, const QString& column);
  // The column given by its table's oid and attribute number, as a result
  // column tells its origin; false for computed columns (tableOid 0).
  static bool Detect(TPgConnection& conn, quint32 tableOid, int attnum);
  // The same in two steps, for a caller that asks the catalog more in the
  // same statement: the select-list columns (of pg_attribute a joined to
  // pg_type t) that answer it, and the answer from their three values.
  static QByteArray KindColumns();
  static bool FromKind(TPgConnection& conn, const QByteArray& kind, const QString& table,
                       const QString& column);
  // Why an oid column is not taken for large-object references, for a task
  // that left it to detection.
  static QString NotDetectedMessage(const QString& column);
  // A select-list expression, true when the reference ref (SQL) is not
  // NULL but names no existing object.
  static QString MissingExpression(const QString& ref);
};
