#include "USessionExecutor.h"

#include "UConvertOutputer.h"
#include "UException.h"
#include "UExceptionStat.h"
#include "ULobConverter.h"
#include "ULog.h"
#include "ULogger.h"
#include "UTaskSession.h"

TSessionExecutor::TSessionExecutor(std::unique_ptr<TLobConverter> converter)
    : FConverter(std::move(converter)) {}

TSessionExecutor::~TSessionExecutor() = default;

void TSessionExecutor::Stop() {
  if (FConverter)
    FConverter->Stop();
}

qint64 TSessionExecutor::FailedRecords() const {
  return FConverter ? FConverter->Status()->Errors : 0;
}

qint64 TSessionExecutor::ReplacedRecords() const {
  return FConverter ? FConverter->Status()->Replaced : 0;
}

bool TSessionExecutor::RunConverter(const QString& logPrefix, const QString& reportMessage) {
  auto* outputer = dynamic_cast<TConvertOutputer*>(Outputer);
  if (!outputer)
    throw Exception(TLobConverter::InvalidCastMessage());
  bool result = true;
  try {
    if (!FConverter)
      throw Exception(QStringLiteral("There is no converter for this session."));
    FConverter->SetSession(Session);
    outputer->SetStatus(FConverter->Status());
    outputer->Attach();
    // The log names the folder the run really uses.
    if (Session)
      for (const QString& note : Session->PathNotes())
        outputer->Output(note);
    FConverter->Execute();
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
  TExceptionStat::ReportErrors(reportMessage);
  return result;
}
