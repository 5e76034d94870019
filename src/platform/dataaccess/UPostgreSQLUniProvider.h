#pragma once

#include "UUniProvider.h"

// The PostgreSQL provider: connections of this layer speak libpq.
class TPostgreSQLUniProvider : public TUniProvider {
public:
  QString GetProviderName() const override;
};
