#pragma once

#include <QElapsedTimer>
#include <QString>
#include <exception>
#include <memory>

#include "UConvertStatus.h"
#include "UObject.h"

// The record-by-record driver of every bulk job. Concrete converters supply
// the record source and the work per record; the driver decides when to
// stop, counts, reports and lets window events through after each record.
class TIterativeConverter : public TObject {
public:
  TIterativeConverter();
  ~TIterativeConverter() override;

  bool Stopped = false;
  int MaxErrorCount = 0; // 0: no limit
  int LoggedErrorCount = 0;
  TConvertStatus* Status() const { return FStatus.get(); }

  // Runs the whole job; true when the loop ended normally or by a stop.
  // Failures outside the per-record work propagate after AfterRun. A call
  // while the converter runs already throws.
  bool Execute();
  // Ends the run before the next record.
  void Stop() { Stopped = true; }

protected:
  virtual void BeforeRun() {}
  virtual void Start();
  virtual void AfterLoop() {}
  virtual void Finish();
  virtual void AfterRun() {}
  virtual bool SkipRun() { return false; }
  virtual bool HasNext() = 0;
  virtual void Next() = 0;
  // Does the work of the current record and catches its own failures,
  // counting them in Status()->Errors and calling HandleError.
  virtual void ConvertOneRecord() = 0;
  virtual bool IsTotalUnknown() { return FStatus->Total == -1; }
  // Whether the run ends after Total records even when the source has more.
  // Sources whose total is only a count taken beforehand hand out every
  // record they have.
  virtual bool StopsAtTotal() const { return true; }
  virtual void CountTotal() = 0;
  // 1-based number of the current record.
  virtual qint64 RecordNo() = 0;

  // Inside AfterRun: the run is ending with an exception.
  bool RunFailed() const { return FRunFailed; }
  bool ShouldStop();
  // Counts the record, reports progress and lets pending window events
  // through (the first record's at once, then at most every PumpInterval ms).
  void DoAfterConvertSome();
  void PumpEvents();
  static constexpr int PumpInterval = 10;
  // Inside the work of one record, between the slices or pieces of a large
  // value: lets pending window events through as between records and tells
  // whether the record goes on. False once a stop was asked for: the record
  // is then given up, leaves nothing behind, and counts neither as
  // converted nor as failed (the run ends before the next).
  bool ContinueRecord();
  bool RecordAbandoned() const { return FAbandoned; }
  // Reports a failed record; only the first five of a run reach the log.
  void HandleError(const QString& context, const std::exception& e);
  void HandleError(const QString& context, const QString& message);

private:
  std::unique_ptr<TConvertStatus> FStatus;
  bool FRunning = false;
  bool FRunFailed = false;
  bool FAbandoned = false;
  double FRunStartTick = 0;
  QElapsedTimer FPumpClock;
};
