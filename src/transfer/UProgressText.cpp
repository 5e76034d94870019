/*
 * Builds the texts and numbers that progress displays show, from plain counts and a
 * TConvertStatus, with no widget involved. StatusLine estimates the time left through Remaining.
 * FinishSummary and LogSummary share StoppedPart, so a stopped run reads the same on screen and in
 * the log. Notice puts the error and stop flags in front of the run's message.
 */
#include "UProgressText.h"

#include <cmath>

#include "UConvertStatus.h"
#include "UDataApp.h"
#include "UTimeUtils.h"

// Below 10000 records the step grows in powers of ten with the total; from there it is a hundredth
// of the total rounded up, so progress shows about a hundred times: 50000 gives 500.
int TProgressText::StepFor(qint64 total) {
  qint64 step;
  if (total < 100)
    step = 1;
  else if (total < 1000)
    step = 10;
  else if (total < 10000)
    step = 100;
  else
    step = static_cast<qint64>(std::ceil(total / 100.0));
  // A MaxProgressStep that is not positive falls back to a cap of 1000, so 200000 records give
  // 1000 rather than 2000.
  const qint64 limit = MaxProgressStep > 0 ? MaxProgressStep : 1000;
  return int(std::min(step, limit));
}

QString TProgressText::Percent(qint64 n, qint64 total) {
  if (total <= 0)
    return QString();
  // The format rounds to a whole percent: 2 of 3 gives "67 %".
  return QString::asprintf("%.0f %%", double(n) * 100.0 / double(total));
}

double TProgressText::Remaining(double elapsed, qint64 n, qint64 total) {
  if (n == 0 || total == 0)
    return 0;
  // Extrapolates linearly: 2000 ms for 40 of 100 means a full run of 2000 / 0.4 = 5000 ms, so 3000
  // ms remain.
  return elapsed / (static_cast<double>(n) / static_cast<double>(total)) - elapsed;
}

QString TProgressText::StatusLine(qint64 n, qint64 total, const QString& unitName, double elapsed) {
  // With no positive total, the count so far is shown as a lower bound, and the time remaining is
  // given as 0.
  QString of = total > 0 ? QString::number(total) : QStringLiteral("> ") + QString::number(n);
  return QString::number(n) + u' ' + unitName + QStringLiteral(" / ") + of + u' ' + unitName +
         QStringLiteral("    Elapsed: ") + FormatDuration(elapsed, false) +
         QStringLiteral("    Remaining: ") +
         FormatDuration(total > 0 ? Remaining(elapsed, n, total) : 0, false);
}

QString TProgressText::StoppedPart(const TConvertStatus& status, const QString& unitName) {
  // What was done of what the run expected, so a stopped run cannot pass
  // for a complete one.
  const QString of =
      status.Total >= 0 ? QStringLiteral(" of ") + QString::number(status.Total) : QString();
  return QStringLiteral("Stopped: ") + QString::number(status.Converted) + of + u' ' + unitName +
         QStringLiteral(" done");
}

QString TProgressText::FinishSummary(const TConvertStatus& status, const QString& unitName) {
  QString s = (status.Stopped ? StoppedPart(status, unitName)
                              : QString::number(status.Converted) + u' ' + unitName) +
              QStringLiteral(",    Elapsed: ") + FormatDuration(status.Elapsed(), true) +
              QStringLiteral(".    ");
  // The error count and the note are added only when present; the four-blank gap goes before the
  // note only after an error count.
  if (status.Errors > 0)
    s += QString::number(status.Errors) + QStringLiteral(" rows can not convert.");
  if (!status.SummaryNote.isEmpty())
    s += (status.Errors > 0 ? QStringLiteral("    ") : QString()) + status.SummaryNote;
  return s;
}

QString TProgressText::Notice(const TConvertStatus& status) {
  // LastError only decides whether the pointer to the log appears; its text is not shown here.
  QString notice =
      status.LastError.isEmpty() ? QString() : QStringLiteral("Error, please see log.    ");
  if (status.Stopped)
    notice += QStringLiteral("Stopped before the end.    ");
  return notice + status.Message;
}

QString TProgressText::LogSummary(const TConvertStatus& status) {
  // Like FinishSummary, but the unit is always records and the parts are joined by ".  ", so a
  // note follows a period when there was no error count.
  QString s = (status.Stopped ? StoppedPart(status, QStringLiteral("records"))
                              : QString::number(status.Converted) + QStringLiteral(" records")) +
              QStringLiteral("    Elapsed: ") + FormatDuration(status.Elapsed(), true);
  if (status.Errors > 0)
    s += QStringLiteral(".  ") + QString::number(status.Errors) +
         QStringLiteral(" rows can not convert.");
  if (!status.SummaryNote.isEmpty())
    s += (status.Errors > 0 ? QStringLiteral("  ") : QStringLiteral(".  ")) + status.SummaryNote;
  return s;
}
