#include "UPgLargeObjectCells.h"

#include <QVariant>
#include <libpq-fe.h>

#include "UException.h"
#include "UPgConnection.h"
#include "UPgLargeObject.h"

namespace {

constexpr qint64 MaxBytes = qint64(1) << 30;

bool Exists(TPgConnection& conn, quint32 oid) {
  return conn
      .SelectValue(QStringLiteral("select exists(select 1 from pg_largeobject_metadata "
                                  "where oid = $1::oid)"),
                   {QString::number(oid)})
      .toBool();
}

} // namespace

TPgTransactionScope::TPgTransactionScope(TPgConnection& conn) : FConn(conn) {
  conn.CheckReady();
  FOwn = PQtransactionStatus(conn.Handle()) == PQTRANS_IDLE;
  if (FOwn)
    conn.ExecSimple("begin");
}

TPgTransactionScope::~TPgTransactionScope() {
  if (FOwn && FConn.IsOpen() && !FConn.IsBroken() &&
      PQtransactionStatus(FConn.Handle()) != PQTRANS_IDLE) {
    try {
      FConn.ExecSimple("rollback");
    } catch (...) {
      // The connection is gone; the server ends the transaction itself.
    }
  }
}

void TPgTransactionScope::Commit() {
  if (!FOwn)
    return;
  FOwn = false;
  FConn.ExecSimple("commit");
}

void TPgLargeObjectCells::Clear() {
  FColumns.clear();
  FSizes.clear();
  FBytesCell = {-1, -1};
  FBytes = QByteArray();
}

qint64 TPgLargeObjectCells::Size(TPgConnection& conn, qint64 row, int column, quint32 oid) {
  const auto cell = std::make_pair(row, column);
  auto it = FSizes.find(cell);
  if (it == FSizes.end())
    it = FSizes.emplace(cell, ReadSize(conn, oid)).first;
  return it->second;
}

const QByteArray& TPgLargeObjectCells::Bytes(TPgConnection& conn, qint64 row, int column,
                                             quint32 oid) {
  const auto cell = std::make_pair(row, column);
  if (FBytesCell != cell) {
    FBytes = QByteArray();
    FBytesCell = {-1, -1};
    FBytes = ReadBytes(conn, oid);
    FBytesCell = cell;
  }
  return FBytes;
}

void TPgLargeObjectCells::Forget(qint64 row) {
  for (auto it = FSizes.begin(); it != FSizes.end();)
    it = it->first.first == row ? FSizes.erase(it) : std::next(it);
  if (FBytesCell.first == row) {
    FBytesCell = {-1, -1};
    FBytes = QByteArray();
  }
}

qint64 TPgLargeObjectCells::ReadSize(TPgConnection& conn, quint32 oid) {
  TPgTransactionScope scope(conn);
  if (!Exists(conn, oid))
    return 0;
  TPgLargeObject lo(conn);
  lo.Open(oid, false);
  const qint64 size = lo.Seek(0, SEEK_END);
  lo.Close();
  scope.Commit();
  return size;
}

QByteArray TPgLargeObjectCells::ReadBytes(TPgConnection& conn, quint32 oid) {
  TPgTransactionScope scope(conn);
  if (!Exists(conn, oid))
    return QByteArray();
  TPgLargeObject lo(conn);
  lo.Open(oid, false);
  const qint64 size = lo.Seek(0, SEEK_END);
  lo.Seek(0, SEEK_SET);
  // Held whole in memory, as a bytea value would be: beyond that size a
  // viewer could not take it anyway.
  if (size > MaxBytes)
    throw Exception(
        QStringLiteral("The large object %1 holds %2 bytes; it is too large to open here.")
            .arg(oid)
            .arg(size));
  QByteArray data(size, Qt::Uninitialized);
  qint64 done = 0;
  while (done < size) {
    const qint64 n =
        lo.Read(data.data() + done, qMin(size - done, TPgLargeObject::DefaultPieceSize));
    if (n == 0)
      break;
    done += n;
  }
  data.truncate(done);
  lo.Close();
  scope.Commit();
  return data;
}

quint32 TPgLargeObjectCells::WriteNew(TPgConnection& conn, const QByteArray& data) {
  const quint32 oid = TPgLargeObject::Create(conn);
  TPgLargeObject lo(conn);
  lo.Open(oid, true);
  for (qint64 at = 0; at < data.size(); at += TPgLargeObject::DefaultPieceSize)
    lo.Write(data.constData() + at, qMin(data.size() - at, TPgLargeObject::DefaultPieceSize));
  lo.Close();
  return oid;
}
