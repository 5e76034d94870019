#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

// Counters, times and texts of one conversion run, and the five events
// through which the run reports itself (one subscriber each).
class TConvertStatus {
public:
  using TEvent = std::function<void()>;
  TEvent OnStart, OnFinish, OnError, OnMessage, OnProgress;

  // 64 bits: a run may go past 2^31 records.
  qint64 Total = 0; // -1: unknown
  qint64 Converted = 0;
  qint64 Errors = 0;
  // Records whose result a later record replaced (a file written again by a
  // later row): the run did not keep everything it did.
  qint64 Replaced = 0;
  // Records left as an earlier run made them, because the task asked to
  // resume (a file already there, a name already stored). Counted in
  // Converted too: the job holds them.
  qint64 Skipped = 0;
  double StartTick = 0;
  QString Message;
  QString LastError;
  // A closing remark of the run's converter that the summaries add at their
  // end ("3 files matched no row."); empty for most runs.
  QString SummaryNote;
  // The run was stopped before its end (by the user), so Converted and
  // Errors tell what was done of Total.
  bool Stopped = false;

  void Start();
  // A run whose source takes long to open (a large first value) counts its
  // time from when it began.
  void Start(double startTick);
  void Finish() { Fire(OnFinish); }
  double Elapsed() const;
  // A complete run without errors ends with Total = Converted.
  void AdjustTotal();

  static void Fire(const TEvent& event) {
    if (event)
      event();
  }
};
