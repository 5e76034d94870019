#pragma once

#include "USessionExecutor.h"

class TLobObjectFactory;

// Runs export sessions with the factory's exporter.
class TLobExportSessionExecutor : public TSessionExecutor {
public:
  explicit TLobExportSessionExecutor(TLobObjectFactory& factory);
  bool Execute() override;
};
