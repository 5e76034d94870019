/*
 * Opens a repeatable-read transaction on a connection when none is open, and ends it when the
 * object goes, so that reads within it see one snapshot. The snapshot's id can be exported so that
 * reader connections opened by OpenReader see the same data. The batch constructor only queues the
 * begin and the export, and Begun must be called after the batch has run to pick up the id.
 * Commit, Rollback and the destructor act only on a transaction this object began.
 */
#include "UPgSnapshot.h"

#include <libpq-fe.h>

#include "UPgBatch.h"
#include "UPgConnection.h"

TPgSnapshot::TPgSnapshot(TPgConnection& conn, bool readOnly, bool exported) : FConn(conn) {
  conn.CheckReady();
  // Inside a transaction already open, nothing is begun and FOwned stays false, so Export returns
  // empty and Commit and Rollback do nothing.
  if (PQtransactionStatus(conn.Handle()) != PQTRANS_IDLE)
    return;
  const QByteArray begin = readOnly ? "begin isolation level repeatable read read only"
                                    : "begin isolation level repeatable read";
  if (!exported) {
    conn.ExecSimple(begin);
    FOwned = true;
    return;
  }
  // One message, one round trip: its last statement's result comes back.
  FOwned = true;
  try {
    const TPgResultPtr r = conn.ExecSimple(begin + "; select pg_export_snapshot()");
    FExportedId = QString::fromLatin1(PQgetvalue(r.get(), 0, 0));
  } catch (...) {
    // Begun, but the object is not made: nothing else would end it.
    Rollback();
    throw;
  }
}

TPgSnapshot::TPgSnapshot(TPgConnection& conn, bool readOnly, TPgBatch& batch) : FConn(conn) {
  if (PQtransactionStatus(conn.Handle()) != PQTRANS_IDLE)
    return;
  FBeginAt = batch.Add(readOnly ? "begin isolation level repeatable read read only"
                                : "begin isolation level repeatable read");
  FExportAt = batch.Add("select pg_export_snapshot()");
  // Whatever the batch brings, a transaction it began is ended here.
  FOwned = true;
}

void TPgSnapshot::Begun(TPgBatch& batch) {
  if (FBeginAt < 0)
    return;
  // Cleared so that a second call returns at once.
  FBeginAt = -1;
  // The transaction is ended before the failed result is asked for.
  if (batch.Failed(FExportAt)) {
    Rollback();
    batch.Result(FExportAt);
  }
  const TPgResultPtr r = batch.Result(FExportAt);
  FExportedId = QString::fromLatin1(PQgetvalue(r.get(), 0, 0));
}

TPgSnapshot::~TPgSnapshot() {
  Rollback();
}

QString TPgSnapshot::Export() {
  if (!FOwned)
    return QString();
  if (!FExportedId.isEmpty())
    return FExportedId;
  const TPgResultPtr r = FConn.ExecSimple("select pg_export_snapshot()");
  return QString::fromLatin1(PQgetvalue(r.get(), 0, 0));
}

std::unique_ptr<TPgConnection> TPgSnapshot::OpenReader(const TPgConnection& conn,
                                                       const QString& snapshotId) {
  std::unique_ptr<TPgConnection> reader = conn.OpenSibling();
  QString id = snapshotId;
  id.replace(u'\'', QStringLiteral("''"));
  reader->ExecSimple("begin isolation level repeatable read read only");
  // PostgreSQL requires the snapshot to be set before the transaction's first query. Doubling the
  // quotes keeps the id a single literal.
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
  // Cleared first, so a commit that throws is not followed by the destructor's rollback.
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
