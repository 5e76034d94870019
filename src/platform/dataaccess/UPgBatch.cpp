/*
 * Sends several statements through one connection in libpq pipeline mode and reads their answers
 * back in one pass. The constructor enters pipeline mode. Add, AddPrepare and AddDescribe each
 * send one statement and record an item tagged with the current group. EndGroup sends a sync point
 * that closes that group. Run reads results into the items in send order until every group's sync
 * has come back, then leaves pipeline mode. Result and Failed read the kept answers by index
 * afterwards, and the destructor drains a batch that never ran.
 */
#include "UPgBatch.h"

#include "UPgConnection.h"
#include "UPgError.h"
#include "UPgParam.h"

TPgBatch::TPgBatch(TPgConnection& conn) : FConn(conn) {
  conn.CheckReady();
  // Throws before FInPipeline is set, so a failed entry leaves nothing for the destructor to
  // drain.
  if (PQenterPipelineMode(conn.Handle()) != 1)
    Lost();
  FInPipeline = true;
}

TPgBatch::~TPgBatch() {
  if (!FInPipeline)
    return;
  // Never run (a failure while adding): the answers are read and dropped,
  // so the connection is left as it was found.
  try {
    // A broken connection has no answers left to read, so the drain is skipped.
    if (!FConn.IsBroken())
      Run();
  } catch (...) {
  }
  // Still true only when Run threw before it cleared the flag.
  if (FInPipeline && !FConn.IsBroken())
    PQexitPipelineMode(FConn.Handle());
}

void TPgBatch::Lost() {
  throw EPgError::FromConnection(FConn.Handle());
}

int TPgBatch::Add(const QByteArray& sql, TPgBindings* values, int resultFormat) {
  // A run off the window's thread takes the connection and can cancel it.
  FConn.StartStatement(sql);
  const int n = values ? values->Count() : 0;
  if (PQsendQueryParams(FConn.Handle(), sql.constData(), n, n ? values->Types() : nullptr,
                        n ? values->Values() : nullptr, n ? values->Lengths() : nullptr,
                        n ? values->Formats() : nullptr, resultFormat) != 1)
    Lost();
  // Items are pushed in send order, and Run fills them in the order results arrive, so the
  // returned index names this statement's result.
  FItems.push_back({nullptr, FGroup});
  return int(FItems.size()) - 1;
}

int TPgBatch::AddPrepare(const QByteArray& name, const QByteArray& sql, TPgBindings* types) {
  FConn.StartStatement(sql);
  const int n = types ? types->Count() : 0;
  if (PQsendPrepare(FConn.Handle(), name.constData(), sql.constData(), n,
                    n ? types->Types() : nullptr) != 1)
    Lost();
  FItems.push_back({nullptr, FGroup});
  return int(FItems.size()) - 1;
}

int TPgBatch::AddDescribe(const QByteArray& name) {
  if (PQsendDescribePrepared(FConn.Handle(), name.constData()) != 1)
    Lost();
  FItems.push_back({nullptr, FGroup});
  return int(FItems.size()) - 1;
}

void TPgBatch::EndGroup() {
  // Sends no sync for an empty group: a second EndGroup with no statement added since the first
  // finds the last item in an earlier group and does nothing.
  if (FItems.empty() || FItems.back().Group != FGroup)
    return;
  if (PQpipelineSync(FConn.Handle()) != 1)
    Lost();
  ++FGroup;
}

void TPgBatch::Run() {
  EndGroup();
  pg_conn* conn = FConn.Handle();
  size_t next = 0;
  int nulls = 0;
  // Each group ends with exactly one PGRES_PIPELINE_SYNC result. With FGroup at 2, the loop stops
  // after reading the second sync.
  for (int groups = FGroup; groups > 0;) {
    PGresult* r = PQgetResult(conn);
    // Between the results of two statements libpq gives one null; a second
    // means nothing more comes.
    if (!r) {
      if (++nulls >= 2)
        Lost();
      continue;
    }
    nulls = 0;
    const ExecStatusType status = PQresultStatus(r);
    if (status == PGRES_PIPELINE_SYNC) {
      PQclear(r);
      --groups;
      continue;
    }
    // An error on a dead connection ends the batch; an error on a live one is kept as that
    // statement's result.
    if ((status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE) &&
        PQstatus(conn) == CONNECTION_BAD) {
      PQclear(r);
      Lost();
    }
    if (next < FItems.size()) {
      // The server skips the rest of a group after an error and answers PGRES_PIPELINE_ABORTED for
      // each skipped statement.
      FItems[next].Skipped = status == PGRES_PIPELINE_ABORTED;
      FItems[next++].Result.reset(r);
    } else {
      PQclear(r);
    }
  }
  // Cleared before leaving pipeline mode, so the destructor does not try to run or exit the
  // pipeline again.
  FInPipeline = false;
  if (PQexitPipelineMode(conn) != 1)
    Lost();
}

bool TPgBatch::Failed(int index) const {
  const PGresult* r = FItems.at(size_t(index)).Result.get();
  // An item whose result was never read, or was already taken by Result, counts as failed.
  if (!r)
    return true;
  const ExecStatusType status = PQresultStatus(r);
  return status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
}

TPgResultPtr TPgBatch::Result(int index) {
  TItem& item = FItems.at(size_t(index));
  // Moves the result out, so the item no longer holds it afterwards.
  if (!Failed(index))
    return std::move(item.Result);
  // A skipped statement fails with the error that skipped it.
  if (item.Skipped)
    for (int i = index - 1; i >= 0 && FItems[size_t(i)].Group == item.Group; --i)
      if (!FItems[size_t(i)].Skipped && Failed(i))
        throw EPgError::FromResult(FItems[size_t(i)].Result.get(), FConn.Handle());
  throw EPgError::FromResult(item.Result.get(), FConn.Handle());
}
