/*
 * Turns a conversion's status into what the dialogs show. The bar, percent, status and notice go
 * through an owned TGUIProgressMonitor, and text lines go to the bound log memo before the base
 * outputer gets them. Bind must come before a run for anything to appear in the dialog. Until then
 * the memo is null and only the base Output sees text. Each Show method reads the current Status()
 * when it is called.
 */
#include "UProgressConvertOutputer.h"

#include <QPlainTextEdit>

#include "UConvertStatus.h"
#include "UProgressText.h"

TProgressConvertOutputer::TProgressConvertOutputer()
    : FMonitor(std::make_unique<TGUIProgressMonitor>()) {}

TProgressConvertOutputer::~TProgressConvertOutputer() = default;

void TProgressConvertOutputer::Bind(QProgressBar* bar, QLabel* statusLabel, QLabel* notifyLabel,
                                    QLabel* percentLabel, QPlainTextEdit* logMemo) {
  FMonitor->Bind(bar, statusLabel, notifyLabel, percentLabel);
  LogMemo = logMemo;
}

void TProgressConvertOutputer::Clear() {
  // The null check lets Clear run before Bind; the monitor is reset either way.
  if (LogMemo)
    LogMemo->clear();
  FMonitor->Reset();
}

void TProgressConvertOutputer::Output(const QString& text) {
  // A failed record's text has a Windows line break between context and
  // message; the memo takes plain ones.
  if (LogMemo)
    LogMemo->appendPlainText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
  TConvertOutputer::Output(text);
}

void TProgressConvertOutputer::ShowConvertError() {
  Output(Status()->LastError);
}

void TProgressConvertOutputer::ShowConvertStart() {
  // The run's own start, which may lie before its first value arrived.
  FMonitor->StartTick = Status()->StartTick;
  FMonitor->SetTotal(Status()->Total);
  FMonitor->SetStep(TProgressText::StepFor(Status()->Total));
  FMonitor->Progress(0);
}

void TProgressConvertOutputer::ShowConvertProgress() {
  FMonitor->Progress(Status()->Converted);
}

void TProgressConvertOutputer::ShowConvertFinish() {
  const TConvertStatus& status = *Status();
  // The total is set again from the final status before Finish, so the bar ends against the count
  // the run finished with.
  FMonitor->SetTotal(status.Total);
  FMonitor->Finish(status.Converted);
  const QString summary = TProgressText::FinishSummary(status, FMonitor->UnitName);
  FMonitor->ShowStatus(summary);
  // The summary goes both to the status label and into the memo as a line.
  Output(summary);
  const QString notice = TProgressText::Notice(status);
  // An empty notice leaves the notice label as it was.
  if (!notice.isEmpty())
    FMonitor->ShowNotice(notice);
}
