#pragma once

#include <QString>
#include <QStringList>

#include "UObject.h"

// Lists the files of a folder (and of its sub-folders) whose extension
// matches a mask exactly.
class TFolderScanner : public TObject {
public:
  QString Folder; // ends with "/"
  QString Mask = QStringLiteral("*.*");
  bool Recursive = false;
  int FileCount = 0;
  QStringList Files; // full paths

  void Reset();
  // Files of a folder come before those of its sub-folders, each level in
  // name order. Hidden folders (".name") and links to folders are not
  // descended, so a link loop cannot trap the scan; hidden files are listed.
  void Scan();

private:
  void ScanFolder(const QString& folder, const QString& extension);
};
