#pragma once

#include <QString>

#include "UObject.h"

// A sink for the lines of a run; writes them to a log file when one is set.
class TOutputer : public TObject {
public:
  QString LogFileName;

  virtual void Attach() = 0;
  virtual void Clear() {}
  // A line that cannot reach the log file goes to standard error instead,
  // so an unattended run that cannot log still tells someone; see
  // LogWriteFailed.
  virtual void Output(const QString& text);
  void SetLogFile(const QString& name) { LogFileName = name; }
  bool LogWriteFailed() const { return FLogWriteFailed; }

private:
  bool FLogWriteFailed = false;
};

// Writes a log line that could not be written to standard error; the
// reason is written too the first time (reported is set then).
void WriteLostLogLine(const QString& text, const QString& reason, bool& reported);
