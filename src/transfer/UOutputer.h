#pragma once

#include <QString>

#include "UObject.h"

// A sink for the lines of a run; writes them to a log file when one is set.
class TOutputer : public TObject {
public:
  QString LogFileName;

  virtual void Attach() = 0;
  virtual void Clear() {}
  virtual void Output(const QString& text);
  void SetLogFile(const QString& name) { LogFileName = name; }
};
