/*
 * Serves browsing rows from a cursor on a private sibling connection. Open plans the statement,
 * decides for each deferred large column whether it is later read by key or by position, then
 * starts one repeatable-read transaction and declares the cursors in it. Fetch appends batches of
 * rows, and Value reads cells straight from those batches. ReadLazy fetches a deferred value on
 * demand, and the destructor ends the transaction so the connection closes idle.
 */
#include "UPgCursorSource.h"

#include <QStringList>
#include <algorithm>

#include "UPgConnection.h"
#include "UPgParam.h"
#include "UPgRowUpdater.h"
#include "UPgStatementPlan.h"
#include "UPgTypeMap.h"

TPgCursorSource::~TPgCursorSource() {
  // The transaction begun in Open may still be open; a failing commit is ignored because the
  // connection is going away with this object anyway.
  if (FConn && FConn->IsOpen() && PQtransactionStatus(FConn->Handle()) != PQTRANS_IDLE) {
    try {
      FConn->ExecSimple("commit");
    } catch (const Exception&) {
      // Closing anyway.
    }
  }
}

std::unique_ptr<TPgCursorSource> TPgCursorSource::Open(TPgConnection& shared, const QByteArray& sql,
                                                       const TPgParams& params, bool countRows) {
  std::unique_ptr<TPgCursorSource> s(new TPgCursorSource());
  s->FConn = shared.OpenSibling();
  TPgConnection& conn = *s->FConn;
  TPgBindings b;
  b.AddParams(params, conn.Session());
  TPgStatementPlan plan = TPgStatementPlan::Describe(conn, sql, b);
  s->FOrigin = TPgResultOrigin::Resolve(conn, plan.Columns);
  const int n = int(plan.Columns.size());
  for (int i = 0; i < n; ++i) {
    TPgColumn& c = plan.Columns[i];
    const bool key = std::find(s->FOrigin.KeyColumns.begin(), s->FOrigin.KeyColumns.end(), i) !=
                     s->FOrigin.KeyColumns.end();
    // Key columns are always read in full, because ReadLazy needs their real values to find a row;
    // other large-object columns are deferred.
    c.Lazy = IsLobFieldType(c.DataType) && !key;
  }
  if (!plan.Settle(conn, b, true))
    return nullptr;

  // Values of columns that are not the table's own are found by position,
  // each through a cursor of its own so one cell reads one value.
  s->FPositional.assign(n, -1);
  for (int i = 0; i < n; ++i) {
    // A lazy column can be reached by key only when the table has a key and the column traces to
    // one of its own columns; any other lazy column gets a scroll cursor of its own.
    const bool byKey = s->FOrigin.HasKey() && !s->FOrigin.SourceNames[i].isEmpty();
    if (plan.Columns[i].Lazy && !byKey)
      s->FPositional[i] = i;
  }
  const bool positional =
      std::any_of(s->FPositional.begin(), s->FPositional.end(), [](int p) { return p >= 0; });
  // Repeatable read makes sv_rows, every sv_lob_ cursor and the count see one snapshot, so a
  // positional read finds the same rows.
  conn.ExecSimple("begin isolation level repeatable read");
  if (positional) {
    // Every run of the statement must give the rows in the same order.
    conn.ExecSimple("set local synchronize_seqscans = off; "
                    "set local max_parallel_workers_per_gather = 0");
  }
  conn.Exec("declare sv_rows no scroll cursor for " + plan.Sql, &b, 1);
  for (int i = 0; i < n; ++i)
    if (s->FPositional[i] >= 0)
      conn.Exec("declare sv_lob_" + QByteArray::number(i) + " scroll cursor for " +
                    plan.WrapWith({TPgStatementPlan::Alias(i)}),
                &b, 1);
  if (countRows) {
    // The count is asked for in text format (0), so its single cell parses directly with
    // toLongLong.
    TPgResultPtr r = conn.Exec(plan.CountSql(), &b, 0);
    s->FTotal = QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong();
  }
  s->FColumns = std::move(plan.Columns);
  return s;
}

int TPgCursorSource::Fetch(int count) {
  if (FDone || count == 0)
    return 0;
  const QByteArray sql = count < 0 ? QByteArray("fetch all from sv_rows")
                                   : "fetch forward " + QByteArray::number(count) + " from sv_rows";
  TPgResultPtr r = FConn->Exec(sql, nullptr, 1);
  const int got = PQntuples(r.get());
  for (int i = 0; i < got; ++i)
    FRows.emplace_back(r.get(), i);
  // Fewer rows than asked, e.g. 40 for a count of 100, means the cursor is exhausted; later calls
  // then return 0 without asking the server.
  if (count < 0 || got < count)
    FDone = true;
  // FRows holds raw pointers into this result, so the batch is kept alive as long as those rows
  // are; an empty batch is dropped.
  if (got > 0)
    FBatches.push_back(std::move(r));
  return got;
}

TPgValue TPgCursorSource::Value(qint64 row, int column) const {
  const auto& [result, index] = FRows[row];
  return TPgValue::FromResult(result, index, column);
}

TPgLazyValue TPgCursorSource::ReadLazy(qint64 row, int column) {
  TPgLazyValue out;
  if (FPositional[column] < 0) {
    std::vector<TPgValue> key;
    for (int k : FOrigin.KeyColumns)
      key.push_back(Value(row, k));
    const TPgValue length = Value(row, column);
    return TPgRowUpdater::ReadColumn(*FConn, FOrigin, FColumns, key, column,
                                     length.AsLargeInt(FConn->Session()));
  }
  // Cursor positions are 1-based, so row 0 is "fetch absolute 1"; the scroll cursor runs the
  // statement again, so its order can differ.
  out.Result = FConn->Exec("fetch absolute " + QByteArray::number(row + 1) + " from sv_lob_" +
                               QByteArray::number(column),
                           nullptr, 1);
  // The length read with the row must match, or the rows came in another order.
  const TPgValue light = Value(row, column);
  const TPgValue full = PQntuples(out.Result.get()) == 1 ? out.Value() : TPgValue();
  // Only bytea and text lengths are compared with the full value's length; for other types only
  // nullness must match.
  const bool comparable =
      FColumns[column].TypeOid == PgOid::Bytea || FColumns[column].TypeOid == PgOid::Text;
  const TPgSession& session = FConn->Session();
  if (PQntuples(out.Result.get()) != 1 || light.Null != full.Null ||
      (comparable && !full.Null && light.AsLargeInt(session) != full.Length))
    throw Exception(QStringLiteral("The value of column \"%1\" cannot be read: the query did not "
                                   "return its rows in the same order again.")
                        .arg(FColumns[column].Name));
  return out;
}
