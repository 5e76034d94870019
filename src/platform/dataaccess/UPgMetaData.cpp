/*
 * Lists catalog objects as a read-only query that fetches all of its rows. Each kind name maps to
 * a select, the restrictions it accepts, and an ordering. Open appends one equality per non-empty
 * restriction, bound as a parameter, adds the ordering and opens the inherited query.
 */
#include "UPgMetaData.h"

#include <QHash>

#include "UException.h"

namespace {

// Every Select ends in a where clause, even "where true", so each filter can be appended as " and
// expression = parameter".
struct TKind {
  const char* Select;
  // restriction name -> the expression it compares with
  QList<QPair<QString, QString>> Filters;
  const char* OrderBy;
};

const QHash<QString, TKind>& Kinds() {
  // DATA_PRECISION and DATA_SCALE unpack a numeric's modifier minus 4: numeric(10,2) stores (10 <<
  // 16 | 2) + 4, giving precision 10 and scale 2. In IndexColumns, k.ord counts key positions from
  // 1 while indoption is read at k.ord - 1. Bit 1 of indoption marks a descending key, and
  // positions past indnkeyatts (included columns) are dropped.
  static const QHash<QString, TKind> kinds = {
      {QStringLiteral("Databases"),
       {"select datname as \"DATABASE_NAME\" from pg_catalog.pg_database where not datistemplate",
        {{"DATABASE_NAME", "datname"}},
        "datname"}},
      {QStringLiteral("Schemas"),
       {"select current_database()::text as \"CATALOG_NAME\", nspname::text as \"SCHEMA_NAME\" "
        "from pg_catalog.pg_namespace where true",
        {{"CATALOG_NAME", "current_database()"}, {"SCHEMA_NAME", "nspname"}},
        "nspname"}},
      {QStringLiteral("Tables"),
       {"select current_database()::text as \"TABLE_CATALOG\", n.nspname::text as "
        "\"TABLE_SCHEMA\", c.relname::text as \"TABLE_NAME\", case when c.relkind in ('v', 'm') "
        "then 'VIEW' else 'TABLE' end as \"TABLE_TYPE\" from pg_catalog.pg_class c "
        "join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
        "where c.relkind in ('r', 'p', 'f', 'v', 'm')",
        {{"TABLE_CATALOG", "current_database()"},
         {"TABLE_SCHEMA", "n.nspname"},
         {"TABLE_NAME", "c.relname"},
         {"TABLE_TYPE", "case when c.relkind in ('v', 'm') then 'VIEW' else 'TABLE' end"}},
        "n.nspname, c.relname"}},
      {QStringLiteral("Columns"),
       {"select current_database()::text as \"TABLE_CATALOG\", n.nspname::text as "
        "\"TABLE_SCHEMA\", c.relname::text as \"TABLE_NAME\", a.attname::text as "
        "\"COLUMN_NAME\", a.attnum::int as \"POSITION\", case t.typname when 'bpchar' then "
        "'char' else t.typname::text end as \"DATA_TYPE\", case when t.typname in ('varchar', "
        "'bpchar') and a.atttypmod > 4 then a.atttypmod - 4 else 0 end as \"DATA_LENGTH\", "
        "case when t.typname = 'numeric' and a.atttypmod > 4 then ((a.atttypmod - 4) >> 16) & "
        "65535 else 0 end as \"DATA_PRECISION\", case when t.typname = 'numeric' and "
        "a.atttypmod > 4 then (a.atttypmod - 4) & 65535 else 0 end as \"DATA_SCALE\", case when "
        "a.attnotnull then 0 else 1 end as \"NULLABLE\", pg_catalog.pg_get_expr(d.adbin, "
        "d.adrelid) as \"DEFAULT_VALUE\" from pg_catalog.pg_attribute a "
        "join pg_catalog.pg_class c on c.oid = a.attrelid "
        "join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
        "join pg_catalog.pg_type t on t.oid = a.atttypid "
        "left join pg_catalog.pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum "
        "where a.attnum > 0 and not a.attisdropped and c.relkind in ('r', 'p', 'f', 'v', 'm')",
        {{"TABLE_CATALOG", "current_database()"},
         {"TABLE_SCHEMA", "n.nspname"},
         {"TABLE_NAME", "c.relname"},
         {"COLUMN_NAME", "a.attname"}},
        "n.nspname, c.relname, a.attnum"}},
      {QStringLiteral("Indexes"),
       {"select current_database()::text as \"TABLE_CATALOG\", n.nspname::text as "
        "\"TABLE_SCHEMA\", t.relname::text as \"TABLE_NAME\", current_database()::text as "
        "\"INDEX_CATALOG\", n.nspname::text as \"INDEX_SCHEMA\", i.relname::text as "
        "\"INDEX_NAME\", ix.indisunique as \"UNIQUE\" from pg_catalog.pg_index ix "
        "join pg_catalog.pg_class i on i.oid = ix.indexrelid "
        "join pg_catalog.pg_class t on t.oid = ix.indrelid "
        "join pg_catalog.pg_namespace n on n.oid = t.relnamespace where true",
        {{"TABLE_CATALOG", "current_database()"},
         {"TABLE_SCHEMA", "n.nspname"},
         {"TABLE_NAME", "t.relname"},
         {"INDEX_NAME", "i.relname"}},
        "n.nspname, t.relname, i.relname"}},
      {QStringLiteral("IndexColumns"),
       {"select current_database()::text as \"TABLE_CATALOG\", n.nspname::text as "
        "\"TABLE_SCHEMA\", t.relname::text as \"TABLE_NAME\", current_database()::text as "
        "\"INDEX_CATALOG\", n.nspname::text as \"INDEX_SCHEMA\", i.relname::text as "
        "\"INDEX_NAME\", a.attname::text as \"COLUMN_NAME\", k.ord::int as \"COLUMN_POSITION\", "
        "case when (ix.indoption[k.ord - 1] & 1) = 1 then 'DESC' else 'ASC' end as "
        "\"SORT_ORDER\" from pg_catalog.pg_index ix "
        "join pg_catalog.pg_class i on i.oid = ix.indexrelid "
        "join pg_catalog.pg_class t on t.oid = ix.indrelid "
        "join pg_catalog.pg_namespace n on n.oid = t.relnamespace "
        "cross join lateral unnest(ix.indkey) with ordinality as k(attnum, ord) "
        "join pg_catalog.pg_attribute a on a.attrelid = t.oid and a.attnum = k.attnum "
        "where k.ord <= ix.indnkeyatts",
        {{"TABLE_CATALOG", "current_database()"},
         {"TABLE_SCHEMA", "n.nspname"},
         {"TABLE_NAME", "t.relname"},
         {"INDEX_NAME", "i.relname"},
         {"COLUMN_NAME", "a.attname"}},
        "n.nspname, t.relname, i.relname, k.ord"}},
  };
  return kinds;
}

// "Name" in double quotes stands for the name inside; other text is exact.
QString Unquote(const QString& value) {
  // Doubled quotes inside become one: "My""Tab" (with its outer quotes) gives My"Tab. Text without
  // outer quotes is compared exactly, with no case folding.
  if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
    return value.mid(1, value.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
  return value;
}

} // namespace

TPgMetaData::TPgMetaData(TPgConnection* connection) : TPgQuery(connection) {
  SetFetchAll(true);
  SetReadOnly(true);
}

QStringList TPgMetaData::MetaDataKinds() {
  return {QStringLiteral("Databases"), QStringLiteral("Schemas"), QStringLiteral("Tables"),
          QStringLiteral("Columns"),   QStringLiteral("Indexes"), QStringLiteral("IndexColumns")};
}

void TPgMetaData::Open() {
  // An active query is left as it is; restrictions changed since it opened take effect only after
  // it is closed.
  if (Active())
    return;
  auto it = Kinds().constFind(FKind);
  if (it == Kinds().constEnd())
    throw Exception(QStringLiteral("Unknown metadata kind: ") + FKind);
  QString sql = QString::fromLatin1(it->Select);
  QStringList values;
  for (const auto& [name, expression] : it->Filters) {
    const QString value = Unquote(FRestrictions.Value(name));
    // An empty restriction adds no condition, so it matches everything.
    if (value.isEmpty())
      continue;
    values << value;
    // Placeholders are numbered by the values kept so far, so :r1, :r2 … match values in order.
    // Tables with schema public and name "T" gives "… and n.nspname = :r1 and c.relname = :r2",
    // with values public and T.
    sql += QStringLiteral(" and ") + expression + QStringLiteral(" = :r") +
           QString::number(values.size());
  }
  sql += QStringLiteral(" order by ") + QString::fromLatin1(it->OrderBy);
  SetUniDirectional(false);
  SetSQL(sql);
  for (int i = 0; i < values.size(); ++i)
    Params()[i].SetAsString(values[i]);
  TPgQuery::Open();
}
