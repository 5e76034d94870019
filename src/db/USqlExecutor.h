#pragma once

#include <QString>

#include "UObject.h"

// Runs a statement or a script of statements.
class TSqlExecutor : public TObject {
public:
  // True when every statement ran.
  virtual bool Execute(const QString& sql) = 0;
};
