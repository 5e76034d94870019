#include "UPgSnapshot.h"

#include <libpq-fe.h>

#include "UPgConnection.h"

TPgSnapshot::TPgSnapshot(TPgConnection& conn, bool readOnly) : FConn(conn) {
  conn.CheckReady();
  if (PQtransactionStatus(conn.Handle()) != PQTRANS_IDLE)
    return;
  conn.ExecSimple(readOnly ? "begin isolation level repeatable read read only"
                           : "begin isolation level repeatable read");
  FOwned = true;
}

TPgSnapshot::~TPgSnapshot() {
  Rollback();
}

QString TPgSnapshot::Export() {
  if (!FOwned)
    return QString();
  const TPgResultPtr r = FConn.ExecSimple("select pg_export_snapshot()");
  return QString::fromLatin1(PQgetvalue(r.get(), 0, 0));
}

std::unique_ptr<TPgConnection> TPgSnapshot::OpenReader(const TPgConnection& conn,
                                                       const QString& snapshotId) {
  std::unique_ptr<TPgConnection> reader = conn.OpenSibling();
  QString id = snapshotId;
  id.replace(u'\'', QStringLiteral("''"));
  reader->ExecSimple("begin isolation level repeatable read read only");
  reader->ExecSimple("set transaction snapshot '" + id.toUtf8() + '\'');
  return reader;
}

void TPgSnapshot::CloseReader(std::unique_ptr<TPgConnection>& reader) noexcept {
  if (!reader)
    return;
  try {
    // Closing ends the transaction too; the rollback says so plainly.
    if (reader->IsOpen() && !reader->IsBroken() &&
        PQtransactionStatus(reader->Handle()) != PQTRANS_IDLE)
      reader->ExecSimple("rollback");
  } catch (...) {
  }
  reader.reset();
}

void TPgSnapshot::Commit() {
  if (!FOwned)
    return;
  FOwned = false;
  FConn.ExecSimple("commit");
}

void TPgSnapshot::Rollback() noexcept {
  if (!FOwned)
    return;
  FOwned = false;
  try {
    if (FConn.IsOpen() && PQtransactionStatus(FConn.Handle()) != PQTRANS_IDLE)
      FConn.ExecSimple("rollback");
  } catch (...) {
    // A connection that is gone has no transaction left.
  }
}
