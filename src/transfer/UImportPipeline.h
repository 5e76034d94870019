#pragma once

#include <QByteArray>
#include <QString>
#include <deque>
#include <functional>

class TPgBindings;
class TPgConnection;

// Sends the files of a batched import inside transactions of many files,
// each file under a savepoint of its own, through libpq's pipeline mode:
// a file goes out without waiting for the reply to the one before. At most
// MaxFiles files or MaxBytes bytes are in flight, which bounds memory and
// keeps the replies the server queues small.
//
// A failing file is rolled back alone: the files sent after it were skipped
// by the server, so they are taken back and sent again (OnResend). Every
// file's outcome comes through OnDone or OnFailed, in file order.
class TImportPipeline {
public:
  TImportPipeline(TPgConnection* connection, QByteArray statement);
  ~TImportPipeline();
  TImportPipeline(const TImportPipeline&) = delete;
  TImportPipeline& operator=(const TImportPipeline&) = delete;

  // Files go in groups that end with one sync point each (a sync costs the
  // server a reply and a flush); at most two groups are in flight.
  static constexpr int GroupFiles = 64;
  static constexpr qint64 GroupBytes = qint64(8) << 20;

  // file: the file's index in the run; size: its bytes.
  std::function<void(qint64 file, qint64 rows)> OnDone;
  std::function<void(qint64 file, const QString& message, const QString& sqlState)> OnFailed;
  // Sends the file again with Send (its values set anew).
  std::function<void(qint64 file)> OnResend;

  // Sends the statement with the values for the file; opens the transaction
  // of a new batch first.
  void Send(qint64 file, qint64 size, TPgBindings& values);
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
    bool EndsGroup = false;
  };
  void Enter();
  void Leave();
  void SendCommand(const char* sql);
  void SendSync();
  // Ends the group of the files sent since the last sync point.
  void EndGroup();
  // Reads the replies for the oldest file in flight.
  void ReadOldest();
  // The next result of the pipeline (never null; throws when the
  // connection is gone).
  struct pg_result* NextResult();
  // Reads the results of the oldest file's statements (and its group's
  // sync point when it ends one); false with the first error's message and
  // state when one failed.
  bool ReadFile(const TInFlight& f, QString* message, QString* sqlState, qint64* rows);
  // Reads results up to and including the next sync point; false with the
  // first error when one failed.
  bool ReadToSync(QString* message, QString* sqlState);
  void Recover(const QString& message, const QString& sqlState);
  [[noreturn]] void ThrowLost();

  TPgConnection* FConnection;
  QByteArray FStatement;
  QByteArray FSavepoint, FRelease; // prepared on first use
  std::deque<TInFlight> FInFlight;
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
