#pragma once

#include <QString>

#include "UObject.h"

// A data-access provider: the kind of server a connection talks to. The logon
// object finds the provider of its database kind by class name.
class TUniProvider : public TObject {
public:
  virtual QString GetProviderName() const = 0;
};
