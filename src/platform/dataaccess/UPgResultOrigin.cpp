/*
 * Finds the single table a result's columns were read from, using catalog queries on the table's
 * oid. It maps each result column to its attribute name and chooses the key columns used to find
 * rows again. Resolve stops at the first reason the result cannot be changed and records it in
 * ReadOnlyReason. KeyOrder applies the same key choice to a table named by text. QuoteIdent,
 * QualifiedTable and KeyCondition build the SQL pieces that statements on that table use.
 */
#include "UPgResultOrigin.h"

#include <QSet>

#include "UPgConnection.h"
#include "UPgParam.h"

namespace {

// Binds the oid as text parameter $1 and runs the catalog query.
TPgResultPtr Catalog(TPgConnection& conn, const char* sql, quint32 oid) {
  TPgBindings b;
  b.AddText(QByteArray::number(oid));
  return conn.Exec(sql, &b, 0);
}

QString Text(const PGresult* r, int row, int column, const TPgSession& session) {
  return session.DecodeText(PQgetvalue(r, row, column), PQgetlength(r, row, column));
}

} // namespace

QString TPgResultOrigin::QuoteIdent(const QString& name) {
  // Embedded quotes are doubled: my"t becomes "my""t".
  return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString TPgResultOrigin::QualifiedTable() const {
  return QuoteIdent(SchemaName) + u'.' + QuoteIdent(TableName);
}

QString TPgResultOrigin::KeyCondition(int firstParam) const {
  // Parameters follow KeyColumns in order: columns id and code with firstParam 3 give "id" = $3
  // and "code" = $4.
  QStringList parts;
  for (size_t i = 0; i < KeyColumns.size(); ++i)
    parts << QuoteIdent(SourceNames[KeyColumns[i]]) + QStringLiteral(" = $") +
                 QString::number(firstParam + int(i));
  return parts.join(QStringLiteral(" and "));
}

QString TPgResultOrigin::KeyOrder(TPgConnection& conn, const QString& qualifiedName) {
  // indkey[0:indnkeyatts - 1] takes only the key columns and leaves out included ones. The primary
  // key sorts first, then the index with the fewest columns, then the lowest index oid.
  TPgBindings b;
  b.AddText(conn.Session().EncodeText(qualifiedName));
  // The same choice as Resolve: the primary key, else the narrowest unique
  // index on not-null columns.
  TPgResultPtr r = conn.Exec(
      "select (select string_agg(quote_ident(a.attname), ', ' order by k.n) "
      "from unnest(i.indkey[0:i.indnkeyatts - 1]) with ordinality k(att, n) "
      "join pg_catalog.pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.att) "
      "from pg_catalog.pg_index i "
      "where i.indrelid = to_regclass($1) and i.indisunique and i.indisvalid "
      "and i.indpred is null and i.indexprs is null and (i.indisprimary or not exists (select 1 "
      "from pg_catalog.pg_attribute a where a.attrelid = i.indrelid "
      "and a.attnum = any(i.indkey[0:i.indnkeyatts - 1]) and not a.attnotnull)) "
      "order by i.indisprimary desc, i.indnkeyatts, i.indexrelid limit 1",
      &b, 0);
  // to_regclass yields null for an unknown name, so no index matches and the result is empty, as
  // it is for a table with no usable key.
  if (PQntuples(r.get()) == 0)
    return QString();
  return Text(r.get(), 0, 0, conn.Session());
}

TPgResultOrigin TPgResultOrigin::Resolve(TPgConnection& conn,
                                         const std::vector<TPgColumn>& columns) {
  TPgResultOrigin o;
  const TPgSession& session = conn.Session();
  const int n = int(columns.size());
  for (int i = 0; i < n; ++i)
    o.SourceNames << QString();
  QSet<quint32> tables;
  for (const TPgColumn& c : columns)
    if (c.TableOid)
      tables.insert(c.TableOid);
  // Columns with TableOid 0 come from no table and are ignored; exactly one distinct table must
  // remain.
  if (tables.isEmpty()) {
    o.ReadOnlyReason =
        QStringLiteral("The result cannot be modified: it is not read from a table.");
    return o;
  }
  if (tables.size() > 1) {
    o.ReadOnlyReason =
        QStringLiteral("The result cannot be modified: its columns come from several tables.");
    return o;
  }
  o.TableOid = *tables.begin();
  TPgResultPtr rel = Catalog(conn,
                             "select n.nspname, c.relname from pg_catalog.pg_class c "
                             "join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
                             "where c.oid = $1",
                             o.TableOid);
  if (PQntuples(rel.get()) == 0) {
    o.ReadOnlyReason = QStringLiteral("The result cannot be modified: its table is gone.");
    return o;
  }
  o.SchemaName = Text(rel.get(), 0, 0, session);
  o.TableName = Text(rel.get(), 0, 1, session);

  TPgResultPtr atts = Catalog(conn,
                              "select attnum, attname from pg_catalog.pg_attribute "
                              "where attrelid = $1 and attnum > 0 and not attisdropped",
                              o.TableOid);
  // Attribute numbers above zero skip system columns, and dropped attributes are left out, so a
  // result column naming a dropped attribute gets no source name.
  QHash<int, QString> attName;
  for (int r = 0; r < PQntuples(atts.get()); ++r)
    attName.insert(Text(atts.get(), r, 0, session).toInt(), Text(atts.get(), r, 1, session));
  // The first result column that shows an attribute stands for it.
  QHash<int, int> columnOfAtt;
  // Example: if attribute 2 is shown in result columns 1 and 4, both get its name, but the key
  // uses column 1.
  for (int i = 0; i < n; ++i) {
    if (columns[i].TableOid != o.TableOid || !attName.contains(columns[i].TableColumn))
      continue;
    o.SourceNames[i] = attName.value(columns[i].TableColumn);
    if (!columnOfAtt.contains(columns[i].TableColumn))
      columnOfAtt.insert(columns[i].TableColumn, i);
  }

  TPgResultPtr keys = Catalog(
      conn,
      "select array_to_string(i.indkey[0:i.indnkeyatts - 1], ' ') from pg_catalog.pg_index i "
      "where i.indrelid = $1 and i.indisunique and i.indisvalid and i.indpred is null "
      "and i.indexprs is null and (i.indisprimary or not exists (select 1 from "
      "pg_catalog.pg_attribute a where a.attrelid = i.indrelid "
      "and a.attnum = any(i.indkey[0:i.indnkeyatts - 1]) and not a.attnotnull)) "
      "order by i.indisprimary desc, i.indnkeyatts, i.indexrelid",
      o.TableOid);
  if (PQntuples(keys.get()) == 0) {
    o.ReadOnlyReason = QStringLiteral("The result cannot be modified: its table has no primary "
                                      "key and no unique index on not-null columns.");
    return o;
  }
  // Candidates arrive in the same order KeyOrder uses, and the first whose every attribute appears
  // in the result wins. Example: a primary key on attribute 1 that the result omits is passed over
  // for a unique index "2 3" shown in columns 0 and 1, giving KeyColumns {0, 1}.
  for (int r = 0; r < PQntuples(keys.get()) && o.KeyColumns.empty(); ++r) {
    std::vector<int> key;
    for (const QString& att : Text(keys.get(), r, 0, session).split(u' ', Qt::SkipEmptyParts)) {
      auto it = columnOfAtt.constFind(att.toInt());
      if (it == columnOfAtt.constEnd()) {
        key.clear();
        break;
      }
      key.push_back(it.value());
    }
    o.KeyColumns = key;
  }
  // When no candidate has all its columns in the result, KeyColumns stays empty and the result is
  // marked read-only.
  if (o.KeyColumns.empty())
    o.ReadOnlyReason = QStringLiteral("The result cannot be modified: it does not include the "
                                      "columns of its table's primary key.");
  return o;
}
