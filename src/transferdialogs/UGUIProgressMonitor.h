#pragma once

#include "UProgressMonitor.h"

class QLabel;
class QProgressBar;

// The progress display of the transfer dialogs: a bar, a status line, a
// notice and the percentage.
class TGUIProgressMonitor : public TProgressMonitor {
public:
  QProgressBar* ProgressBar = nullptr;
  QLabel* StatusLabel = nullptr;
  QLabel* NotifyLabel = nullptr;
  QLabel* PercentLabel = nullptr;
  qint64 Total = 0;
  bool TotalUnknown = false;

  void Bind(QProgressBar* bar, QLabel* statusLabel, QLabel* notifyLabel, QLabel* percentLabel);
  void SetStep(int n) { Step = n == 0 ? 1 : n; }
  void SetTotal(qint64 n) override;
  void SetPosition(qint64 n);
  void Progress(qint64 n) override;
  void Finish(qint64 n) override;
  void Reset() override;
  void ShowNotice(const QString& text) override;
  void ShowStatus(const QString& text) override;

private:
  void ShowPercent(qint64 n);
};
