#pragma once

#include <QString>
#include <vector>

class TFolderScanner;

// What a lost connection left of an import run, as the message that ends
// the run says it: which files are committed, which may or may not be, and
// which were not imported. Files go in list order.
class TImportLoss {
public:
  // Batched: the files up to committedThrough are committed (-1: none); a
  // batch whose commit got no answer ends at inDoubtThrough (-1: none).
  static QString Batched(const TFolderScanner& files, qint64 committedThrough,
                         qint64 inDoubtThrough);
  // One transaction per file: unanswered were sent (in order) but their
  // answer did not come; nothing from firstUnsent on was sent after them.
  // The files before the first unanswered one were committed, or reported
  // as failed or skipped.
  static QString PerFile(const TFolderScanner& files, const std::vector<qint64>& unanswered,
                         qint64 firstUnsent);
};
