#pragma once

#include <memory>

#include "UConvertOutputer.h"
#include "UGUIProgressMonitor.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;

// The dialogs' outputer: progress in the bar and labels, failures and the
// summary as lines of the log memo.
class TProgressConvertOutputer : public TConvertOutputer {
public:
  TProgressConvertOutputer();
  ~TProgressConvertOutputer() override;

  void Bind(QProgressBar* bar, QLabel* statusLabel, QLabel* notifyLabel, QLabel* percentLabel,
            QPlainTextEdit* logMemo);
  TGUIProgressMonitor* Monitor() const { return FMonitor.get(); }
  QPlainTextEdit* LogMemo = nullptr;

  void Clear() override;
  void Output(const QString& text) override;
  void ShowConvertError() override;
  void ShowConvertMessage() override {}
  void ShowConvertStart() override;
  void ShowConvertFinish() override;
  void ShowConvertProgress() override;

private:
  std::unique_ptr<TGUIProgressMonitor> FMonitor;
};
