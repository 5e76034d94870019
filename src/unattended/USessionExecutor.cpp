/*
 * Runs a session's converter, and optionally its verifier, through one private Run that hands over
 * the session, attaches the outputer, executes, and turns any std::exception into an output line,
 * a program-log error and a false result. RunConverter clears the verified flag and VerifyAfterRun
 * sets it, so FailedRecords counts a check's problems only for the run it followed; derived
 * Execute methods call them in that order.
 */
#include "USessionExecutor.h"

#include "UConvertOutputer.h"
#include "UException.h"
#include "UExceptionStat.h"
#include "ULobConverter.h"
#include "ULobVerifier.h"
#include "ULog.h"
#include "ULogger.h"
#include "UTaskSession.h"

TSessionExecutor::TSessionExecutor(std::unique_ptr<TLobConverter> converter)
    : FConverter(std::move(converter)) {}

TSessionExecutor::~TSessionExecutor() = default;

void TSessionExecutor::Stop() {
  if (FConverter)
    FConverter->Stop();
  if (FVerifier)
    FVerifier->Stop();
}

qint64 TSessionExecutor::FailedRecords() const {
  // Check problems count only when this run's check took place: 2 converter errors plus a check
  // with 1 error and 4 extra files give 7.
  return (FConverter ? FConverter->Status()->Errors : 0) + (FVerified ? Problems(*FVerifier) : 0);
}

qint64 TSessionExecutor::Problems(const TLobVerifier& verifier) {
  return verifier.Status()->Errors + verifier.ExtraFiles();
}

void TSessionExecutor::SetVerifier(std::unique_ptr<TLobVerifier> verifier) {
  FVerifier = std::move(verifier);
}

bool TSessionExecutor::VerifyAfterRun(bool ran, bool verify) {
  // There is no check after a failed or stopped run, without verify, or without a verifier; the
  // run's own result is returned unchanged.
  if (!ran || !verify || !FVerifier || (FConverter && FConverter->Stopped))
    return ran;
  Outputer->Output(QStringLiteral("Checking the folder against the column ..."));
  FVerified = true;
  return Run(FVerifier.get(), QStringLiteral("In TSessionExecutor.Verify, "),
             QStringLiteral("Lob Verify Has Exception."));
}

qint64 TSessionExecutor::ReplacedRecords() const {
  return FConverter ? FConverter->Status()->Replaced : 0;
}

bool TSessionExecutor::RunConverter(const QString& logPrefix, const QString& reportMessage) {
  FVerified = false;
  return Run(FConverter.get(), logPrefix, reportMessage);
}

bool TSessionExecutor::Run(TLobConverter* converter, const QString& logPrefix,
                           const QString& reportMessage) {
  auto* outputer = dynamic_cast<TConvertOutputer*>(Outputer);
  // This check comes before the try, so a wrong outputer throws out of Execute instead of
  // returning false.
  if (!outputer)
    throw Exception(TLobConverter::InvalidCastMessage());
  bool result = true;
  try {
    if (!converter)
      throw Exception(QStringLiteral("There is no converter for this session."));
    converter->SetSession(Session);
    outputer->SetStatus(converter->Status());
    outputer->Attach();
    // The log names the folder the run really uses (once, for the run).
    if (Session && converter == FConverter.get())
      for (const QString& note : Session->PathNotes())
        outputer->Output(note);
    converter->Execute();
  } catch (const std::exception& e) {
    const QString message = ExceptionMessage(e);
    outputer->Output(message);
    try {
      TLog::GetGlobalLogger()->Error(logPrefix + message);
    } catch (const std::exception&) {
      // The outputer has the message; a failing program log adds nothing.
    }
    result = false;
  }
  // This runs on success and failure alike, after any catch.
  TExceptionStat::ReportErrors(reportMessage);
  return result;
}
