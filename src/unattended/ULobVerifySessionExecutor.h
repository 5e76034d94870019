#pragma once

#include "USessionExecutor.h"

class TLobObjectFactory;

// Checks the folder of an export or import task against its column, with
// the factory's verifier for the task's kind. Every difference counts as a
// failed record.
class TLobVerifySessionExecutor : public TSessionExecutor {
public:
  // kind: a session of the kind of task to check.
  TLobVerifySessionExecutor(TLobObjectFactory& factory, const TTaskSession& kind);
  bool Execute() override;
  qint64 FailedRecords() const override;
};
