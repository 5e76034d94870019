#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

// Everything under a folder that is not a folder itself, by path relative
// to it, for checking a folder against the rows that name its files. Paths
// are kept in one block of bytes, sorted, so a million files take tens of
// megabytes. Links are listed, not followed.
class TFolderIndex {
public:
  struct TEntry {
    qint64 Offset = 0;
    int Length = 0;
    bool Regular = false;
    // A row named it.
    bool Claimed = false;
  };

  // Lists the folder's tree; skip(name) leaves out entries of that name
  // (our own temporary files). Throws when the folder or a folder under it
  // cannot be read: a file it hides would count as missing.
  void Scan(const QString& folder, const std::function<bool(const QByteArray&)>& skip = {});
  void Clear();
  // An index made from a list of files: Begin with their root folder, Add
  // each (a path below the root), then Finish before any lookup.
  void Begin(const QString& folder);
  void Add(const QByteArray& relative, bool regular);
  void Finish();

  qsizetype Count() const { return qsizetype(FEntries.size()); }
  TEntry& Entry(qsizetype i) { return FEntries[i]; }
  const TEntry& Entry(qsizetype i) const { return FEntries[i]; }
  // The relative path (bytes as the file system has them).
  QByteArray Path(qsizetype i) const;
  QByteArray NativePath(qsizetype i) const;
  // The path to show in messages.
  QString ShownPath(qsizetype i) const;
  // The entry at the relative path, -1 when there is none.
  qsizetype Find(const QByteArray& relative) const;
  // Entries named stem + "." + anything, in stem's folder.
  std::vector<qsizetype> WithStem(const QByteArray& stem) const;

private:
  void ScanFolder(const QByteArray& relative, const std::function<bool(const QByteArray&)>& skip);
  QByteArrayView View(const TEntry& e) const;
  // The first entry not before key.
  qsizetype LowerBound(QByteArrayView key) const;

  QByteArray FRoot; // ends with "/"
  QByteArray FNames;
  std::vector<TEntry> FEntries;
};
