#pragma once

#include <QString>
#include <QtGlobal>

class TConvertStatus;

// The texts and numbers the progress displays show, kept free of widgets so
// the command line and the dialogs share them.
class TProgressText {
public:
  // Progress is shown every StepFor(total) records, at most every
  // MaxProgressStep.
  static int StepFor(qint64 total);
  // "40 %" for 40 of 100; empty when total is not positive.
  static QString Percent(qint64 n, qint64 total);
  // Milliseconds still to go at this rate; 0 when n or total is 0.
  static double Remaining(double elapsed, qint64 n, qint64 total);
  // "40 records / 100 records    Elapsed: 00:00:02    Remaining: 00:00:03";
  // with an unknown or zero total the "of" part is "> " + n.
  static QString StatusLine(qint64 n, qint64 total, const QString& unitName, double elapsed);
  // The dialogs' closing line; a stopped run's begins "Stopped: 4 of 10
  // records done".
  static QString FinishSummary(const TConvertStatus& status, const QString& unitName);
  // "Error, please see log.    " when a record failed, "Stopped before the
  // end.    " when the run was stopped, then the run's notice.
  static QString Notice(const TConvertStatus& status);
  // The log file's closing line.
  static QString LogSummary(const TConvertStatus& status);

private:
  static QString StoppedPart(const TConvertStatus& status, const QString& unitName);
};
