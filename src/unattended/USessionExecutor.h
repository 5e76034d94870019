#pragma once

#include <QString>
#include <memory>

#include "UObject.h"

class TLobConverter;
class TOutputer;
class TTaskSession;

// Runs one task session with one outputer, catching and reporting the
// failure of a run as a whole. Owns its converter for its whole life, so a
// dialog can run it again and again.
class TSessionExecutor : public TObject {
public:
  explicit TSessionExecutor(std::unique_ptr<TLobConverter> converter);
  ~TSessionExecutor() override;

  virtual void SetSession(TTaskSession* session) { Session = session; }
  void SetOutputer(TOutputer* outputer) { Outputer = outputer; }
  // True when the converter's run finished (normally or by a stop); false
  // when it failed as a whole. A session or outputer of the wrong class
  // throws the invalid-cast error.
  virtual bool Execute() = 0;
  // Ends the run before its next record.
  virtual void Stop();
  // Records of the last run that failed or were not done as asked; a run
  // with any of them does not end as a success.
  virtual qint64 FailedRecords() const;
  // Records of the last run whose result a later record replaced.
  qint64 ReplacedRecords() const;
  TLobConverter* Converter() const { return FConverter.get(); }

protected:
  // Hands the session to the converter, attaches the outputer and runs it.
  // logPrefix starts the program-log line of a failed run; reportMessage is
  // the error report of a window run that logged errors.
  bool RunConverter(const QString& logPrefix, const QString& reportMessage);

  TTaskSession* Session = nullptr;
  TOutputer* Outputer = nullptr;

private:
  std::unique_ptr<TLobConverter> FConverter;
};
