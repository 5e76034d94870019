/*
 * Sends one statement with libpq in single-row mode and hands its rows out one PGresult at a time.
 * Open settles the plan, sends it and registers the source as the connection's user; ReadOne pulls
 * each next result, and Finish drains whatever is left so the connection can take a new command.
 */
#include "UPgStreamSource.h"

#include "UPgError.h"
#include "UPgParam.h"
#include "UPgStatementPlan.h"

TPgStreamSource::~TPgStreamSource() {
  Close();
}

std::unique_ptr<TPgStreamSource> TPgStreamSource::Open(TPgConnection& conn, const QByteArray& sql,
                                                       TPgBindings& b) {
  return Open(conn, TPgStatementPlan::Describe(conn, sql, b), b);
}

std::unique_ptr<TPgStreamSource> TPgStreamSource::Open(TPgConnection& conn, TPgStatementPlan plan,
                                                       TPgBindings& b) {
  // Whether Settle wrapped or not, it leaves Sql and ResultFormat ready to send.
  plan.Settle(conn, b, false);
  conn.CheckReady();
  const int n = b.Count();
  if (!PQsendQueryParams(conn.Handle(), plan.Sql.constData(), n, n ? b.Types() : nullptr,
                         n ? b.Values() : nullptr, n ? b.Lengths() : nullptr,
                         n ? b.Formats() : nullptr, plan.ResultFormat))
    throw EPgError::FromConnection(conn.Handle());
  std::unique_ptr<TPgStreamSource> source(new TPgStreamSource(conn));
  source->FColumns = std::move(plan.Columns);
  conn.SetUser(source.get());
  // Single-row mode must be set straight after sending, before any result is read.
  if (!PQsetSingleRowMode(conn.Handle())) {
    source->Finish();
    throw Exception(QStringLiteral("Cannot read the rows one at a time."));
  }
  return source;
}

TPgValue TPgStreamSource::Value(qint64 row, int column) const {
  if (!Holds(row))
    return TPgValue();
  // A single-row result holds only that row, hence row 0.
  return TPgValue::FromResult(FCurrent.get(), 0, column);
}

int TPgStreamSource::Fetch(int count) {
  int got = 0;
  // A negative count reads to the end.
  while ((count < 0 || got < count) && ReadOne())
    ++got;
  return got;
}

bool TPgStreamSource::ReadOne() {
  if (FDone)
    return false;
  // Let the held row go first, so only one value is ever in memory.
  FCurrent.reset();
  PGresult* r = PQgetResult(FConn.Handle());
  if (!r) {
    Finish();
    return false;
  }
  switch (PQresultStatus(r)) {
  case PGRES_SINGLE_TUPLE:
    FCurrent.reset(r);
    ++FRows;
    return true;
  case PGRES_TUPLES_OK:
  case PGRES_COMMAND_OK:
  case PGRES_EMPTY_QUERY:
    PQclear(r);
    Finish();
    return false;
  default: {
    // Errors (and COPY, which a query cannot stream) end the result.
    FConn.SetUser(nullptr);
    FDone = true;
    try {
      FConn.Complete(r);
    } catch (...) {
      Finish();
      throw;
    }
    Finish();
    return false;
  }
  }
}

void TPgStreamSource::Finish() {
  // libpq returns null once all of the command's results are read; only then is the connection
  // free.
  while (PGresult* r = PQgetResult(FConn.Handle()))
    PQclear(r);
  if (FConn.User() == this)
    FConn.SetUser(nullptr);
  FDone = true;
}

void TPgStreamSource::Close() {
  FCurrent.reset();
  if (FDone)
    return;
  // The cancel is best effort: its error text is not used, and Finish reads off what the server
  // still sends.
  if (PGcancel* cancel = PQgetCancel(FConn.Handle())) {
    char error[256];
    PQcancel(cancel, error, sizeof error);
    PQfreeCancel(cancel);
  }
  Finish();
}

void TPgStreamSource::ReleaseConnection() {
  // The connection is closing: nothing more can be read.
  FCurrent.reset();
  FDone = true;
}
