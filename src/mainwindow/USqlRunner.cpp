/*
 * Runs a query window's work off its thread on a TPgBackgroundRun, and reports the end through a
 * finish callback on the runner's own thread. Open and Execute build private copies of the
 * window's query or script, so the background work never touches the objects the grid watches.
 * Their finish callbacks hand rows over with TakeOver, and Post forwards script events back to the
 * runner's thread. Begin stores the work, connection and finish, then calls TryStart, which polls
 * on FWait while another run holds the connection. FFinish is moved out before it is called in
 * TryStart, Finished and Cancel, so a stored finish runs at most once.
 */
#include "USqlRunner.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QWidget>
#include <atomic>

#include "UCaption.h"
#include "UException.h"
#include "UImages.h"
#include "UMessageService.h"
#include "UPgBackgroundRun.h"
#include "UPgConnection.h"
#include "UPgError.h"
#include "UPgQuery.h"
#include "UPgScript.h"
#include "UQsci.h"
#include "UTimeUtils.h"

namespace {

// The clock moves on in whole seconds; a finer tick would only cost.
constexpr int ClockInterval = 200;
// How often a statement waiting for the connection looks again.
constexpr int WaitInterval = 20;

} // namespace

TSqlRunner::TSqlRunner(QWidget* form, QsciScintilla* editor, QToolButton* runButton, QLabel* status,
                       QList<QObject*> idle)
    : QObject(form), FForm(form), FEditor(editor), FStatus(status), FIdle(std::move(idle)),
      FRun(std::make_unique<TPgBackgroundRun>()) {
  // Stop belongs to the form with a WidgetWithChildrenShortcut context, so Esc cancels only while
  // focus is inside this window. It starts disabled, and SetIdle(false) turns it on.
  actStop = new QAction(QStringLiteral("Stop"), form);
  actStop->setObjectName(QStringLiteral("actStop"));
  actStop->setToolTip(QStringLiteral("Cancel the running statement (Esc)"));
  actStop->setShortcut(QKeySequence(Qt::Key_Escape));
  actStop->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  actStop->setIcon(ToolImage("process-stop", QStyle::SP_BrowserStop));
  actStop->setEnabled(false);
  form->addAction(actStop);
  connect(actStop, &QAction::triggered, this, &TSqlRunner::Cancel);

  // The button is inserted right after Run only when Run's parent has a box layout; otherwise it
  // is created but not placed in any layout.
  tbStop = new QToolButton(runButton->parentWidget());
  tbStop->setObjectName(QStringLiteral("tbStop"));
  tbStop->setAutoRaise(true);
  tbStop->setDefaultAction(actStop);
  if (auto* layout = qobject_cast<QBoxLayout*>(runButton->parentWidget()->layout()))
    layout->insertWidget(layout->indexOf(runButton) + 1, tbStop);

  // The background run's Finished signal brings the end of the work back to Finished, and FWait
  // makes TryStart look at the connection again while a statement waits.
  connect(FRun.get(), &TPgBackgroundRun::Finished, this, &TSqlRunner::Finished);
  connect(&FClock, &QTimer::timeout, this, &TSqlRunner::Tick);
  FClock.setInterval(ClockInterval);
  connect(&FWait, &QTimer::timeout, this, &TSqlRunner::TryStart);
  FWait.setInterval(WaitInterval);
}

TSqlRunner::~TSqlRunner() {
  // The run lets go of its connections before the window's objects go.
  FRun.reset();
}

// Counts waiting as running, so ConfirmStop also asks about a statement that has not reached the
// server.
bool TSqlRunner::Running() const {
  return FWaiting || FRun->Running();
}

QString TSqlRunner::ClockText(qint64 elapsedMs) {
  return QStringLiteral("Running ") + FormatDuration(double(elapsedMs), false);
}

void TSqlRunner::Post(std::function<void()> f) {
  // The queued call runs f later in this object's thread's event loop, in posting order, even when
  // called from the background work.
  QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

void TSqlRunner::Open(TPgQuery* dataSet, const QString& sql,
                      std::function<void(const TSqlRunOutcome&)> done) {
  // A query of the same settings that nothing watches: the grid and the
  // editors hear of the rows only when the window's dataset takes them.
  auto query = std::make_shared<TPgQuery>(dataSet->Connection());
  query->SetFetchAll(dataSet->FetchAll());
  query->SetFetchRows(dataSet->FetchRows());
  query->SetUniDirectional(dataSet->UniDirectional());
  query->SetQueryRecCount(dataSet->QueryRecCount());
  query->SetReadOnly(dataSet->ReadOnly());
  query->SetSQL(sql);
  // The query is captured by both lambdas so it lives until the finish is done. dataSet takes
  // nothing over when the query did not become active, as after a failure or cancel.
  Begin([query] { query->Open(); }, dataSet->Connection(),
        [this, query, dataSet, done = std::move(done)](TSqlRunOutcome& outcome) {
          if (query->Active())
            dataSet->TakeOver(*query);
          done(outcome);
        });
}

void TSqlRunner::Execute(TPgScript* script, std::function<void(const TSqlRunOutcome&)> done) {
  // dataSet may be null; then no rows are handed over and no AfterExecute is forwarded.
  TPgQuery* dataSet = script->DataSet();
  auto rows = std::make_shared<TPgQuery>(script->Connection());
  auto copy = std::make_shared<TPgScript>(script->Connection());
  // Shared by the background error handler, the work and the finish, so it is atomic.
  auto interrupted = std::make_shared<std::atomic<bool>>(false);
  copy->SetSQL(script->SQL());
  copy->SetDataSet(rows.get());
  copy->KeepTransactionOnCancel = true;
  // Every error aborts the copy at the first failure. A cancel error only marks the run
  // interrupted and is not reported. Any other error is posted to the original script's OnError,
  // whose chosen action is ignored because the copy has already stopped.
  copy->OnError = [this, script, interrupted](TPgScript&, const EPgError& e,
                                              const QString& statement, TErrorAction& action) {
    action = eaAbort;
    if (FRun->IsCancelError(e)) {
      *interrupted = true;
      return;
    }
    Post([script, e, statement] {
      TErrorAction ignored = eaAbort;
      if (script->OnError)
        script->OnError(*script, e, statement, ignored);
    });
  };
  if (dataSet)
    rows->AfterExecute = [this, dataSet](TPgQuery&, qint64 affected) {
      Post([dataSet, affected] {
        if (dataSet->AfterExecute)
          dataSet->AfterExecute(*dataSet, affected);
      });
    };
  // Counts statements the copy finished, to tell a cancelled script that ended early from one that
  // completed.
  auto ran = std::make_shared<int>(0);
  copy->AfterStatement = [ran](TPgScript&, const QString&, qint64) { ++*ran; };
  Begin(
      [copy, ran, interrupted] {
        copy->Execute();
        // A cancelled run that finished fewer statements than the script holds counts as cancelled
        // even when Execute raised no error. Example: three statements with a cancel after the
        // second leaves ran at 2, and 2 < 3 sets interrupted.
        if (TPgBackgroundRun::CurrentCancelled() && *ran < copy->Statements().size())
          *interrupted = true;
      },
      script->Connection(),
      [copy, rows, dataSet, interrupted, done = std::move(done)](TSqlRunOutcome& outcome) {
        // Cancelled may already be set by Finished from a cancel error; interrupted adds the cases
        // seen inside the script.
        outcome.Cancelled = outcome.Cancelled || *interrupted;
        outcome.Rows = copy->LastStatementReturnedRows();
        if (dataSet && rows->Active())
          dataSet->TakeOver(*rows);
        done(outcome);
      });
}

void TSqlRunner::Run(TPgConnection* connection, std::function<void()> work,
                     std::function<void(const TSqlRunOutcome&)> done) {
  // Unlike Open and Execute, the work runs as given, with no copies and no rows handed over.
  Begin(std::move(work), connection,
        [done = std::move(done)](TSqlRunOutcome& outcome) { done(outcome); });
}

void TSqlRunner::Begin(std::function<void()> work, TPgConnection* connection,
                       std::function<void(TSqlRunOutcome&)> finish) {
  FWork = std::move(work);
  FConnection = connection;
  FFinish = std::move(finish);
  FWaited.start();
  // The window goes busy before TryStart, so a failed start can turn it idle again through its
  // catch.
  SetIdle(false);
  TryStart();
  FClock.start();
}

void TSqlRunner::TryStart() {
  // Another window's statement holds the logon's connection: this one
  // starts as soon as that one ends (or is cancelled).
  if (const TPgBackgroundRun* other = FConnection ? FConnection->BackgroundRun() : nullptr;
      other && other != FRun.get()) {
    FWaiting = true;
    if (!FWait.isActive())
      FWait.start();
    // Shows the waiting text at once instead of after the first clock interval.
    Tick();
    return;
  }
  FWaiting = false;
  FWait.stop();
  try {
    // A start that throws ends the statement at once: finish gets the message, and ElapsedMs stays
    // 0.
    FRun->Start(std::move(FWork), {FConnection});
  } catch (const std::exception& e) {
    FClock.stop();
    SetIdle(true);
    FStatus->clear();
    TSqlRunOutcome outcome;
    outcome.Error = ExceptionMessage(e);
    if (auto finish = std::move(FFinish))
      finish(outcome);
    return;
  }
  FWork = nullptr;
  Tick();
}

void TSqlRunner::Finished() {
  FClock.stop();
  SetIdle(true);
  FStatus->clear();
  TSqlRunOutcome outcome;
  outcome.ElapsedMs = FRun->ElapsedMs();
  // A cancel error becomes Cancelled and any other error its message; with no error, both stay
  // empty.
  if (const std::exception_ptr error = FRun->Error()) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      if (FRun->IsCancelError(e))
        outcome.Cancelled = true;
      else
        outcome.Error = ExceptionMessage(e);
    }
  }
  if (auto finish = std::move(FFinish))
    finish(outcome);
}

void TSqlRunner::SetIdle(bool idle) {
  FEditor->setReadOnly(!idle);
  if (idle)
    FEditor->unsetCursor();
  else
    FEditor->setCursor(Qt::BusyCursor);
  // Entries that are neither an action nor a widget are skipped.
  for (QObject* o : FIdle) {
    if (auto* a = qobject_cast<QAction*>(o))
      a->setEnabled(idle);
    else if (auto* w = qobject_cast<QWidget*>(o))
      w->setEnabled(idle);
  }
  actStop->setEnabled(!idle);
}

void TSqlRunner::Tick() {
  // While waiting, shows the time since Begin; otherwise, the run's own elapsed time.
  FStatus->setText(FWaiting ? QStringLiteral("Waiting for the connection ") +
                                  FormatDuration(double(FWaited.elapsed()), false)
                            : ClockText(FRun->ElapsedMs()));
}

void TSqlRunner::Cancel() {
  if (FWaiting) {
    // Nothing reached the server yet.
    FWaiting = false;
    FWait.stop();
    FClock.stop();
    FWork = nullptr;
    SetIdle(true);
    FStatus->clear();
    TSqlRunOutcome outcome;
    outcome.Cancelled = true;
    if (auto finish = std::move(FFinish))
      finish(outcome);
    return;
  }
  // Does nothing when no statement waits or runs.
  if (!FRun->Running())
    return;
  // Only asks the run to cancel; Finished reports the end later. The clock stops so "Cancelling
  // ..." is not overwritten.
  FRun->Cancel();
  FStatus->setText(QStringLiteral("Cancelling ..."));
  FClock.stop();
}

bool TSqlRunner::QueryStop(const QString& caption) {
  if (!ConfirmStop(caption))
    return false;
  Stop();
  return true;
}

bool TSqlRunner::ConfirmStop(const QString& caption) {
  // With nothing running, returns true without asking.
  return !Running() ||
         TMessageService::ConfirmYesNo(
             QStringLiteral("A statement is still running in \"%1\". Cancel it?").arg(caption),
             FForm);
}

void TSqlRunner::Stop() {
  if (FWaiting) {
    Cancel();
    return;
  }
  // Blocks until the run has ended; ConnectionsCut tells whether cancelling had to close the
  // connection.
  FRun->CancelAndWait();
  if (FRun->ConnectionsCut())
    TMessageService::Warning(
        QStringLiteral("The server did not answer the cancel request, so the connection to it "
                       "was closed. Log on again to go on working with it."),
        FForm);
}
