#include "UImportPipeline.h"

#include <utility>

#include <libpq-fe.h>

#include "UException.h"
#include "UPgConnection.h"
#include "UPgError.h"
#include "UPgParam.h"

TImportPipeline::TImportPipeline(TPgConnection* connection, QByteArray statement, TMode mode)
    : FConnection(connection), FStatement(std::move(statement)), FMode(mode) {}

TImportPipeline::~TImportPipeline() {
  Abandon();
  if (!FSavepoint.isEmpty() && FConnection->IsOpen() && !FConnection->IsBroken()) {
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
  if (FMode == PerFile) {
    // Each sync point commits the file before it.
    if (PQenterPipelineMode(FConnection->Handle()) != 1)
      ThrowLost();
    FInPipeline = true;
    return;
  }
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
  BeginFile(file);
  SendStatement(FStatement, values, WantRows);
  EndFile(size);
}

void TImportPipeline::BeginFile(qint64 file) {
  Enter();
  // The answers that came are taken in first: were the server gone, the
  // reset that sending to it brings would throw them away unread.
  if (FMode == PerFile)
    TakeArrived();
  FOpen = TInFlight{file, 0};
  if (FMode == Batched) {
    if (PQsendQueryPrepared(FConnection->Handle(), FSavepoint.constData(), 0, nullptr, nullptr,
                            nullptr, 0) != 1)
      ThrowLost();
    ++FOpen.Commands;
  }
}

void TImportPipeline::SendStatement(const QByteArray& statement, TPgBindings& values, int take) {
  const int n = values.Count();
  if (PQsendQueryPrepared(FConnection->Handle(), statement.constData(), n,
                          n ? values.Values() : nullptr, n ? values.Lengths() : nullptr,
                          n ? values.Formats() : nullptr, 0) != 1)
    ThrowLost();
  if (take & WantRows)
    FOpen.RowsAt = FOpen.Commands;
  if (take & WantValue)
    FOpen.ValueAt = FOpen.Commands;
  ++FOpen.Commands;
}

void TImportPipeline::EndFile(qint64 size) {
  FOpen.Size = size;
  FLastSent = FOpen.File;
  if (FMode == PerFile) {
    // In flight before its sync point goes: once that may have reached the
    // server, the file may be committed.
    FOpen.EndsGroup = true;
    FInFlight.push_back(FOpen);
    ++FWindowFiles;
    FWindowBytes += size;
    ++FGroups;
    SendSync();
    KeepWindow();
    return;
  }
  if (PQsendQueryPrepared(FConnection->Handle(), FRelease.constData(), 0, nullptr, nullptr, nullptr,
                          0) != 1)
    ThrowLost();
  ++FOpen.Commands;
  FInFlight.push_back(FOpen);
  ++FOpenFiles;
  FOpenBytes += size;
  ++FBatchFiles;
  FBatchBytes += size;
  if (FOpenFiles >= GroupFiles || FOpenBytes >= GroupBytes) {
    EndGroup();
    // The server works on the newest group while the replies of the one
    // before are read.
    while (FGroups > 1)
      ReadOldest();
  }
}

void TImportPipeline::AbandonFile(qint64 size) {
  if (PQsendQueryParams(FConnection->Handle(), "select 1/0", 0, nullptr, nullptr, nullptr, nullptr,
                        0) != 1)
    ThrowLost();
  ++FOpen.Commands;
  FOpen.Abandoned = true;
  EndFile(size);
}

void TImportPipeline::KeepWindow() {
  while (FWindowFiles > WindowFiles || FWindowBytes > WindowBytes)
    ReadOldest();
}

void TImportPipeline::Drain() {
  Leave();
}

std::vector<qint64> TImportPipeline::Unanswered() const {
  std::vector<qint64> files;
  for (const TInFlight& f : FInFlight)
    files.push_back(f.File);
  if (FRunningAlone >= 0)
    files.push_back(FRunningAlone);
  return files;
}

bool TImportPipeline::Feed(const TInFlight& f, TAnswer& a, PGresult* result) {
  pg_conn* conn = FConnection->Handle();
  // Between the results of two statements libpq gives one null; a second
  // means nothing more comes.
  if (!result) {
    if (++FNulls >= 2)
      ThrowLost();
    return false;
  }
  FNulls = 0;
  const TPgResultPtr r(result);
  const ExecStatusType status = PQresultStatus(r.get());
  if (a.Command >= f.Commands) {
    // The results up to the group's sync point.
    if (status == PGRES_PIPELINE_SYNC) {
      --FGroups;
      return true;
    }
  } else {
    const int command = a.Command++;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
      const bool tuples = status == PGRES_TUPLES_OK && PQntuples(r.get()) > 0;
      if (command == f.RowsAt)
        a.Rows = tuples ? QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong()
                        : TPgConnection::RowsAffected(r.get());
      if (command == f.ValueAt && tuples)
        a.Value = QByteArray(PQgetvalue(r.get(), 0, 0));
      return a.Command == f.Commands && !f.EndsGroup;
    }
  }
  if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE ||
      status == PGRES_PIPELINE_ABORTED) {
    if (PQstatus(conn) == CONNECTION_BAD)
      ThrowLost();
    if (a.Ok) {
      const EPgError e = EPgError::FromResult(r.get(), conn);
      // A statement skipped after an error carries no message of its own.
      a.Message = status == PGRES_PIPELINE_ABORTED
                      ? QStringLiteral("The statement was skipped after an earlier error.")
                      : e.Message();
      a.SqlState = e.SqlState();
    }
    a.Ok = false;
  }
  return a.Command == f.Commands && !f.EndsGroup;
}

void TImportPipeline::ReadAnswer(const TInFlight& f, TAnswer& a) {
  while (!Feed(f, a, PQgetResult(FConnection->Handle()))) {
  }
}

void TImportPipeline::TakeArrived() {
  pg_conn* conn = FConnection->Handle();
  if (FInFlight.empty())
    return;
  if (PQconsumeInput(conn) != 1)
    ThrowLost();
  while (!FInFlight.empty() && !PQisBusy(conn))
    if (Feed(FInFlight.front(), FReading, PQgetResult(conn)))
      Answered();
}

bool TImportPipeline::ReadToSync(QString* message, QString* sqlState) {
  bool ok = true;
  for (;;) {
    PGresult* result = PQgetResult(FConnection->Handle());
    if (!result) {
      if (++FNulls >= 2)
        ThrowLost();
      continue;
    }
    FNulls = 0;
    TPgResultPtr r(result);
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

void TImportPipeline::ReadOldest() {
  // Replies come only for files up to a sync point (files sent again after
  // a failure may be in flight without one).
  if (FGroups == 0)
    EndGroup();
  ReadAnswer(FInFlight.front(), FReading);
  Answered();
}

void TImportPipeline::Answered() {
  const TInFlight f = FInFlight.front();
  const TAnswer a = std::exchange(FReading, TAnswer());
  FInFlight.pop_front();
  if (FMode == PerFile) {
    --FWindowFiles;
    FWindowBytes -= f.Size;
    FAnsweredThrough = f.File;
  }
  if (a.Ok) {
    if (OnDone)
      OnDone(f.File, a.Rows, a.Value);
    return;
  }
  if (FMode == PerFile) {
    // Its sync point ended its transaction: the files after it are fine.
    if (OnFailed && !f.Abandoned)
      OnFailed(f.File, a.Message, a.SqlState);
    return;
  }
  Recover(a.Message, a.SqlState);
  if (OnFailed && !f.Abandoned)
    OnFailed(f.File, a.Message, a.SqlState);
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
    TAnswer skipped;
    ReadAnswer(f, skipped);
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
  if (FMode == PerFile) {
    // Its own statements commit it, or fail it alone.
    FLastSent = file;
    FRunningAlone = file;
    try {
      work();
    } catch (...) {
      // Without an answer the file is in doubt.
      if (!FConnection->IsBroken()) {
        FRunningAlone = -1;
        FAnsweredThrough = file;
      }
      throw;
    }
    FRunningAlone = -1;
    FAnsweredThrough = file;
    return;
  }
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
  if (FMode == PerFile)
    return;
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
          ReadAnswer(f, FReading);
          FReading = TAnswer();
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
  FReading = TAnswer();
  FInPipeline = FInTransaction = false;
  FGroups = FOpenFiles = FWindowFiles = 0;
  FOpenBytes = FWindowBytes = 0;
}
