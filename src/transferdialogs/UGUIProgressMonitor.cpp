/*
 * Drives a Qt progress bar and three labels from a transfer's progress calls; any widget given to
 * Bind may be null and is then skipped. SetTotal fixes the bar's range, or leaves it open when the
 * total is -1, so that SetPosition keeps the maximum just ahead of the position. Progress redraws
 * only on every Step-th count, and Finish closes an open range at the count reached.
 */
#include "UGUIProgressMonitor.h"

#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <limits>

#include "UProgressText.h"
#include "UTimeUtils.h"

namespace {

// The bar counts in int; totals past that are shown scaled down.
int BarValue(qint64 n) {
  // A count past INT_MAX is capped at INT_MAX, so from there on the bar stays full.
  return int(std::min<qint64>(n, std::numeric_limits<int>::max()));
}

// withHint also sets the text as the tooltip. repaint draws at once instead of waiting for the
// event loop.
void Label(QLabel* label, const QString& text, bool withHint) {
  if (!label)
    return;
  label->setText(text);
  if (withHint)
    label->setToolTip(text);
  label->repaint();
}

} // namespace

void TGUIProgressMonitor::Bind(QProgressBar* bar, QLabel* statusLabel, QLabel* notifyLabel,
                               QLabel* percentLabel) {
  ProgressBar = bar;
  StatusLabel = statusLabel;
  NotifyLabel = notifyLabel;
  PercentLabel = percentLabel;
  if (NotifyLabel) {
    QPalette palette = NotifyLabel->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    NotifyLabel->setPalette(palette);
  }
  UnitName = QStringLiteral("records");
  Reset();
}

void TGUIProgressMonitor::SetTotal(qint64 n) {
  // -1 marks an unknown total. Total keeps -1, so ShowPercent, which needs Total > 0, shows no
  // percentage.
  TotalUnknown = n == -1;
  if (ProgressBar)
    ProgressBar->setMaximum(TotalUnknown ? 0 : BarValue(n));
  Total = n;
}

void TGUIProgressMonitor::SetPosition(qint64 n) {
  if (!ProgressBar)
    return;
  // The maximum stays one past the position, so the bar never looks done before Finish; for
  // example, n = 41 gives a maximum of 42.
  if (TotalUnknown)
    ProgressBar->setMaximum(BarValue(n + 1));
  ProgressBar->setValue(std::clamp(BarValue(n), 0, ProgressBar->maximum()));
  ProgressBar->repaint();
}

void TGUIProgressMonitor::ShowPercent(qint64 n) {
  if (Total > 0)
    Label(PercentLabel, TProgressText::Percent(n, Total), false);
}

void TGUIProgressMonitor::Progress(qint64 n) {
  // This keeps the modulo from dividing by zero. With Step 100, n = 250 is skipped and n = 300 is
  // shown.
  if (Step == 0)
    Step = 1;
  if (n % Step != 0)
    return;
  SetPosition(n);
  ShowPercent(n);
  ShowStatus(TProgressText::StatusLine(n, Total, UnitName, GetTickCount() - StartTick));
}

void TGUIProgressMonitor::Finish(qint64 n) {
  SetPosition(n);
  // With an open total, the range ends at the count reached, so the bar shows full.
  if (TotalUnknown && ProgressBar)
    ProgressBar->setMaximum(BarValue(n));
  ShowPercent(n);
}

// Reset leaves Total and the bar's maximum as they are.
void TGUIProgressMonitor::Reset() {
  if (ProgressBar) {
    ProgressBar->setValue(0);
    ProgressBar->repaint();
  }
  Label(StatusLabel, QString(), false);
  Label(PercentLabel, QString(), false);
  Label(NotifyLabel, QString(), false);
}

void TGUIProgressMonitor::ShowNotice(const QString& text) {
  Label(NotifyLabel, text, true);
}

void TGUIProgressMonitor::ShowStatus(const QString& text) {
  Label(StatusLabel, text, true);
}
