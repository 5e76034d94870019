/*
 * Decides whether a PostgreSQL column holds large-object references by reading the catalog. A
 * shared select yields three values per column: the kind text, the table name and the quoted
 * column name. FromKind turns those values into the answer, sampling stored values for plain oid
 * columns.
 */
#include "ULargeObjectColumn.h"

#include <QVariant>
#include <libpq-fe.h>

#include "UPgConnection.h"
#include "UPgParam.h"

namespace {

// Ends in "and " so each caller appends its own row filter.
const char* const KindSql = "select %1 from pg_attribute a join pg_type t on t.oid = a.atttypid "
                            "where a.attnum > 0 and not a.attisdropped and ";

// Anything but exactly one row means false. A column that does not exist gives zero rows.
bool FromKindRow(TPgConnection& conn, const TPgResultPtr& r) {
  if (PQntuples(r.get()) != 1)
    return false;
  const TPgSession& session = conn.Session();
  // The kind passes as raw bytes; the names are decoded with the session's text encoding.
  return TLargeObjectColumn::FromKind(
      conn, PQgetvalue(r.get(), 0, 0),
      session.DecodeText(PQgetvalue(r.get(), 0, 1), PQgetlength(r.get(), 0, 1)),
      session.DecodeText(PQgetvalue(r.get(), 0, 2), PQgetlength(r.get(), 0, 2)));
}

QByteArray KindSelect() {
  return QByteArray(KindSql).replace("%1", TLargeObjectColumn::KindColumns());
}

} // namespace

QByteArray TLargeObjectColumn::KindColumns() {
  // Kind of the column and the names to sample it by; the names come from
  // the catalog already quoted, so nothing the user typed enters the SQL.
  return "case when t.typtype = 'd' and t.typname = 'lo' and t.typbasetype = 'oid'::regtype "
         "then 'lo' when a.atttypid = 'oid'::regtype then 'oid' else '' end, "
         "a.attrelid::regclass::text, quote_ident(a.attname)";
}

bool TLargeObjectColumn::FromKind(TPgConnection& conn, const QByteArray& kind, const QString& table,
                                  const QString& column) {
  if (kind == "lo")
    return true;
  if (kind != "oid")
    return false;
  // Takes up to SampleSize non-NULL values and left-joins them to the large-object metadata. The
  // check is true only when every sampled value has a match. An empty sample gives 0 = 0, so the
  // result is 1. Example: 100 sampled values with 99 matches give 0, so the column is not taken.
  const QVariant allExist = conn.SelectValue(
      QStringLiteral(
          "select (count(*) = count(m.oid))::int from (select %1 as v from %2 where %1 is not "
          "null limit %3) s left join pg_catalog.pg_largeobject_metadata m on m.oid = "
          "s.v")
          .arg(column, table)
          .arg(SampleSize));
  // A NULL or invalid value converts to 0 and reads as false.
  return allExist.toInt() == 1;
}

bool TLargeObjectColumn::Detect(TPgConnection& conn, const QString& qualifiedTable,
                                const QString& column) {
  TPgBindings b;
  // Both names go as text parameters. to_regclass parses the qualified name under SQL quoting
  // rules and yields NULL for an unknown table, which gives no row.
  b.AddText(conn.Session().EncodeText(qualifiedTable));
  b.AddText(conn.Session().EncodeText(column));
  const TPgResultPtr r =
      conn.Exec(KindSelect() + "a.attrelid = to_regclass($1) and a.attname = $2", &b, 0);
  return FromKindRow(conn, r);
}

bool TLargeObjectColumn::Detect(TPgConnection& conn, quint32 tableOid, int attnum) {
  // tableOid 0 marks a computed result column. Attribute numbers up to 0 are not user columns, so
  // no query is sent for either.
  if (tableOid == 0 || attnum <= 0)
    return false;
  TPgBindings b;
  // Sent as text and cast to oid and int2 in the statement.
  b.AddText(QByteArray::number(tableOid));
  b.AddText(QByteArray::number(attnum));
  const TPgResultPtr r =
      conn.Exec(KindSelect() + "a.attrelid = $1::oid and a.attnum = $2::int2", &b, 0);
  return FromKindRow(conn, r);
}

QString TLargeObjectColumn::NotDetectedMessage(const QString& column) {
  return QStringLiteral("The column \"%1\" is of type oid, but its first %2 values do not all "
                        "name existing large objects, so it is not taken for large-object "
                        "references. LargeObject=1 in the task (Large-object column: Yes) forces "
                        "it.")
      .arg(column)
      .arg(SampleSize);
}

QString TLargeObjectColumn::MissingExpression(const QString& ref) {
  // ref appears twice. A NULL reference gives false rather than NULL. The empty select list is
  // valid PostgreSQL.
  return QStringLiteral("(%1 is not null and not exists (select from "
                        "pg_catalog.pg_largeobject_metadata sv_m where sv_m.oid = %1))")
      .arg(ref);
}
