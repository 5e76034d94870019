#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "UObject.h"

// One entry of a scan: a file to import, or something under the folder that
// cannot be imported and must be reported (a FIFO, a device, a dangling
// link, a sub-folder that cannot be read).
struct TScannedFile {
  // The path as the file system names it: Linux names are bytes, not text.
  QByteArray NativePath;
  // The path to show; bytes that are no UTF-8 appear as "\xNN".
  QString Path;
  // Why the entry cannot be imported; empty for a file to import.
  QString Problem;
};

// Lists the files of a folder (and of its sub-folders) whose extension
// matches a mask, letter case ignored.
class TFolderScanner : public TObject {
public:
  QString Folder; // ends with "/"
  QString Mask = QStringLiteral("*.*");
  bool Recursive = false;
  int FileCount = 0;
  // Files the mask left out; ".DS_Store" is not counted.
  int FilteredOut = 0;
  QList<TScannedFile> Files;

  void Reset();
  // Files of a folder come before those of its sub-folders, each level in
  // name order. Hidden folders (".name") and links to folders are not
  // descended, so a link loop cannot trap the scan; hidden files are listed.
  // A Folder that is missing, no folder or unreadable throws.
  void Scan();

  // The name as text, with each byte that is no part of valid UTF-8 shown
  // as "\xNN"; valid tells whether there were none.
  static QString ShownName(const QByteArray& name, bool* valid = nullptr);

private:
  void ScanFolder(const QByteArray& folder, const QString& shown, const QString& extension);
  void Add(const QByteArray& path, const QString& shown, const QString& problem = QString());
};
