#include "UImportPipeline.h"

#include <libpq-fe.h>

#include "UException.h"
#include "UPgConnection.h"
#include "UPgError.h"
#include "UPgParam.h"

TImportPipeline::TImportPipeline(TPgConnection* connection, QByteArray statement)
    : FConnection(connection), FStatement(std::move(statement)) {}

TImportPipeline::~TImportPipeline() {
  Abandon();
  if (FConnection->IsOpen() && !FConnection->IsBroken()) {
    FConnection->Unprepare(FSavepoint);
    FConnection->Unprepare(FRelease);
  }
}

void TImportPipeline::ThrowLost() {
  throw EPgError::FromConnection(FConnection->Handle());
}

void TImportPipeline::Enter() {
  if (FInPipeline)
    return;
  if (!FInTransaction) {
    FConnection->ExecSimple("begin");
    FInTransaction = true;
  }
  // Every file takes a savepoint and its release: planned once.
  if (FSavepoint.isEmpty()) {
    FSavepoint = FConnection->Prepare("savepoint sv_file", nullptr);
    FRelease = FConnection->Prepare("release savepoint sv_file", nullptr);
  }
  if (PQenterPipelineMode(FConnection->Handle()) != 1)
    ThrowLost();
  FInPipeline = true;
}

void TImportPipeline::Leave() {
  EndGroup();
  while (!FInFlight.empty())
    ReadOldest();
  if (FInPipeline && PQexitPipelineMode(FConnection->Handle()) != 1)
    ThrowLost();
  FInPipeline = false;
}

void TImportPipeline::SendCommand(const char* sql) {
  if (PQsendQueryParams(FConnection->Handle(), sql, 0, nullptr, nullptr, nullptr, nullptr, 0) != 1)
    ThrowLost();
}

void TImportPipeline::SendSync() {
  if (PQpipelineSync(FConnection->Handle()) != 1)
    ThrowLost();
}

void TImportPipeline::EndGroup() {
  if (FOpenFiles == 0)
    return;
  SendSync();
  FInFlight.back().EndsGroup = true;
  ++FGroups;
  FOpenFiles = 0;
  FOpenBytes = 0;
}

void TImportPipeline::Send(qint64 file, qint64 size, TPgBindings& values) {
  values.CheckMessageSize(FStatement);
  Enter();
  pg_conn* conn = FConnection->Handle();
  const int n = values.Count();
  if (PQsendQueryPrepared(conn, FSavepoint.constData(), 0, nullptr, nullptr, nullptr, 0) != 1 ||
      PQsendQueryPrepared(conn, FStatement.constData(), n, n ? values.Values() : nullptr,
                          n ? values.Lengths() : nullptr, n ? values.Formats() : nullptr, 0) != 1 ||
      PQsendQueryPrepared(conn, FRelease.constData(), 0, nullptr, nullptr, nullptr, 0) != 1)
    ThrowLost();
  FInFlight.push_back({file, size});
  ++FOpenFiles;
  FOpenBytes += size;
  ++FBatchFiles;
  FBatchBytes += size;
  FLastSent = file;
  if (FOpenFiles >= GroupFiles || FOpenBytes >= GroupBytes) {
    EndGroup();
    // The server works on the newest group while the replies of the one
    // before are read.
    while (FGroups > 1)
      ReadOldest();
  }
}

pg_result* TImportPipeline::NextResult() {
  pg_conn* conn = FConnection->Handle();
  // Between the results of two statements libpq gives one null.
  for (int nulls = 0; nulls < 2; ++nulls) {
    if (PGresult* r = PQgetResult(conn))
      return r;
    if (PQstatus(conn) == CONNECTION_BAD)
      ThrowLost();
  }
  ThrowLost();
}

bool TImportPipeline::ReadToSync(QString* message, QString* sqlState) {
  bool ok = true;
  for (;;) {
    TPgResultPtr r(NextResult());
    const ExecStatusType status = PQresultStatus(r.get());
    if (status == PGRES_PIPELINE_SYNC)
      return ok;
    if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE) {
      if (PQstatus(FConnection->Handle()) == CONNECTION_BAD)
        ThrowLost();
      if (ok) {
        const EPgError e = EPgError::FromResult(r.get(), FConnection->Handle());
        *message = e.Message();
        *sqlState = e.SqlState();
      }
      ok = false;
    }
  }
}

bool TImportPipeline::ReadFile(const TInFlight& f, QString* message, QString* sqlState,
                               qint64* rows) {
  bool ok = true;
  // Savepoint, the file's own statement, release.
  for (int command = 0; command < 3; ++command) {
    TPgResultPtr r(NextResult());
    const ExecStatusType status = PQresultStatus(r.get());
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
      if (command == 1 && rows)
        *rows = TPgConnection::RowsAffected(r.get());
      continue;
    }
    if (PQstatus(FConnection->Handle()) == CONNECTION_BAD)
      ThrowLost();
    if (ok) {
      const EPgError e = EPgError::FromResult(r.get(), FConnection->Handle());
      // A statement skipped after an error carries no message of its own.
      *message = status == PGRES_PIPELINE_ABORTED
                     ? QStringLiteral("The statement was skipped after an earlier error.")
                     : e.Message();
      *sqlState = e.SqlState();
    }
    ok = false;
  }
  if (f.EndsGroup) {
    QString m, s;
    ok = ReadToSync(&m, &s) && ok;
    --FGroups;
  }
  return ok;
}

void TImportPipeline::ReadOldest() {
  // Replies come only for files up to a sync point (files sent again after
  // a failure may be in flight without one).
  if (FGroups == 0)
    EndGroup();
  const TInFlight f = FInFlight.front();
  QString message, sqlState;
  qint64 rows = 0;
  const bool ok = ReadFile(f, &message, &sqlState, &rows);
  FInFlight.pop_front();
  if (ok) {
    if (OnDone)
      OnDone(f.File, rows);
    return;
  }
  Recover(message, sqlState);
  if (OnFailed)
    OnFailed(f.File, message, sqlState);
  // The server skipped every file sent after the failing one.
  std::deque<TInFlight> skipped;
  skipped.swap(FInFlight);
  for (const TInFlight& s : skipped) {
    --FBatchFiles;
    FBatchBytes -= s.Size;
  }
  for (const TInFlight& s : skipped)
    if (OnResend)
      OnResend(s.File);
}

void TImportPipeline::Recover(const QString& message, const QString& sqlState) {
  Q_UNUSED(sqlState);
  // The replies of the files sent after the failing one: skipped, or
  // refused while the transaction waits for the rollback.
  EndGroup();
  for (const TInFlight& f : FInFlight) {
    QString m, s;
    ReadFile(f, &m, &s, nullptr);
  }
  // The failing file's savepoint is the latest: back to it, and drop it.
  SendCommand("rollback to savepoint sv_file");
  SendCommand("release savepoint sv_file");
  SendSync();
  QString m, s;
  if (!ReadToSync(&m, &s))
    throw Exception(QStringLiteral("A failed file could not be rolled back alone (%1); the run "
                                   "stopped. The file failed with: %2")
                        .arg(m, message));
}

void TImportPipeline::RunAlone(qint64 file, qint64 size, const std::function<void()>& work) {
  Leave();
  if (!FInTransaction) {
    FConnection->ExecSimple("begin");
    FInTransaction = true;
  }
  FLastSent = file;
  FConnection->ExecSimple("savepoint sv_file");
  try {
    work();
  } catch (...) {
    if (!FConnection->IsBroken())
      FConnection->ExecSimple("rollback to savepoint sv_file; release savepoint sv_file");
    throw;
  }
  FConnection->ExecSimple("release savepoint sv_file");
  ++FBatchFiles;
  FBatchBytes += size;
}

void TImportPipeline::Commit() {
  Leave();
  if (FInTransaction) {
    try {
      FConnection->ExecSimple("commit");
    } catch (const std::exception&) {
      if (FConnection->IsBroken()) {
        FInDoubtThrough = FLastSent;
      } else {
        // The server ended the transaction without keeping it.
        FInTransaction = false;
        FBatchFiles = 0;
        FBatchBytes = 0;
      }
      throw;
    }
    FInTransaction = false;
  }
  FCommittedThrough = FLastSent;
  FBatchFiles = 0;
  FBatchBytes = 0;
}

void TImportPipeline::Abandon() noexcept {
  try {
    if (!FConnection->IsBroken() && FConnection->IsOpen()) {
      if (FInPipeline) {
        // Whatever the replies say, nothing of this batch is kept.
        EndGroup();
        for (const TInFlight& f : FInFlight) {
          QString m, s;
          ReadFile(f, &m, &s, nullptr);
        }
        FInFlight.clear();
        PQexitPipelineMode(FConnection->Handle());
        FInPipeline = false;
      }
      if (FInTransaction) {
        FInTransaction = false;
        FConnection->ExecSimple("rollback");
      }
    }
  } catch (...) {
  }
  FInFlight.clear();
  FInPipeline = FInTransaction = false;
  FGroups = FOpenFiles = 0;
  FOpenBytes = 0;
}
