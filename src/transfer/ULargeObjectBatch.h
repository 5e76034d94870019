#pragma once

#include <QtGlobal>
#include <functional>

class TPgConnection;

// The transactions of an import into a large-object column, where a file's
// object and the row that refers to it take effect together or not at all.
// Unbatched, each file is a transaction of its own (a savepoint inside a
// transaction the connection is in already). Batched, files are committed
// BatchFiles files or BatchBytes bytes at a time, each under a savepoint, so
// a failing file is rolled back alone.
class TLargeObjectBatch {
public:
  TLargeObjectBatch(TPgConnection& conn, bool batched, int batchFiles, qint64 batchBytes);
  // A batch that was not committed is rolled back.
  ~TLargeObjectBatch();
  TLargeObjectBatch(const TLargeObjectBatch&) = delete;
  TLargeObjectBatch& operator=(const TLargeObjectBatch&) = delete;

  bool Batched() const { return FBatched; }
  // Runs work for the file (its index in the run, its bytes) as one unit; a
  // failure is rolled back and rethrown. alone: in a transaction of its
  // own even in a batched run.
  void Run(qint64 file, qint64 size, const std::function<void()>& work, bool alone = false);
  // The open batch has reached its files or bytes.
  bool Full() const { return FOpen && (FFiles >= FBatchFiles || FBytes >= FBatchBytes); }
  // A commit the server refuses ends the batch: nothing of it is kept.
  void Commit();
  // Ends an open batch without keeping it; never throws.
  void Abandon() noexcept;
  // The last file of the last commit; -1 before the first.
  qint64 CommittedThrough() const { return FCommittedThrough; }
  // The files up to that one are settled by other means.
  void MarkCommitted(qint64 through) { FCommittedThrough = qMax(FCommittedThrough, through); }
  // The last file run; -1 before the first.
  qint64 LastFile() const { return FLastRun; }
  // The last file of a batch whose commit was cut off, or -1.
  qint64 InDoubtThrough() const { return FInDoubtThrough; }

private:
  void RollBack(const char* sql) noexcept;

  TPgConnection& FConn;
  bool FBatched;
  int FBatchFiles;
  qint64 FBatchBytes;
  bool FOpen = false;
  int FFiles = 0;
  qint64 FBytes = 0;
  qint64 FLastRun = -1;
  qint64 FCommittedThrough = -1;
  qint64 FInDoubtThrough = -1;
};
