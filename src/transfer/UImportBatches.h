#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <vector>

class TImportPipeline;
class TLargeObjectBatch;
class TPgConnection;
class TFolderScanner;

// The batches of a batched import, over either kind of batch (the pipeline
// of bytea and text files, the transactions of large-object files). A file
// that went in under its savepoint is settled (counted, and reported when it
// matched no row or several) only when its batch is committed. A commit the
// server refuses (a check deferred to the commit) names no file and keeps
// nothing of the batch: its files are then imported again one file per
// transaction, so that only the files that break the check fail.
class TImportBatches {
public:
  // files: the run's files; exactly one of pipeline and objects is given
  // (neither is owned).
  TImportBatches(const TFolderScanner& files, TImportPipeline* pipeline,
                 TLargeObjectBatch* objects);

  struct TOutcome {
    qint64 File;
    QString NameValue;
    qint64 Rows;
  };
  // A file of a committed batch, or one imported again alone.
  std::function<void(const TOutcome&)> OnSettle;
  // Imports the file in a transaction of its own and reports its failure.
  std::function<void(qint64 file)> OnImportAlone;
  // What became of a refused batch.
  std::function<void(const QString& message)> OnMessage;

  // Files are being imported again one per transaction.
  bool ImportingAlone() const { return FAlone; }
  // A file of the open batch went in.
  void Add(const TOutcome& outcome) { FPending.push_back(outcome); }
  bool Full(int batchFiles, qint64 batchBytes) const;
  // Commits the open batch and settles its files. A refused commit has the
  // files imported again; any other failure is thrown (a lost connection
  // too: the caller says what was kept).
  void Commit(TPgConnection& conn);

  // Files go in list order: those up to this one are committed or were
  // reported as failed (-1: none).
  qint64 CommittedThrough() const;
  // The last file of a batch whose commit got no answer, or -1.
  qint64 InDoubtThrough() const;

private:
  void ImportAgain(const QString& error);
  void MarkCommitted(qint64 through);
  qint64 LastFile() const;

  const TFolderScanner& FFiles;
  TImportPipeline* FPipeline;
  TLargeObjectBatch* FObjects;
  std::vector<TOutcome> FPending;
  bool FAlone = false;
};
