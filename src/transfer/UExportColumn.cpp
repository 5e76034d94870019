/*
 * Asks the catalog, in one queued statement, what kind of large-object column an export column is,
 * then reads the single answer row. Ask only queues the statement. From must get that statement's
 * result after the batch has run.
 */
#include "UExportColumn.h"

#include "ULargeObjectColumn.h"
#include "UPgBatch.h"
#include "UPgConnection.h"

int TExportColumn::Ask(TPgBatch& batch, TPgBindings& names) {
  // Tables, partitioned tables and materialized views have row positions;
  // views and foreign tables do not.
  static const QByteArray sql =
      "select " + TLargeObjectColumn::KindColumns() +
      ", c.relkind in ('r', 'p', 'm') and a.atttypid = 'bytea'::regtype, "
      "coalesce(nullif(t.typbasetype, 0), a.atttypid) = 'oid'::regtype "
      "from pg_class c join pg_attribute a on a.attrelid = c.oid join pg_type t on t.oid = "
      "a.atttypid where c.oid = to_regclass($1) and a.attname = $2 and a.attnum > 0 and not "
      "a.attisdropped";
  return batch.Add(sql, &names);
}

// No row means to_regclass found no such relation, or the column is absent or dropped, and Found
// stays false. The flags arrive as text, so "t" means true.
TExportColumn TExportColumn::From(TPgConnection& conn, const TPgResultPtr& answer) {
  TExportColumn c;
  if (PQntuples(answer.get()) != 1)
    return c;
  const auto text = [&](int column) {
    return conn.Session().DecodeText(PQgetvalue(answer.get(), 0, column),
                                     PQgetlength(answer.get(), 0, column));
  };
  c.Found = true;
  c.Kind = PQgetvalue(answer.get(), 0, 0);
  c.Relation = text(1);
  c.Column = text(2);
  c.Sliceable = PQgetvalue(answer.get(), 0, 3)[0] == 't';
  c.OidType = PQgetvalue(answer.get(), 0, 4)[0] == 't';
  return c;
}

bool TExportColumn::IsLargeObjects(TPgConnection& conn) const {
  return Found && TLargeObjectColumn::FromKind(conn, Kind, Relation, Column);
}
