/*
 * Carries out the transactions of a large-object import on one connection. Run wraps each file's
 * work either in a transaction or savepoint of its own, or under a savepoint inside an open batch
 * transaction that Commit ends and Abandon rolls back. FCommittedThrough and FInDoubtThrough hold
 * the file indexes the server settled or may have settled.
 */
#include "ULargeObjectBatch.h"

#include <libpq-fe.h>

#include <exception>

#include "UPgConnection.h"

TLargeObjectBatch::TLargeObjectBatch(TPgConnection& conn, bool batched, int batchFiles,
                                     qint64 batchBytes)
    : FConn(conn), FBatched(batched), FBatchFiles(batchFiles), FBatchBytes(batchBytes) {}

TLargeObjectBatch::~TLargeObjectBatch() {
  Abandon();
}

void TLargeObjectBatch::RollBack(const char* sql) noexcept {
  try {
    // Rolls back only while the connection works and a transaction is open, and swallows any
    // error, so the destructor and the catch paths can call it.
    if (FConn.IsOpen() && !FConn.IsBroken() && PQtransactionStatus(FConn.Handle()) != PQTRANS_IDLE)
      FConn.ExecSimple(sql);
  } catch (...) {
  }
}

void TLargeObjectBatch::Run(qint64 file, qint64 size, const std::function<void()>& work,
                            bool alone) {
  if (!FBatched || alone) {
    // A transaction the connection is in already stays open.
    const bool own = PQtransactionStatus(FConn.Handle()) == PQTRANS_IDLE;
    FConn.ExecSimple(own ? "begin" : "savepoint sv_file");
    try {
      work();
      FConn.ExecSimple(own ? "commit" : "release savepoint sv_file");
    } catch (...) {
      // In the savepoint case, releasing after the rollback leaves the outer transaction as it was
      // before the file.
      RollBack(own ? "rollback" : "rollback to savepoint sv_file; release savepoint sv_file");
      throw;
    }
    FCommittedThrough = file;
    return;
  }
  if (!FOpen) {
    FConn.ExecSimple("begin");
    FOpen = true;
  }
  FLastRun = file;
  FConn.ExecSimple("savepoint sv_file");
  try {
    work();
    FConn.ExecSimple("release savepoint sv_file");
  } catch (...) {
    RollBack("rollback to savepoint sv_file; release savepoint sv_file");
    throw;
  }
  ++FFiles;
  FBytes += size;
}

void TLargeObjectBatch::Commit() {
  if (!FOpen)
    return;
  // The batch is closed and its counters reset before the commit, so a commit that throws still
  // leaves no open batch behind.
  FOpen = false;
  FFiles = 0;
  FBytes = 0;
  try {
    FConn.ExecSimple("commit");
  } catch (const std::exception&) {
    // Lost during the commit: the server may or may not have kept them.
    if (FConn.IsBroken())
      FInDoubtThrough = FLastRun;
    throw;
  }
  // Files that failed were rolled back alone; the others up to here stay.
  if (FLastRun >= 0)
    FCommittedThrough = FLastRun;
}

void TLargeObjectBatch::Abandon() noexcept {
  if (!FOpen)
    return;
  FOpen = false;
  RollBack("rollback");
}
