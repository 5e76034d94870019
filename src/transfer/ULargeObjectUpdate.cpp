/*
 * Prepares two statements per import on the connection: one that finds the rows matching a file's
 * name, and one that sets the LOB column and the extra columns on a row found either by (tableoid,
 * ctid) or by name. Import runs the first, then for each row found loads the file into a new large
 * object and runs the update with its oid, requiring exactly one row affected. The destructor
 * unprepares both while the connection still works.
 */
#include "ULargeObjectUpdate.h"

#include <libpq-fe.h>

#include "UException.h"
#include "ULargeObjectLoader.h"
#include "UPgConnection.h"
#include "UPgParam.h"
#include "URegularFile.h"

namespace {

// Every parameter is bound as a null with no type given, so the types come from the SQL itself.
QByteArray PrepareUntyped(TPgConnection& conn, const QString& sql, int params) {
  TPgBindings types;
  for (int i = 0; i < params; ++i)
    types.AddNull();
  return conn.Prepare(conn.Session().EncodeText(sql), &types);
}

} // namespace

TLargeObjectUpdate::TLargeObjectUpdate(TPgConnection& conn, const QString& table,
                                       const QString& lobColumn, const QString& nameColumn,
                                       const QStringList& extraColumns, bool byRow)
    : FConn(conn), FByRow(byRow), FExtras(extraColumns.size()) {
  // The new object, then the extra values, then what finds the row.
  QString set = QStringLiteral("update ") + table + QStringLiteral(" set ") + lobColumn +
                QStringLiteral(" = $1");
  // $1 is the object and the extras take $2 onward; next ends one past the last extra. Example:
  // two extras take $2 and $3 and next is 4, so by row the update ends "where tableoid = $4 and
  // ctid = $5" with 5 parameters, by name "where name = $4" with 4.
  int next = 2;
  for (const QString& column : extraColumns)
    set += u',' + column + QStringLiteral(" = $%1").arg(next++);
  // The locate statement has only the name, so there it is $1.
  const QString byName = nameColumn + QStringLiteral(" = $1");
  if (FByRow) {
    // "for update" locks each matching row until the file's transaction ends, which keeps its ctid
    // valid for the update.
    FLocate = PrepareUntyped(conn,
                             QStringLiteral("select tableoid, ctid from ") + table +
                                 QStringLiteral(" where ") + byName + QStringLiteral(" for update"),
                             1);
    FUpdate = PrepareUntyped(
        conn, set + QStringLiteral(" where tableoid = $%1 and ctid = $%2").arg(next).arg(next + 1),
        next + 1);
  } else {
    // Without row positions only a count is taken, and nothing is locked.
    FLocate = PrepareUntyped(
        conn, QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ") + byName,
        1);
    FUpdate = PrepareUntyped(
        conn, set + QStringLiteral(" where ") + nameColumn + QStringLiteral(" = $%1").arg(next),
        next);
  }
}

TLargeObjectUpdate::~TLargeObjectUpdate() {
  if (FConn.IsOpen() && !FConn.IsBroken()) {
    FConn.Unprepare(FLocate);
    FConn.Unprepare(FUpdate);
  }
}

bool TLargeObjectUpdate::HasRowPositions(TPgConnection& conn, const QString& table) {
  return conn.SelectValue(QStringLiteral("select relkind in ('r', 'p', 'm') from pg_class "
                                         "where oid = to_regclass($1)"),
                          {table})
             .toString() == QLatin1String("t");
}

qint64 TLargeObjectUpdate::Import(TLargeObjectLoader& loader, TRegularFile& file,
                                  const TPgParam& name, const QList<const TPgParam*>& extras) {
  if (extras.size() != FExtras)
    throw Exception(QStringLiteral("The update takes %1 values besides the object.").arg(FExtras));
  const TPgSession& session = FConn.Session();
  TPgBindings key;
  key.AddParam(name, session);
  const TPgResultPtr located = FConn.ExecPrepared(FLocate, &key, 0);
  // By row, the count is the rows returned; by name, it is the one count(*) value.
  const qint64 rows =
      FByRow ? PQntuples(located.get()) : QByteArray(PQgetvalue(located.get(), 0, 0)).toLongLong();
  // Zero rows passes through: the loop runs no times, no object is written, and 0 is returned.
  if (!FByRow && rows > 1)
    throw Exception(QStringLiteral("%1 rows match; each would need a large object of its own, "
                                   "and the rows of a view cannot be told apart: the file was not "
                                   "imported.")
                        .arg(rows));
  for (qint64 row = 0; row < rows; ++row) {
    // Each further row gets an object of its own, so the file is read again from its start.
    if (row > 0)
      file.Rewind();
    TPgBindings values;
    values.AddText(QByteArray::number(loader.Load(FConn, file)));
    for (const TPgParam* extra : extras)
      values.AddParam(*extra, session);
    if (FByRow) {
      values.AddText(PQgetvalue(located.get(), int(row), 0));
      values.AddText(PQgetvalue(located.get(), int(row), 1));
    } else {
      values.AddParam(name, session);
    }
    const TPgResultPtr updated = FConn.ExecPrepared(FUpdate, &values, 0);
    // A row that changed under the lock's feet would keep its old value.
    if (TPgConnection::RowsAffected(updated.get()) != 1)
      throw Exception(QStringLiteral("A row that matched the file's name changed while the file "
                                     "was imported; the file was not imported."));
  }
  return rows;
}
