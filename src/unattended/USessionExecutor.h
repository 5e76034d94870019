#pragma once

#include <QString>
#include <memory>

#include "UObject.h"

class TLobConverter;
class TLobVerifier;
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
  // with any of them does not end as a success. With a check of the folder
  // after the run, also every difference it found.
  virtual qint64 FailedRecords() const;
  // Records of the last run whose result a later record replaced.
  qint64 ReplacedRecords() const;
  TLobConverter* Converter() const { return FConverter.get(); }
  // The check of the folder against the column that follows a run when the
  // task asks for it (none for executors whose tasks have no folder).
  TLobVerifier* Verifier() const { return FVerifier.get(); }
  // Whether the last Execute checked the folder after its run.
  bool Verified() const { return FVerified; }

protected:
  // Hands the session to the converter, attaches the outputer and runs it.
  // logPrefix starts the program-log line of a failed run; reportMessage is
  // the error report of a window run that logged errors.
  bool RunConverter(const QString& logPrefix, const QString& reportMessage);
  void SetVerifier(std::unique_ptr<TLobVerifier> verifier);
  // After a run that went to its end: checks the folder against the column
  // with the same outputer when verify is set.
  bool VerifyAfterRun(bool ran, bool verify);
  // The problems a check found: rows without their file or with another
  // file, rows it could not check, and files no row names.
  static qint64 Problems(const TLobVerifier& verifier);

  TTaskSession* Session = nullptr;
  TOutputer* Outputer = nullptr;

private:
  bool Run(TLobConverter* converter, const QString& logPrefix, const QString& reportMessage);

  std::unique_ptr<TLobConverter> FConverter;
  std::unique_ptr<TLobVerifier> FVerifier;
  bool FVerified = false;
};
