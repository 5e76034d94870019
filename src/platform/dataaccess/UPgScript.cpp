#include "UPgScript.h"

#include <libpq-fe.h>

#include "UException.h"
#include "UPgConnection.h"
#include "UPgError.h"
#include "UPgQuery.h"
#include "UPgSqlScanner.h"

QStringList TPgScript::Statements() const {
  return TPgSqlScanner::SplitStatements(FSQL);
}

void TPgScript::Execute() {
  if (!FConnection)
    throw Exception(QStringLiteral("The script has no connection."));
  FStop = false;
  FLastReturnedRows = false;
  const QStringList statements = Statements();
  for (int i = 0; i < statements.size() && !FStop; ++i) {
    const QString& statement = statements[i];
    TPgResultPtr r;
    try {
      r = FConnection->ExecSimple(FConnection->Session().EncodeText(statement));
    } catch (const EPgError& e) {
      if (FConnection->IsOpen() && PQtransactionStatus(FConnection->Handle()) == PQTRANS_INERROR)
        FConnection->ExecSimple("rollback");
      TErrorAction action = eaFail;
      if (OnError)
        OnError(*this, e, statement, action);
      if (action == eaFail)
        throw;
      if (action == eaAbort)
        break;
      continue;
    }
    const qint64 affected = TPgConnection::RowsAffected(r.get());
    const bool rows = PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQnfields(r.get()) > 0;
    if (i == statements.size() - 1) {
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
