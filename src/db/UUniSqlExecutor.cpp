#include "UUniSqlExecutor.h"

#include <libpq-fe.h>

#include "UException.h"
#include "ULog.h"
#include "ULogger.h"
#include "UPgConnection.h"
#include "UPgError.h"
#include "UPgScript.h"

TUniSqlExecutor::TUniSqlExecutor() : FScript(std::make_unique<TPgScript>()) {
  FScript->OnError = [this](TPgScript& script, const EPgError& error, const QString&,
                            TErrorAction&) {
    FSucceeded = false;
    script.BreakExec();
    throw Exception(error.Message());
  };
}

TUniSqlExecutor::~TUniSqlExecutor() = default;

const char* const TUniSqlExecutor::OpenTransactionMessage =
    "the script ended inside a transaction; its work was rolled back";

namespace {
bool InTransaction(TPgConnection* connection) {
  if (!connection || !connection->IsOpen())
    return false;
  const PGTransactionStatusType status = PQtransactionStatus(connection->Handle());
  return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}
} // namespace

bool TUniSqlExecutor::Execute(const QString& sql) {
  TLog::GetGlobalLogger()->Debug(sql);
  FSucceeded = true;
  FScript->SetConnection(FConnection);
  FScript->SetSQL(sql);
  // A transaction that was open before is its owner's to end.
  const bool ownsTransaction = !InTransaction(FConnection);
  FScript->Execute();
  if (ownsTransaction && InTransaction(FConnection)) {
    // A "begin" without its "commit" would leave the shared connection
    // holding locks and every later statement joining work never committed.
    FSucceeded = false;
    FConnection->ExecSimple("rollback");
    throw Exception(QLatin1String(OpenTransactionMessage));
  }
  // File databases see the script's changes only after reconnecting.
  if (FConnection && FConnection->ProviderName() == u"DBF") {
    FConnection->Close();
    FConnection->Open();
  }
  return FSucceeded;
}
