/*
 * Composes the message that ends an import run after the connection is lost, stating in list order
 * which files are committed, which are in doubt and which were not imported. Batched serves
 * batched imports from a committed index and the end of an unanswered batch. PerFile serves
 * one-transaction-per-file imports from the ordered unanswered indices and the first unsent one.
 * Both begin with the same lost-connection sentence.
 */
#include "UImportLoss.h"

#include <algorithm>

#include "UFolderScanner.h"

namespace {

QString Lost() {
  return QStringLiteral("The connection to the server was lost; the run stopped. ");
}

QString Committed(const TFolderScanner& files, qint64 through) {
  if (through < 0)
    return QStringLiteral("No file was committed.");
  return QStringLiteral("Committed: the first %1 of %2 files, up to and including \"%3\" (less "
                        "any reported as failed or skipped).")
      .arg(through + 1)
      .arg(files.FileCount)
      .arg(files.PathOf(through));
}

} // namespace

QString TImportLoss::Batched(const TFolderScanner& files, qint64 committedThrough,
                             qint64 inDoubtThrough) {
  const qint64 count = files.FileCount;
  const qint64 through = committedThrough;
  QString message = Lost();
  // Every file after through counts as not imported, in-doubt ones included: 100 files with
  // through 39 give 40 committed and 60 not imported from file 40 on.
  if (through < 0)
    message +=
        QStringLiteral("No file was committed: none of the %1 files was imported.").arg(count);
  else
    message += QStringLiteral("Committed: the first %1 of %2 files, up to and including \"%3\" "
                              "(less any reported as failed). Not imported: the other %4 files, "
                              "from \"%5\" on.")
                   .arg(through + 1)
                   .arg(count)
                   .arg(files.PathOf(through))
                   .arg(count - through - 1)
                   .arg(through + 1 < count ? files.PathOf(through + 1) : QString());
  // The in-doubt range starts right after the committed files and is reported only when it reaches
  // past them.
  if (inDoubtThrough > through)
    message += QStringLiteral(" The connection was lost while the files from \"%1\" to \"%2\" "
                              "were being committed: whether they are in the table is unknown.")
                   .arg(files.PathOf(through + 1), files.PathOf(inDoubtThrough));
  return message;
}

QString TImportLoss::PerFile(const TFolderScanner& files, const std::vector<qint64>& unanswered,
                             qint64 firstUnsent) {
  const qint64 count = files.FileCount;
  // Nothing from notFrom on was sent: the later of firstUnsent and the file after the last
  // unanswered one. With unanswered {5, 6, 8} and firstUnsent 7, notFrom is 9 and settled is 4.
  const qint64 notFrom =
      unanswered.empty() ? firstUnsent : std::max(firstUnsent, unanswered.back() + 1);
  const qint64 settled = unanswered.empty() ? notFrom - 1 : unanswered.front() - 1;
  QString message = Lost() + Committed(files, settled);
  // With {5, 6, 8} the range spans four files but only three were sent, so the note about the
  // unsent file 7 is added.
  if (!unanswered.empty()) {
    message += QStringLiteral(" In doubt: %1 files from \"%2\" to \"%3\" were sent, but the "
                              "server's answer did not come: whether they are in the table is "
                              "unknown.")
                   .arg(unanswered.size())
                   .arg(files.PathOf(unanswered.front()), files.PathOf(unanswered.back()));
    // Files between them that were not sent (skipped, or failed before
    // they went) are among those reported.
    if (qint64(unanswered.size()) != unanswered.back() - unanswered.front() + 1)
      message += QStringLiteral(" (The files among them that were not sent are reported above.)");
  }
  // When notFrom equals count, every file was sent or settled, and the not-imported sentence is
  // left out.
  if (notFrom < count)
    message += QStringLiteral(" Not imported: the other %1 files, from \"%2\" on.")
                   .arg(count - notFrom)
                   .arg(files.PathOf(notFrom));
  return message;
}
