/*
 * Runs a statement and exposes its rows as a navigable dataset. Open encodes the SQL through the
 * connection's session and picks a row source: streaming, a cursor, or the whole result in memory.
 * It hands that source to Activate, which builds the fields, places the current row and notifies
 * the attached data sources. Navigation goes through Reach, which fetches batches until the wanted
 * row is shown, and MovedTo, which drops the current row's lazily read values and fires the scroll
 * event. SetSQL, SetConnection and Prepare close and unprepare first, so a prepared statement is
 * dropped whenever its text or connection changes.
 */
#include "UPgQuery.h"

#include "UException.h"
#include "UFileUtils.h"
#include "UPgBackgroundRun.h"
#include "UPgBatch.h"
#include "UPgConnection.h"
#include "UPgCursorSource.h"
#include "UPgDataSource.h"
#include "UPgError.h"
#include "UPgMemorySource.h"
#include "UPgSqlScanner.h"
#include "UPgStatementPlan.h"
#include "UPgStreamSource.h"

TPgQuery::TPgQuery(TPgConnection* connection) : FConnection(connection) {}

TPgQuery::~TPgQuery() {
  // Detach first: consumers hear nothing from a query being destroyed.
  for (TPgDataSource* source : FDataSources)
    source->DataSetDestroyed();
  FDataSources.clear();
  Close();
  Unprepare();
}

void TPgQuery::SetConnection(TPgConnection* connection) {
  Close();
  Unprepare();
  FConnection = connection;
}

void TPgQuery::SetSQL(const QString& sql) {
  Close();
  Unprepare();
  FSQL = sql;
  const TPgSqlScanner::TParsed parsed = TPgSqlScanner::ParseParams(sql);
  // FParsedSql is the text that carries the parameters; FSQL is what Execute sends when there are
  // no parameters.
  FParsedSql = parsed.Sql;
  FParams.Rebuild(parsed.ParamNames);
}

const TPgSession& TPgQuery::Session() const {
  // A default session when there is no connection, so BindMessageLength still works.
  static const TPgSession fallback;
  return FConnection ? FConnection->Session() : fallback;
}

QByteArray TPgQuery::EncodedSql() const {
  if (!FConnection)
    throw Exception(QStringLiteral("The query has no connection."));
  return FConnection->Session().EncodeText(FParsedSql);
}

void TPgQuery::Open() {
  // Opening an open query does nothing; it does not run the statement again.
  if (Active())
    return;
  const QByteArray sql = EncodedSql();
  TPgConnection& conn = *FConnection;
  std::unique_ptr<TPgRowSource> source;
  FTotal = -1;
  FCountError.clear();
  if (FUniDirectional) {
    TPgBindings b;
    b.AddParams(FParams, conn.Session());
    source = TPgStreamSource::Open(
        conn, FQueryRecCount ? CountAndDescribe(sql, b) : TPgStatementPlan::Describe(conn, sql, b),
        b);
    // Reading the first row now lets Activate find a current row.
    source->Fetch(1);
  } else if (!FFetchAll) {
    // A null cursor falls through to reading the whole result below.
    if (auto cursor = TPgCursorSource::Open(conn, sql, FParams, FQueryRecCount)) {
      FOrigin = std::make_unique<TPgResultOrigin>(cursor->Origin());
      FTotal = cursor->TotalRows();
      cursor->Fetch(FFetchRows);
      source = std::move(cursor);
    }
  }
  if (!source) {
    TPgBindings b;
    b.AddParams(FParams, conn.Session());
    source = TPgMemorySource::Run(conn, sql, b);
    FTotal = source->RowCount();
  }
  Activate(std::move(source));
}

TPgStatementPlan TPgQuery::CountAndDescribe(const QByteArray& sql, TPgBindings& b, bool describe) {
  TPgConnection& conn = *FConnection;
  // A statement that cannot be counted must not end the caller's
  // transaction: inside one, the count runs under a savepoint. Count and
  // description go in one round trip.
  const bool inTransaction = PQtransactionStatus(conn.Handle()) == PQTRANS_INTRANS;
  TPgStatementPlan counted;
  counted.Source = sql;
  const QByteArray countSql = counted.CountSql();
  TPgBatch batch(conn);
  if (inTransaction)
    batch.Add("savepoint sv_count_rows");
  const int count = batch.Add(countSql, &b, 0);
  if (inTransaction)
    batch.Add("release savepoint sv_count_rows");
  batch.EndGroup();
  const int described = describe ? TPgStatementPlan::AddDescribe(batch, sql, b) : -1;
  batch.Run();
  try {
    TPgResultPtr r = batch.Result(count);
    // The count comes back as text in the first cell.
    FTotal = QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong();
  } catch (const EPgError& e) {
    FCountError = e.Message();
    // The failed count aborted the transaction up to its savepoint, and
    // the description with it.
    if (inTransaction) {
      conn.ExecSimple("rollback to savepoint sv_count_rows; release savepoint sv_count_rows");
      return describe ? TPgStatementPlan::Describe(conn, sql, b) : TPgStatementPlan();
    }
  }
  return describe ? TPgStatementPlan::Described(conn, sql, batch, described) : TPgStatementPlan();
}

void TPgQuery::AssignResult(TPgResultPtr result) {
  Close();
  // Columns are decoded as Unicode only when the connection says so; no origin is set, so the rows
  // can be edited only as far as the code that uses FOrigin allows without it.
  std::vector<TPgColumn> columns =
      TPgColumn::FromDescription(result.get(), FConnection && FConnection->UseUnicode());
  auto source = std::make_unique<TPgMemorySource>(std::move(result), std::move(columns));
  FTotal = source->RowCount();
  Activate(std::move(source));
}

void TPgQuery::TakeOver(TPgQuery& opened) {
  Close();
  // When the other query is closed, this one stays closed but keeps its own text and parameters.
  if (!opened.Active())
    return;
  FSQL = opened.FSQL;
  FParsedSql = opened.FParsedSql;
  // Swapped, so the other query ends up with this query's old parameters.
  std::swap(FParams, opened.FParams);
  FTotal = opened.FTotal;
  FCountError = opened.FCountError;
  FOrigin = std::move(opened.FOrigin);
  std::unique_ptr<TPgRowSource> source = std::move(opened.FSource);
  // The source has already been moved out; Close still resets the other query's state and tells
  // its own data sources.
  opened.Close();
  Activate(std::move(source));
}

void TPgQuery::Activate(std::unique_ptr<TPgRowSource> source) {
  FSource = std::move(source);
  CreateFields(FSource->Columns());
  FState = dsBrowse;
  FRowMap.Clear();
  // The row map was just cleared, so the source's row count equals the rows shown.
  FCurrent = FSource->RowCount() > 0 ? 0 : -1;
  FBof = true;
  FEof = FCurrent < 0;
  Notify(deDataSetChange);
  if (AfterOpen)
    AfterOpen(*this);
}

void TPgQuery::CreateFields(const std::vector<TPgColumn>& columns) {
  // The old fields are destroyed, so any TPgField pointer taken before becomes invalid;
  // large-object column marks are cleared too.
  FColumns = columns;
  FLargeObjects.Clear();
  FFields.clear();
  for (int i = 0; i < int(columns.size()); ++i)
    FFields.push_back(std::make_unique<TPgField>(this, i, columns[i]));
}

void TPgQuery::Close() {
  // Fields are kept after Close; Describe relies on this to leave fields on a closed query.
  if (!Active())
    return;
  FEdits.clear();
  FLazy.clear();
  FLazyRow = -1;
  FPosted.clear();
  FRowMap.Clear();
  FLargeObjects.Clear();
  FOrigin.reset();
  FSource.reset();
  FState = dsInactive;
  FCurrent = -1;
  FBof = FEof = true;
  Notify(deDataSetChange);
}

qint64 TPgQuery::Execute() {
  Close();
  if (!FConnection)
    throw Exception(QStringLiteral("The query has no connection."));
  TPgResultPtr r;
  // A prepared statement needs only its values: its text is not encoded
  // again for every run.
  if (Prepared()) {
    TPgBindings b;
    b.AddParams(FParams, FConnection->Session());
    r = FConnection->ExecPrepared(FPreparedName, &b, 1);
  } else if (FParams.Count() == 0) {
    // With no parameters, the statement goes as a simple query, which may hold several statements.
    r = FConnection->ExecSimple(FConnection->Session().EncodeText(FSQL));
  } else {
    TPgBindings b;
    b.AddParams(FParams, FConnection->Session());
    r = FConnection->Exec(EncodedSql(), &b, 1);
  }
  FRowsAffected = TPgConnection::RowsAffected(r.get());
  if (AfterExecute)
    AfterExecute(*this, FRowsAffected);
  return FRowsAffected;
}

void TPgQuery::Prepare() {
  Close();
  Unprepare();
  // EncodedSql throws when there is no connection, before FConnection is dereferenced below.
  const QByteArray sql = EncodedSql();
  TPgBindings b;
  b.AddParams(FParams, FConnection->Session());
  FPreparedName = FConnection->Prepare(sql, &b);
}

qint64 TPgQuery::BindMessageLength() const {
  TPgBindings b;
  b.AddParams(FParams, Session());
  // Uses the prepared name, so the length matches what Execute would send; the name is empty when
  // the statement is not prepared.
  return b.BindMessageLength(FPreparedName);
}

void TPgQuery::Unprepare() {
  // Without a connection, the name is only forgotten.
  if (FConnection && Prepared())
    FConnection->Unprepare(FPreparedName);
  FPreparedName.clear();
}

void TPgQuery::Describe() {
  Close();
  // EncodedSql throws before FConnection is used when there is none.
  const QByteArray sql = EncodedSql();
  TPgBindings b;
  b.AddParams(FParams, FConnection->Session());
  CreateFields(TPgStatementPlan::Describe(*FConnection, sql, b).Columns);
}

TPgField* TPgQuery::FindField(const QString& name) const {
  for (const auto& f : FFields)
    if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
      return f.get();
  return nullptr;
}

TPgField* TPgQuery::FieldByName(const QString& name) const {
  if (TPgField* f = FindField(name))
    return f;
  throw Exception(QStringLiteral("Field '%1' not found").arg(name));
}

void TPgQuery::CheckActive() const {
  if (!Active())
    throw Exception(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TPgQuery::CheckBidirectional() const {
  if (FUniDirectional)
    throw Exception(QStringLiteral("Operation not allowed on a unidirectional dataset"));
}

bool TPgQuery::IsEmpty() const {
  return !Active() || ShownRows() == 0;
}

bool TPgQuery::Reach(qint64 row) {
  // With FetchRows 25 and 10 rows shown, asking for row 40 fetches twice, to 35 and then 60 rows.
  // A fetch that returns nothing stops the loop even if the source is not finished.
  while (row >= ShownRows() && !FSource->FetchedAll()) {
    if (FSource->Fetch(FUniDirectional ? 1 : FFetchRows) == 0)
      break;
  }
  return row < ShownRows();
}

void TPgQuery::MovedTo(qint64 row) {
  // The scroll event fires even when the row does not change.
  if (row != FCurrent) {
    FCurrent = row;
    FLazy.clear();
    FLazyRow = -1;
  }
  Notify(deDataSetScroll);
  if (AfterScroll)
    AfterScroll(*this);
}

void TPgQuery::First() {
  CheckActive();
  CheckBrowseMode();
  // A streaming query can go back to the first row only while it is still there.
  if (FUniDirectional && FCurrent > 0)
    CheckBidirectional();
  FBof = true;
  FEof = ShownRows() == 0;
  MovedTo(FEof ? -1 : 0);
}

void TPgQuery::Next() {
  CheckActive();
  CheckBrowseMode();
  if (FEof)
    return;
  if (Reach(FCurrent + 1)) {
    FBof = false;
    MovedTo(FCurrent + 1);
  } else {
    // The current row stays where it is; the scroll event still fires.
    FEof = true;
    Notify(deDataSetScroll);
  }
}

void TPgQuery::Prior() {
  CheckActive();
  CheckBidirectional();
  CheckBrowseMode();
  if (FCurrent > 0) {
    FEof = false;
    MovedTo(FCurrent - 1);
  } else {
    FBof = true;
    Notify(deDataSetScroll);
  }
}

void TPgQuery::Last() {
  CheckActive();
  CheckBidirectional();
  CheckBrowseMode();
  // Fetch(-1) reads every remaining row. On an empty result, the query moves to row -1.
  FSource->Fetch(-1);
  FBof = false;
  FEof = true;
  MovedTo(ShownRows() - 1);
}

void TPgQuery::SetRecNo(qint64 recNo) {
  CheckActive();
  const qint64 row = recNo - 1;
  // Setting the row already current returns before CheckBrowseMode, so a pending edit is not
  // posted.
  if (row == FCurrent)
    return;
  if (row < FCurrent)
    CheckBidirectional();
  CheckBrowseMode();
  // A row out of range leaves the position unchanged, without an error.
  if (row < 0 || !Reach(row))
    return;
  FBof = FEof = false;
  MovedTo(row);
}

qint64 TPgQuery::RecordCount() const {
  if (!Active())
    return 0;
  if (FQueryRecCount) {
    if (!FCountError.isEmpty())
      throw EPgError(FCountError);
    if (FTotal >= 0)
      return FTotal + FRowMap.Growth();
  }
  return ShownRows();
}

bool TPgQuery::CanFetchMore() const {
  return Active() && !FSource->FetchedAll();
}

bool TPgQuery::FetchBusy() const {
  const TPgConnection* c =
      FSource && FSource->OwnConnection() ? FSource->OwnConnection() : FConnection;
  const TPgBackgroundRun* run = c ? c->BackgroundRun() : nullptr;
  return run && run != TPgBackgroundRun::Current();
}

int TPgQuery::FetchMore() {
  if (!CanFetchMore())
    return 0;
  const int got = FSource->Fetch(FUniDirectional ? 1 : FFetchRows);
  // Data sources hear of a change only when rows arrived.
  if (got > 0)
    Notify(deDataSetChange);
  return got;
}

void TPgQuery::AddDataSource(TPgDataSource* source) {
  // A source already attached is not added twice.
  if (std::find(FDataSources.begin(), FDataSources.end(), source) == FDataSources.end())
    FDataSources.push_back(source);
}

void TPgQuery::RemoveDataSource(TPgDataSource* source) {
  FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), source),
                     FDataSources.end());
}

void TPgQuery::Notify(TDataEvent event, TPgField* field) {
  // Iterates over a copy, so a handler may add or remove data sources while events are sent.
  for (TPgDataSource* source : std::vector<TPgDataSource*>(FDataSources))
    source->DataEvent(event, field);
}
