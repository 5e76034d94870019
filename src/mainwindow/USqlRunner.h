#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QToolButton;
class QWidget;
class QsciScintilla;
class TPgBackgroundRun;
class TPgConnection;
class TPgQuery;
class TPgScript;

// How a statement run by TSqlRunner ended.
struct TSqlRunOutcome {
  // A failure the run's own handlers did not report; empty otherwise.
  QString Error;
  // The user cancelled it before it was done.
  bool Cancelled = false;
  // The last statement of a script returned rows (they are in its data set).
  bool Rows = false;
  qint64 ElapsedMs = 0;
};

// Runs the query window's statements off the window's thread, so the
// window, the frame and every other window keep working while the server
// does. While a statement runs the status bar shows for how long, the
// editor is read-only, the window's run, clear and load commands are off,
// and Stop (a tool button and Esc) cancels it. Query windows share the
// logon's connection: a statement started while another window's runs
// waits for it (the status bar says so), and Stop gives it up.
class TSqlRunner : public QObject {
  Q_OBJECT
public:
  // Adds the Stop button to the tool bar below the Run button; idle lists
  // the commands that wait while a statement runs.
  TSqlRunner(QWidget* form, QsciScintilla* editor, QToolButton* runButton, QLabel* status,
             QList<QObject*> idle);
  ~TSqlRunner() override;

  // A statement runs or waits for the connection.
  bool Running() const;
  // Opens sql into dataSet: a query of the same settings opens it off the
  // window's thread and dataSet takes its rows over. done follows on the
  // window's thread.
  void Open(TPgQuery* dataSet, const QString& sql, std::function<void(const TSqlRunOutcome&)> done);
  // Runs the script's text off the window's thread, statement after
  // statement, until the first failure. The script's OnError and its data
  // set's AfterExecute are called on the window's thread as each statement
  // ends; the rows of the last statement go to its data set.
  void Execute(TPgScript* script, std::function<void(const TSqlRunOutcome&)> done);
  // Runs work on connection off the window's thread, after any other
  // window's statement there, as a statement is run.
  void Run(TPgConnection* connection, std::function<void()> work,
           std::function<void(const TSqlRunOutcome&)> done);
  // Stop and Esc.
  void Cancel();
  // Before the window closes or the connection goes: asks whether to
  // cancel the running statement, then cancels it and waits for its end.
  // False when the user lets it run.
  bool QueryStop(const QString& caption);
  // The question alone: true when nothing runs or the user agrees.
  bool ConfirmStop(const QString& caption);
  // Cancels a running statement and waits for its end.
  void Stop();

  QAction* actStop;
  QToolButton* tbStop;
  // The status bar's text while a statement runs.
  static QString ClockText(qint64 elapsedMs);

private:
  void Begin(std::function<void()> work, TPgConnection* connection,
             std::function<void(TSqlRunOutcome&)> finish);
  void TryStart();
  void Finished();
  void SetIdle(bool idle);
  void Tick();
  // Runs f on the window's thread, after what was posted before it.
  void Post(std::function<void()> f);

  QWidget* FForm;
  QsciScintilla* FEditor;
  QLabel* FStatus;
  QList<QObject*> FIdle;
  std::unique_ptr<TPgBackgroundRun> FRun;
  std::function<void(TSqlRunOutcome&)> FFinish;
  QTimer FClock;
  // A statement waiting for another window's statement to free the
  // connection: its work, and how long it has waited.
  std::function<void()> FWork;
  TPgConnection* FConnection = nullptr;
  bool FWaiting = false;
  QTimer FWait;
  QElapsedTimer FWaited;
};
