#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <deque>
#include <vector>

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
  // Every byte of NativePath is part of valid UTF-8, so Path is the same
  // name as text and need not be checked again.
  bool PathIsText = false;
};

// Lists the files of a folder (and of its sub-folders) whose extension
// matches a mask, letter case ignored.
//
// A tree may hold millions of files, so the list is kept compact: each
// folder once, each file as its name's bytes in its folder's buffer and a
// reference to them (12 bytes besides the name). File gives an
// entry's paths when they are needed.
class TFolderScanner : public TObject {
public:
  QString Folder; // ends with "/"
  QString Mask = QStringLiteral("*.*");
  bool Recursive = false;
  int FileCount = 0;
  // Files the mask left out; ".DS_Store" is not counted.
  int FilteredOut = 0;

  void Reset();
  // Files of a folder come before those of its sub-folders, each level in
  // name order. Hidden folders (".name") and links to folders are not
  // descended, so a link loop cannot trap the scan; hidden files are listed.
  // A Folder that is missing, no folder or unreadable throws.
  void Scan();

  // The entry of that index (0 .. FileCount - 1).
  TScannedFile File(qint64 index) const;
  // Its path to show.
  QString PathOf(qint64 index) const { return File(index).Path; }

  // The name as text, with each byte that is no part of valid UTF-8 shown
  // as "\xNN"; valid tells whether there were none.
  static QString ShownName(QByteArrayView name, bool* valid = nullptr);
  // The same, added to the end of shown.
  static void AppendShownName(QString& shown, QByteArrayView name, bool* valid = nullptr);

private:
  struct TFolder {
    QByteArray Native; // ends with "/"
    QString Shown;
    QByteArray Names; // of its files, one after the other
    bool IsText;      // Native is valid UTF-8
  };
  struct TEntry {
    quint32 Folder;
    quint32 NameAt;     // in its folder's Names
    quint16 NameLength; // 0: the entry is the folder itself
  };
  void ScanFolder(const QByteArray& folder, const QString& shown, bool isText,
                  const QString& extension);
  void Add(quint32 folder, QByteArrayView name, const QString& problem);

  std::vector<TFolder> FFolders;
  // A deque grows without copying what it holds, so the list never needs
  // room for itself twice.
  std::deque<TEntry> FEntries;
  // The few entries that cannot be imported, by index.
  QHash<qint64, QString> FProblems;
};
