/*
 * Passes each batch operation to whichever of the pipeline or large-object batch was given, and
 * keeps the outcomes of the open batch in FPending until Commit settles them. A successful commit
 * sends each pending outcome to OnSettle. A commit the server answered but refused hands the batch
 * to ImportAgain, which replays each file through OnImportAlone while FAlone is set and then marks
 * the whole batch committed.
 */
#include "UImportBatches.h"

#include <libpq-fe.h>

#include <utility>

#include "UException.h"
#include "UFolderScanner.h"
#include "UImportPipeline.h"
#include "ULargeObjectBatch.h"
#include "UPgConnection.h"

TImportBatches::TImportBatches(const TFolderScanner& files, TImportPipeline* pipeline,
                               TLargeObjectBatch* objects)
    : FFiles(files), FPipeline(pipeline), FObjects(objects) {}

bool TImportBatches::Full(int batchFiles, qint64 batchBytes) const {
  // With a large-object batch, that batch alone decides fullness and the file and byte limits are
  // ignored.
  if (FObjects)
    return FObjects->Full();
  return FPipeline->BatchFiles() >= batchFiles || FPipeline->BatchBytes() >= batchBytes;
}

qint64 TImportBatches::CommittedThrough() const {
  return FPipeline ? FPipeline->CommittedThrough() : FObjects->CommittedThrough();
}

qint64 TImportBatches::InDoubtThrough() const {
  return FPipeline ? FPipeline->InDoubtThrough() : FObjects->InDoubtThrough();
}

qint64 TImportBatches::LastFile() const {
  return FPipeline ? FPipeline->LastFile() : FObjects->LastFile();
}

void TImportBatches::MarkCommitted(qint64 through) {
  if (FPipeline)
    FPipeline->MarkCommitted(through);
  else
    FObjects->MarkCommitted(through);
}

void TImportBatches::Commit(TPgConnection& conn) {
  try {
    if (FPipeline)
      FPipeline->Commit();
    else
      FObjects->Commit();
  } catch (const std::exception& e) {
    // Only a commit the server answered, and that ended the transaction,
    // leaves the batch's files to be sent again.
    if (conn.IsBroken() || PQtransactionStatus(conn.Handle()) != PQTRANS_IDLE)
      throw;
    ImportAgain(ExceptionMessage(e));
    return;
  }
  // std::exchange empties FPending before any callback runs, so OnSettle never sees this batch's
  // outcomes still pending.
  for (const TOutcome& o : std::exchange(FPending, {}))
    OnSettle(o);
}

void TImportBatches::ImportAgain(const QString& error) {
  const std::vector<TOutcome> batch = std::exchange(FPending, {});
  // through + 1 is the batch's first file: with through 9, meaning ten files committed, and last
  // 14, the message names files 10 to 14.
  const qint64 through = CommittedThrough();
  const qint64 last = LastFile();
  QString message = QStringLiteral("The batch of the files from \"%1\" to \"%2\" was not "
                                   "committed: %3. ")
                        .arg(FFiles.PathOf(through + 1), FFiles.PathOf(last), error);
  message += through < 0 ? QStringLiteral("No file was committed before it. ")
                         : QStringLiteral("Committed before it: the first %1 of %2 files, up to "
                                          "and including \"%3\". ")
                               .arg(through + 1)
                               .arg(FFiles.FileCount)
                               .arg(FFiles.PathOf(through));
  message += QStringLiteral("Its %1 files that had gone in are imported again, one file per "
                            "transaction.")
                 .arg(batch.size());
  OnMessage(message);
  FAlone = true;
  // The guard clears FAlone when the scope ends, even if OnImportAlone throws, so ImportingAlone
  // is true only during the replay.
  struct TAlone {
    bool& Alone;
    ~TAlone() { Alone = false; }
  } alone{FAlone};
  for (const TOutcome& o : batch) {
    OnImportAlone(o.File);
    // Committed, or reported as failed.
    MarkCommitted(o.File);
  }
  // Marking through last also covers files of the batch range that had no pending outcome.
  MarkCommitted(last);
}
