#pragma once

#include "UTarnwick.h"

// The PostgreSQL edition; creates itself on first use.
class TSorvanto : public TTarnwick {
public:
  static TSorvanto* Instance();
  // What runs before the application object exists: loggers, start-up
  // settings, class registration.
  static void InitializeModules();

protected:
  TSorvanto() = default;
  std::unique_ptr<TLobObjectFactory> CreateLobObjectFactory() override;
};
