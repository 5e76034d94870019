#pragma once

#include <memory>

#include "USqlExecutor.h"

class TPgConnection;
class TPgScript;

// Runs scripts on the shared connection. The first failing statement stops
// the script and leaves Execute as an exception with the server's message;
// the statements before it keep their effect. A script that opens a
// transaction and ends without closing it is rolled back and fails with
// OpenTransactionMessage.
class TUniSqlExecutor : public TSqlExecutor {
public:
  TUniSqlExecutor();
  ~TUniSqlExecutor() override;

  void SetConnection(TPgConnection* connection) { FConnection = connection; }
  TPgConnection* Connection() const { return FConnection; }
  bool Succeeded() const { return FSucceeded; }
  bool Execute(const QString& sql) override;

  static const char* const OpenTransactionMessage;

private:
  std::unique_ptr<TPgScript> FScript;
  TPgConnection* FConnection = nullptr;
  bool FSucceeded = false;
};
