#pragma once

#include <QByteArray>
#include <QString>
#include <deque>
#include <functional>
#include <vector>

class TPgBindings;
class TPgConnection;

// Sends the files of an import through libpq's pipeline mode: a file goes
// out without waiting for the reply to the one before.
//
// Batched, files go inside transactions of many files, each file under a
// savepoint of its own. A failing file is rolled back alone: the files sent
// after it were skipped by the server, so they are taken back and sent
// again (OnResend).
//
// One transaction per file (PerFile), each file ends with a sync point of
// its own: the server commits it there, on its own, and a failing file fails
// alone without touching the files after it. At most WindowFiles files or
// WindowBytes bytes wait for their answer.
//
// Every file's outcome comes through OnDone or OnFailed, in file order.
class TImportPipeline {
public:
  enum TMode { Batched, PerFile };
  TImportPipeline(TPgConnection* connection, QByteArray statement, TMode mode = Batched);
  ~TImportPipeline();
  TImportPipeline(const TImportPipeline&) = delete;
  TImportPipeline& operator=(const TImportPipeline&) = delete;

  // Files go in groups that end with one sync point each (a sync costs the
  // server a reply and a flush); at most two groups are in flight.
  static constexpr int GroupFiles = 64;
  static constexpr qint64 GroupBytes = qint64(8) << 20;

  // Files whose commit has not been answered yet, one transaction per file.
  static constexpr int WindowFiles = 256;
  static constexpr qint64 WindowBytes = qint64(8) << 20;

  // file: the file's index in the run; size: its bytes; value: the first
  // value of the statement marked with WantValue, if any.
  std::function<void(qint64 file, qint64 rows, const QByteArray& value)> OnDone;
  std::function<void(qint64 file, const QString& message, const QString& sqlState)> OnFailed;
  // Sends the file again with Send (its values set anew).
  std::function<void(qint64 file)> OnResend;

  // Sends the statement with the values for the file; opens the transaction
  // of a new batch first.
  void Send(qint64 file, qint64 size, TPgBindings& values);
  // A file of several statements: BeginFile, SendStatement for each (by the
  // name of a prepared statement), EndFile. The file's rows are those of the
  // statement marked WantRows (its rows affected, or the number its first
  // row holds).
  void BeginFile(qint64 file);
  enum TTake { Nothing = 0, WantRows = 1, WantValue = 2 };
  void SendStatement(const QByteArray& statement, TPgBindings& values, int take = Nothing);
  void EndFile(qint64 size);
  // Ends the file being sent without keeping it (it could not be read
  // whole): a statement that fails takes its transaction (or savepoint)
  // back. Its outcome is not reported.
  void AbandonFile(qint64 size);
  // Waits for the answers of every file in flight (one transaction per
  // file: every file sent is then settled).
  void Drain();
  // Runs work for the file with the pipeline empty and left (COPY cannot
  // run in it), inside the batch's transaction under a savepoint; a failure
  // of work rolls back to the savepoint and is rethrown. The file counts in
  // the batch like one sent.
  void RunAlone(qint64 file, qint64 size, const std::function<void()>& work);
  // Waits for every file in flight, then commits the batch. The files up to
  // the last one sent are then committed (those that failed excepted). A
  // commit the server refuses (a deferred constraint) ends the batch's
  // transaction: nothing of it is kept.
  void Commit();
  // Ends an open transaction without keeping it (never throws).
  void Abandon() noexcept;

  // One transaction per file: the last file whose commit was answered
  // (-1 before the first), and the files sent whose answer did not come
  // (a lost connection leaves them in doubt).
  qint64 AnsweredThrough() const { return FAnsweredThrough; }
  std::vector<qint64> Unanswered() const;

  // Files sent since the last commit, and their bytes.
  int BatchFiles() const { return FBatchFiles; }
  qint64 BatchBytes() const { return FBatchBytes; }
  // The last file of the last commit; -1 before the first.
  qint64 CommittedThrough() const { return FCommittedThrough; }
  // The files up to that one are settled by other means (sent again one
  // file per transaction after a failed commit).
  void MarkCommitted(qint64 through) { FCommittedThrough = qMax(FCommittedThrough, through); }
  // The last file sent or run; -1 before the first.
  qint64 LastFile() const { return FLastSent; }
  // The last file of a batch whose commit got no answer (the connection
  // was lost while committing): whether it is kept is unknown. -1 if none.
  qint64 InDoubtThrough() const { return FInDoubtThrough; }

private:
  struct TInFlight {
    qint64 File;
    qint64 Size;
    int Commands = 0; // results to read
    int RowsAt = -1;  // the command whose rows are the file's
    int ValueAt = -1; // the command whose first value is wanted
    bool EndsGroup = false;
    bool Abandoned = false;
  };
  // Reads results until the window has room.
  void KeepWindow();
  void Enter();
  void Leave();
  void SendCommand(const char* sql);
  void SendSync();
  // Ends the group of the files sent since the last sync point.
  void EndGroup();
  // What the server answered for one file, as its results come.
  struct TAnswer {
    int Command = 0; // the results read
    bool Ok = true;
    QString Message, SqlState; // of the first error
    qint64 Rows = 0;
    QByteArray Value;
  };
  // Takes one result (or null) of the file's answer; true when the answer
  // is complete (its group's sync point included when it ends one).
  bool Feed(const TInFlight& f, TAnswer& a, struct pg_result* result);
  // Reads the rest of the file's answer, waiting for it.
  void ReadAnswer(const TInFlight& f, TAnswer& a);
  // Reads the answer of the oldest file in flight, waiting for it.
  void ReadOldest();
  // Takes the answers that have come, without waiting.
  void TakeArrived();
  // The oldest file's answer is complete: its outcome.
  void Answered();
  // Reads results up to and including the next sync point; false with the
  // first error when one failed.
  bool ReadToSync(QString* message, QString* sqlState);
  void Recover(const QString& message, const QString& sqlState);
  [[noreturn]] void ThrowLost();

  TPgConnection* FConnection;
  QByteArray FStatement;
  TMode FMode;
  TInFlight FOpen{-1, 0}; // the file being sent
  int FWindowFiles = 0;
  qint64 FWindowBytes = 0;
  qint64 FAnsweredThrough = -1;
  qint64 FRunningAlone = -1;       // a file run apart from the pipeline, until it is done
  QByteArray FSavepoint, FRelease; // prepared on first use
  std::deque<TInFlight> FInFlight;
  TAnswer FReading; // of the oldest file in flight, as far as it came
  int FNulls = 0;
  int FGroups = 0; // groups in flight that end with a sync point
  int FOpenFiles = 0;
  qint64 FOpenBytes = 0; // of the files since the last sync point
  bool FInPipeline = false;
  bool FInTransaction = false;
  int FBatchFiles = 0;
  qint64 FBatchBytes = 0;
  qint64 FLastSent = -1;
  qint64 FCommittedThrough = -1;
  qint64 FInDoubtThrough = -1;
};
