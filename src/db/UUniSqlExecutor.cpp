#include "UUniSqlExecutor.h"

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

bool TUniSqlExecutor::Execute(const QString& sql) {
  TLog::GetGlobalLogger()->Debug(sql);
  FSucceeded = true;
  FScript->SetConnection(FConnection);
  FScript->SetSQL(sql);
  FScript->Execute();
  // File databases see the script's changes only after reconnecting.
  if (FConnection && FConnection->ProviderName() == u"DBF") {
    FConnection->Close();
    FConnection->Open();
  }
  return FSucceeded;
}
