#pragma once

#include "USessionExecutor.h"

class TLobObjectFactory;

// Runs import sessions with the factory's importer.
class TLobImportSessionExecutor : public TSessionExecutor {
public:
  explicit TLobImportSessionExecutor(TLobObjectFactory& factory);
  bool Execute() override;
  // Also the files an update could not place in exactly one row.
  qint64 FailedRecords() const override;
};
