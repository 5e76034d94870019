#pragma once

#include "USessionExecutor.h"

class TLobObjectFactory;

// Runs import sessions with the factory's importer.
class TLobImportSessionExecutor : public TSessionExecutor {
public:
  explicit TLobImportSessionExecutor(TLobObjectFactory& factory);
  bool Execute() override;
};
