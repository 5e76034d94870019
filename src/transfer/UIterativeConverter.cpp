#include "UIterativeConverter.h"

#include <QCoreApplication>

#include "UException.h"
#include "ULog.h"
#include "ULogger.h"
#include "UTimeUtils.h"

TIterativeConverter::TIterativeConverter() : FStatus(std::make_unique<TConvertStatus>()) {}

TIterativeConverter::~TIterativeConverter() {
  Stopped = true;
}

bool TIterativeConverter::Execute() {
  // The event pump lets other handlers run between records; none of them
  // may start this converter again inside its own run.
  if (FRunning)
    throw Exception(QStringLiteral("The conversion is already running."));
  FRunning = true;
  struct TRunGuard {
    bool& Running;
    ~TRunGuard() { Running = false; }
  } guard{FRunning};
  FRunFailed = false;
  // Elapsed is the wall time of the whole run, opening the source included.
  FRunStartTick = GetTickCount();
  try {
    BeforeRun();
    if (!SkipRun()) {
      Start();
      while (HasNext()) {
        if (ShouldStop()) {
          // A stop before the last record left records undone; one during
          // the last record did not.
          FStatus->Stopped = Stopped;
          break;
        }
        FAbandoned = false;
        ConvertOneRecord();
        if (FAbandoned) {
          // Given up for a stop: that record and those after it are undone.
          FStatus->Stopped = true;
          break;
        }
        DoAfterConvertSome();
        Next();
      }
      AfterLoop();
      Finish();
    }
  } catch (...) {
    FRunFailed = true;
    AfterRun();
    throw;
  }
  AfterRun();
  return true;
}

void TIterativeConverter::Start() {
  Stopped = false;
  FPumpClock.invalidate();
  LoggedErrorCount = 0;
  CountTotal();
  FStatus->Start(FRunStartTick);
}

void TIterativeConverter::Finish() {
  if (!Stopped)
    FStatus->AdjustTotal();
  FStatus->Finish();
}

bool TIterativeConverter::ShouldStop() {
  if (Stopped)
    return true;
  if (MaxErrorCount > 0 && FStatus->Errors > MaxErrorCount) {
    FStatus->Message = QStringLiteral("Maxinum error count (%1) exceeded. ").arg(MaxErrorCount);
    TLog::GetGlobalLogger()->Info(FStatus->Message);
    TConvertStatus::Fire(FStatus->OnMessage);
    return true;
  }
  // RecordNo is the number the next record would get: never more than Total.
  return StopsAtTotal() && !IsTotalUnknown() && RecordNo() > FStatus->Total;
}

void TIterativeConverter::DoAfterConvertSome() {
  FStatus->Converted = std::max<qint64>(0, RecordNo() - FStatus->Errors);
  TConvertStatus::Fire(FStatus->OnProgress);
  PumpEvents();
}

void TIterativeConverter::PumpEvents() {
  // Lets the dialog repaint and handle its Stop button between records. A
  // pump after each of many small records would cost more than the records
  // themselves, so pending events wait at most PumpInterval milliseconds.
  if (!FPumpClock.isValid() || FPumpClock.hasExpired(PumpInterval)) {
    QCoreApplication::processEvents();
    FPumpClock.start();
  }
}

bool TIterativeConverter::ContinueRecord() {
  if (!Stopped)
    PumpEvents();
  if (Stopped)
    FAbandoned = true;
  return !Stopped;
}

void TIterativeConverter::HandleError(const QString& context, const std::exception& e) {
  HandleError(context, ExceptionMessage(e));
}

void TIterativeConverter::HandleError(const QString& context, const QString& message) {
  FStatus->LastError = context + QLatin1String("\r\n") + message;
  TConvertStatus::Fire(FStatus->OnError);
  if (LoggedErrorCount < 5) {
    TLog::GetGlobalLogger()->Error(message);
    ++LoggedErrorCount;
  }
}
