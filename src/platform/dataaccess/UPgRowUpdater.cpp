#include "UPgRowUpdater.h"

#include <QStringList>

#include "UException.h"
#include "UPgConnection.h"
#include "UPgParam.h"
#include "UPgResultOrigin.h"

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

TPgResultPtr TPgRowUpdater::ReadColumn(TPgConnection& conn, const TPgResultOrigin& origin,
                                       const std::vector<TPgColumn>& columns,
                                       const std::vector<TPgValue>& key, int column) {
  TPgBindings b;
  BindKey(b, origin, columns, key);
  const QString sql = QStringLiteral("select ") +
                      TPgResultOrigin::QuoteIdent(origin.SourceNames[column]) +
                      QStringLiteral(" from ") + origin.QualifiedTable() +
                      QStringLiteral(" where ") + origin.KeyCondition(1);
  TPgResultPtr r = conn.Exec(conn.Session().EncodeText(sql), &b, 1);
  if (PQntuples(r.get()) != 1)
    throw Exception(QStringLiteral("The value of column \"%1\" cannot be read: its row was not "
                                   "found. Another user may have changed or deleted it.")
                        .arg(columns[column].Name));
  return r;
}
