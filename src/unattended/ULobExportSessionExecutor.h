#pragma once

#include "USessionExecutor.h"

class TLobObjectFactory;

// Runs export sessions with the factory's exporter.
class TLobExportSessionExecutor : public TSessionExecutor {
public:
  explicit TLobExportSessionExecutor(TLobObjectFactory& factory);
  bool Execute() override;
  // Rows whose file is empty because their large object is missing count
  // as failed: the file does not hold what the row refers to.
  qint64 FailedRecords() const override;
};
