/*
 * Builds and runs the SQL that inserts and deletes rows of a result read from one table. It also
 * builds the pieces an update shares with them: a WHERE that finds the row only as it was read,
 * and a RETURNING list that gives the row back in the column order and form the rows carry. Every
 * value goes as a bind parameter through TPgBindings. The $n placeholders are numbered from the
 * bindings' count, so the text and the parameters must be added in step.
 */
#include "UPgRowWriter.h"

#include <QStringList>

#include "UException.h"
#include "UPgConnection.h"
#include "UPgParam.h"
#include "UPgResultOrigin.h"
#include "UPgTypeMap.h"

const QString TPgRowWriter::ChangedElsewhere =
    QStringLiteral("the row was changed or deleted by another session; refresh to see it");

QString TPgRowWriter::MatchCondition(const TPgResultOrigin& origin,
                                     const std::vector<TPgColumn>& columns,
                                     const std::vector<TPgValue>& read, TPgBindings& b) {
  QStringList parts;
  // Called right after AddValue, so it names the parameter just bound. Numbering continues after
  // whatever b already held, such as an update's set values.
  const auto param = [&b] { return QStringLiteral("$") + QString::number(b.Count()); };
  // Key columns come first and are compared with plain equality.
  for (int k : origin.KeyColumns) {
    b.AddValue(read[k], columns[k].TypeOid);
    parts << TPgResultOrigin::QuoteIdent(origin.SourceNames[k]) + QStringLiteral(" = ") + param();
  }
  for (int i = 0; i < int(columns.size()); ++i) {
    const QString& source = origin.SourceNames[i];
    // Columns not read from the table have no source name and are left out. Key columns were
    // already matched above.
    if (source.isEmpty() ||
        std::find(origin.KeyColumns.begin(), origin.KeyColumns.end(), i) != origin.KeyColumns.end())
      continue;
    const TPgColumn& c = columns[i];
    const QString ref = TPgResultOrigin::QuoteIdent(source);
    QString expr;
    if (c.Lazy) {
      // Rows carry only the length of these: that much is compared.
      expr = c.SelectExpr(ref);
      b.AddValue(read[i], read[i].Oid);
    } else if (c.AsText || c.TypeOid == PgOid::Json || c.TypeOid == PgOid::Xml) {
      // Types without an equality operator compare by their text.
      expr = ref + QStringLiteral("::text");
      b.AddValue(read[i], PgOid::Text);
    } else {
      expr = ref;
      b.AddValue(read[i], c.TypeOid);
    }
    // "is not distinct from" lets a NULL that was read match a NULL still stored. Example: with
    // key column 0, a plain column 1 and a column 2 without a source, the condition reads key = $1
    // and column 1 is not distinct from $2.
    parts << expr + QStringLiteral(" is not distinct from ") + param();
  }
  return parts.join(QStringLiteral(" and "));
}

QString TPgRowWriter::ReturningList(const TPgResultOrigin& origin,
                                    const std::vector<TPgColumn>& columns) {
  QStringList returning;
  for (size_t i = 0; i < columns.size(); ++i) {
    const QString& source = origin.SourceNames[int(i)];
    // The NULL placeholder keeps each value at its column's index.
    returning << (source.isEmpty() ? QStringLiteral("NULL")
                                   : columns[i].SelectExpr(TPgResultOrigin::QuoteIdent(source)));
  }
  // Preview values follow all the columns, one for each column whose PreviewIndex is 0 or more, in
  // column order.
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i].PreviewIndex >= 0) {
      const QString& source = origin.SourceNames[int(i)];
      returning << (source.isEmpty() ? QStringLiteral("NULL")
                                     : columns[i].PreviewExpr(TPgResultOrigin::QuoteIdent(source)));
    }
  return returning.join(QStringLiteral(", "));
}

TPgResultPtr TPgRowWriter::Insert(TPgConnection& conn, const TPgResultOrigin& origin,
                                  const std::vector<TPgColumn>& columns,
                                  const std::vector<std::pair<int, TPgValue>>& values) {
  TPgBindings b;
  QStringList names, params;
  for (const auto& [column, value] : values) {
    b.AddValue(value, columns[column].TypeOid);
    names << TPgResultOrigin::QuoteIdent(origin.SourceNames[column]);
    params << QStringLiteral("$") + QString::number(b.Count());
  }
  // With no values given, every column takes its default.
  const QString into = names.isEmpty() ? QStringLiteral(" default values")
                                       : QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
                                             QStringLiteral(") values (") +
                                             params.join(QStringLiteral(", ")) + u')';
  const QString sql = QStringLiteral("insert into ") + origin.QualifiedTable() + into +
                      QStringLiteral(" returning ") + ReturningList(origin, columns);
  TPgResultPtr r = conn.Exec(conn.Session().EncodeText(sql), &b, 1);
  if (PQntuples(r.get()) != 1)
    // A rule or trigger kept the row out.
    throw Exception(QStringLiteral("The row was not inserted: the table did not take it."));
  return r;
}

void TPgRowWriter::Delete(TPgConnection& conn, const TPgResultOrigin& origin,
                          const std::vector<TPgColumn>& columns,
                          const std::vector<TPgValue>& read) {
  TPgBindings b;
  const QString where = MatchCondition(origin, columns, read, b);
  const QString sql =
      QStringLiteral("delete from ") + origin.QualifiedTable() + QStringLiteral(" where ") + where;
  TPgResultPtr r = conn.Exec(conn.Session().EncodeText(sql), &b, 1);
  // A delete returns no rows, so the server's affected-row count tells whether the match held.
  if (QByteArray(PQcmdTuples(r.get())).toLongLong() == 0)
    throw Exception(ChangedElsewhere);
}
