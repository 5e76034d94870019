#pragma once

#include "UApp.h"

// No progress step is larger than this.
extern int MaxProgressStep;

// A database application: the program-wide limits.
class TDataApp : public TApp {
public:
  void Initialize() override;

protected:
  TDataApp() = default;
};
