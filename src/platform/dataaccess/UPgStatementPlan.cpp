/*
 * Learns a statement's result columns by preparing and describing it without running it, then
 * settles the text to run. Describe does both steps in one batch; AddDescribe and Described split
 * them so a caller can put them in a larger batch, the description always right after the prepare.
 * Settle, called once the columns are known, keeps the statement as is or wraps it in the select
 * built by WrapWith, after checking that the wrapped form prepares.
 */
#include "UPgStatementPlan.h"

#include <QStringList>
#include <libpq-fe.h>

#include "UPgBatch.h"
#include "UPgConnection.h"
#include "UPgError.h"
#include "UPgParam.h"

namespace {

void Prepare(TPgConnection& conn, const QByteArray& sql, TPgBindings& b) {
  // Prepares under the unnamed statement, replacing whatever unnamed statement the connection
  // held; Settle takes an EPgError from here to mean the wrapped form is not accepted.
  conn.StartStatement(sql);
  conn.Complete(
      PQprepare(conn.Handle(), "", sql.constData(), b.Count(), b.Count() ? b.Types() : nullptr));
}

// Our select ends the statement with ")", so a final ";" must go.
QByteArray WithoutFinalSemicolons(QByteArray sql) {
  // Trims and drops a ; repeatedly, so "select 1 ; ;" becomes "select 1".
  for (;;) {
    sql = sql.trimmed();
    if (!sql.endsWith(';'))
      return sql;
    sql.chop(1);
  }
}

} // namespace

TPgStatementPlan TPgStatementPlan::Describe(TPgConnection& conn, const QByteArray& sql,
                                            TPgBindings& b) {
  // Planned and described in one round trip.
  TPgBatch batch(conn);
  AddDescribe(batch, sql, b);
  batch.Run();
  return Described(conn, sql, batch, 0);
}

int TPgStatementPlan::AddDescribe(TPgBatch& batch, const QByteArray& sql, TPgBindings& b) {
  const int prepared = batch.AddPrepare(QByteArray(), sql, &b);
  batch.AddDescribe(QByteArray());
  return prepared;
}

TPgStatementPlan TPgStatementPlan::Described(TPgConnection& conn, const QByteArray& sql,
                                             TPgBatch& batch, int index) {
  // The prepare's result is taken first; only the next one, at index + 1, holds the columns.
  batch.Result(index);
  TPgResultPtr described = batch.Result(index + 1);
  TPgStatementPlan plan;
  plan.Columns = TPgColumn::FromDescription(described.get(), conn.UseUnicode());
  plan.Source = sql;
  // Sql stays equal to Source until Settle decides otherwise.
  plan.Sql = sql;
  return plan;
}

QString TPgStatementPlan::Alias(int column) {
  return QStringLiteral("q.\"") + QString::number(column + 1) + u'"';
}

QByteArray TPgStatementPlan::WrapWith(const QStringList& expressions) const {
  // The statement's columns are renamed by position, so each expression reaches its column as
  // q."n" whatever the column is called, even when names repeat. With two columns: select e1, e2
  // from (stmt) as q("1","2").
  QStringList aliases;
  for (int i = 0; i < int(Columns.size()); ++i)
    aliases << u'"' + QString::number(i + 1) + u'"';
  // The line breaks keep a trailing "--" comment of the statement inside.
  return "select " + expressions.join(QStringLiteral(", ")).toUtf8() + " from (\n" +
         WithoutFinalSemicolons(Source) + "\n) as q(" + aliases.join(u',').toUtf8() + ")";
}

QByteArray TPgStatementPlan::CountSql() const {
  return "select count(*) from (\n" + WithoutFinalSemicolons(Source) + "\n) as a";
}

bool TPgStatementPlan::Settle(TPgConnection& conn, TPgBindings& b, bool forceWrap) {
  bool needed = forceWrap;
  for (const TPgColumn& c : Columns)
    needed = needed || c.AsText || c.Lazy;
  // Each call starts again from the unwrapped statement in binary format, so Settle can run again
  // after the columns change.
  Sql = Source;
  ResultFormat = 1;
  Wrapped = false;
  for (TPgColumn& c : Columns)
    c.PreviewIndex = -1;
  if (!needed || Columns.empty())
    return true;
  QStringList expressions;
  for (int i = 0; i < int(Columns.size()); ++i)
    expressions << Columns[i].SelectExpr(Alias(i));
  // Previews come after all column expressions, and PreviewIndex is the result column holding one:
  // with three columns and a preview for the second, that preview lands at index 3.
  for (int i = 0; i < int(Columns.size()); ++i)
    if (Columns[i].WantsPreview()) {
      Columns[i].PreviewIndex = int(expressions.size());
      expressions << Columns[i].PreviewExpr(Alias(i));
    }
  const QByteArray wrapped = WrapWith(expressions);
  // A failed probe must not abort a transaction the user has open.
  const bool inTransaction = PQtransactionStatus(conn.Handle()) == PQTRANS_INTRANS;
  if (inTransaction)
    conn.ExecSimple("savepoint sv_probe");
  try {
    Prepare(conn, wrapped, b);
    if (inTransaction)
      conn.ExecSimple("release savepoint sv_probe");
    Sql = wrapped;
    Wrapped = true;
    return true;
  } catch (const EPgError&) {
    if (inTransaction)
      conn.ExecSimple("rollback to savepoint sv_probe; release savepoint sv_probe");
  }
  // The statement runs unwrapped, so no column can stay lazy or keep a preview; as one format is
  // asked for the whole result, all of it comes as text when any column needs its text form.
  for (TPgColumn& c : Columns) {
    c.Lazy = false;
    c.PreviewIndex = -1;
  }
  bool anyText = false;
  for (const TPgColumn& c : Columns)
    anyText = anyText || c.AsText;
  ResultFormat = anyText ? 0 : 1;
  return false;
}
