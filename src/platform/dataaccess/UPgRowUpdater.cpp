#include "UPgRowUpdater.h"

#include <QStringList>

#include "UException.h"
#include "UPgConnection.h"
#include "UPgParam.h"
#include "UPgResultOrigin.h"
#include "UPgSnapshot.h"
#include "UPgTypeMap.h"
#include "UPgValueSlices.h"

namespace {

void BindKey(TPgBindings& b, const TPgResultOrigin& origin, const std::vector<TPgColumn>& columns,
             const std::vector<TPgValue>& key) {
  for (size_t i = 0; i < origin.KeyColumns.size(); ++i)
    b.AddValue(key[i], columns[origin.KeyColumns[i]].TypeOid);
}

} // namespace

TPgResultPtr TPgRowUpdater::Update(TPgConnection& conn, const TPgResultOrigin& origin,
                                   const std::vector<TPgColumn>& columns,
                                   const std::vector<TPgValue>& key,
                                   const std::vector<std::pair<int, TPgValue>>& changes) {
  TPgBindings b;
  QStringList sets, returning;
  for (const auto& [column, value] : changes) {
    b.AddValue(value, columns[column].TypeOid);
    sets << TPgResultOrigin::QuoteIdent(origin.SourceNames[column]) + QStringLiteral(" = $") +
                QString::number(b.Count());
  }
  const int firstKey = b.Count() + 1;
  BindKey(b, origin, columns, key);
  for (size_t i = 0; i < columns.size(); ++i) {
    const QString& source = origin.SourceNames[int(i)];
    returning << (source.isEmpty() ? QStringLiteral("NULL")
                                   : columns[i].SelectExpr(TPgResultOrigin::QuoteIdent(source)));
  }
  // The starts of lazy text values, at the places the rows carry them.
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i].PreviewIndex >= 0) {
      const QString& source = origin.SourceNames[int(i)];
      returning << (source.isEmpty() ? QStringLiteral("NULL")
                                     : columns[i].PreviewExpr(TPgResultOrigin::QuoteIdent(source)));
    }
  const QString sql = QStringLiteral("update ") + origin.QualifiedTable() +
                      QStringLiteral(" set ") + sets.join(QStringLiteral(", ")) +
                      QStringLiteral(" where ") + origin.KeyCondition(firstKey) +
                      QStringLiteral(" returning ") + returning.join(QStringLiteral(", "));
  TPgResultPtr r = conn.Exec(conn.Session().EncodeText(sql), &b, 1);
  if (PQntuples(r.get()) != 1)
    throw Exception(QStringLiteral("The row was not updated: it was not found. Another user may "
                                   "have changed or deleted it."));
  return r;
}

TPgLazyValue TPgRowUpdater::ReadColumn(TPgConnection& conn, const TPgResultOrigin& origin,
                                       const std::vector<TPgColumn>& columns,
                                       const std::vector<TPgValue>& key, int column,
                                       qint64 length) {
  const QString name = TPgResultOrigin::QuoteIdent(origin.SourceNames[column]);
  const QString from = origin.QualifiedTable() + QStringLiteral(" where ") + origin.KeyCondition(1);
  const QString notFound = QStringLiteral("The value of column \"%1\" cannot be read: its row was "
                                          "not found. Another user may have changed or deleted it.")
                               .arg(columns[column].Name);
  TPgLazyValue out;
  if (columns[column].TypeOid == PgOid::Bytea && length > SliceAbove) {
    // Taken whole, the value would sit in libpq's input buffer and in the
    // result at once.
    TPgSnapshot snapshot(conn, true);
    TPgValueSlices slices(conn, name, from,
                          [&](TPgBindings& b) { BindKey(b, origin, columns, key); });
    slices.SliceSize = SliceSize;
    QByteArray& data = out.Owned.Data;
    data.reserve(length);
    const QString error = slices.Read(length, [&](const char* bytes, qint64 n) {
      data.append(bytes, n);
      return QString();
    });
    if (!error.isEmpty())
      throw Exception(QStringLiteral("The value of column \"%1\" cannot be read. %2")
                          .arg(columns[column].Name, error));
    snapshot.Rollback();
    out.Owned.Oid = PgOid::Bytea;
    out.Owned.Format = 1;
    out.Owned.Null = false;
    out.Sliced = true;
    return out;
  }
  TPgBindings b;
  BindKey(b, origin, columns, key);
  const QString sql = QStringLiteral("select ") + name + QStringLiteral(" from ") + from;
  out.Result = conn.Exec(conn.Session().EncodeText(sql), &b, 1);
  if (PQntuples(out.Result.get()) != 1)
    throw Exception(notFound);
  return out;
}
