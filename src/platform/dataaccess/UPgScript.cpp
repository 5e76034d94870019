/*
 * Runs a script's statements one at a time as simple queries on one connection, checking between
 * statements for a cancelled background run or BreakExec. Inside a transaction that is already
 * open, it can take a savepoint around each statement so that a cancelled statement is undone
 * alone. A failure goes to OnError, whose action decides whether the error leaves, the loop stops,
 * or the next statement runs.
 */
#include "UPgScript.h"

#include <libpq-fe.h>

#include "UException.h"
#include "UPgBackgroundRun.h"
#include "UPgConnection.h"
#include "UPgError.h"
#include "UPgQuery.h"
#include "UPgSqlScanner.h"

QStringList TPgScript::Statements() const {
  return TPgSqlScanner::SplitStatements(FSQL);
}

namespace {

bool InTransaction(TPgConnection& c) {
  return c.IsOpen() && PQtransactionStatus(c.Handle()) == PQTRANS_INTRANS;
}

// Statements after which our savepoint is gone or would take the user's
// own with it when released.
bool HandlesSavepoints(const PGresult* r) {
  // PQcmdStatus takes a non-const pointer, hence the cast. A tag starting with ROLLBACK also
  // covers ROLLBACK TO SAVEPOINT.
  const QByteArray tag(PQcmdStatus(const_cast<PGresult*>(r)));
  for (const char* t : {"SAVEPOINT", "RELEASE", "ROLLBACK", "COMMIT"})
    if (tag.startsWith(t))
      return true;
  return false;
}

} // namespace

void TPgScript::Execute() {
  if (!FConnection)
    throw Exception(QStringLiteral("The script has no connection."));
  FStop = false;
  FLastReturnedRows = false;
  const QStringList statements = Statements();
  for (int i = 0; i < statements.size() && !FStop; ++i) {
    if (TPgBackgroundRun::CurrentCancelled())
      break;
    const QString& statement = statements[i];
    // Only inside a transaction already open; outside one there is nothing to keep.
    const bool guarded = KeepTransactionOnCancel && InTransaction(*FConnection);
    if (guarded)
      FConnection->ExecSimple("savepoint sv_statement");
    TPgResultPtr r;
    try {
      r = FConnection->ExecSimple(FConnection->Session().EncodeText(statement));
    } catch (const EPgError& e) {
      // Only EPgError is caught here. Without both a savepoint and a cancel, the whole aborted
      // transaction is rolled back.
      if (FConnection->IsOpen() && PQtransactionStatus(FConnection->Handle()) == PQTRANS_INERROR)
        FConnection->ExecSimple(guarded && TPgBackgroundRun::CurrentCancelled()
                                    ? "rollback to savepoint sv_statement; "
                                      "release savepoint sv_statement"
                                    : "rollback");
      TErrorAction action = eaFail;
      if (OnError)
        OnError(*this, e, statement, action);
      if (action == eaFail)
        throw;
      if (action == eaAbort)
        break;
      continue;
    }
    // After COMMIT or ROLLBACK the savepoint is gone, and releasing it after the user's own
    // SAVEPOINT would release theirs too.
    if (guarded && InTransaction(*FConnection) && !HandlesSavepoints(r.get()))
      FConnection->ExecSimple("release savepoint sv_statement");
    // Read before r may be moved into the data set below.
    const qint64 affected = TPgConnection::RowsAffected(r.get());
    const bool rows = PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQnfields(r.get()) > 0;
    if (i == statements.size() - 1) {
      // A last statement that failed leaves this false.
      FLastReturnedRows = rows;
      if (rows && FDataSet)
        FDataSet->AssignResult(std::move(r));
    }
    if (FDataSet && FDataSet->AfterExecute)
      FDataSet->AfterExecute(*FDataSet, affected);
    if (AfterStatement)
      AfterStatement(*this, statement, affected);
  }
}
