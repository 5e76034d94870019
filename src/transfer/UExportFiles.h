#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "UInt64Set.h"

// The files of one export run. A value is written to a temporary file in
// its folder (unnamed where the file system allows, else hidden) and gets
// its final name only when it is complete, so a full disk, a failed write
// or a killed run never leaves a partial file under a final name (nor harms
// a good file of an earlier run). Only regular files are replaced. Temporary files that killed runs
// left behind are removed from each folder the first time the run writes
// there.
class TExportFiles {
public:
  // Writes the value with write (which returns an error text, empty on
  // success) to a temporary file on the descriptor it is given. Returns
  // true when the file replaced one that this run wrote before. Throws with
  // the reason when the value could not be saved; nothing is left behind.
  bool Save(const QString& folder, const QString& path,
            const std::function<QString(int fd)>& write);
  // Counts the file at path, left as it is, among those this run made: true
  // when this run wrote or kept it before.
  bool Keep(const QString& path);
  // Writes all of the bytes to the descriptor; the error text, empty on
  // success.
  static QString WriteAll(int fd, const char* data, qint64 size);
  // Forgets the files and folders of the previous run.
  void Clear();
  // Creates the folder when it is missing and makes sure files can be
  // written there; throws with one clear message otherwise.
  static void CheckFolder(const QString& folder);

  // ".sorvanto\<pid>-<16 hex digits>.part". Exported names never hold a
  // backslash, so a temporary name cannot be one of them.
  static QString TempName(qint64 pid, quint64 random);
  // The process id of a temporary name of ours, or -1 for any other name.
  static qint64 TempNamePid(const QByteArray& name);
  // Removes the temporary files of runs that are no longer running from
  // the folder (only regular files with our names).
  static void Sweep(const QByteArray& folder);

private:
  // A hidden temporary name in the folder, and a new file under such a name
  // (-1 and an empty name when it cannot be made).
  static QByteArray TempPath(const QByteArray& folder);
  static int OpenTemp(const QByteArray& folder, QByteArray& temp);
  // Gives the unnamed file on the descriptor the name path; false with
  // errno set when it cannot.
  bool LinkUnnamed(int fd, const QByteArray& path);
  bool WrittenBefore(dev_t device, ino_t inode) const;
  void NoteWritten(dev_t device, ino_t inode);

  // Files this run wrote, by file identity: exact, unlike file times, and
  // two names for one file (case-blind file systems) count as one.
  std::vector<std::pair<dev_t, TInt64Set>> FWritten;
  // Folders already swept, by a hash of their path; a clash only skips a
  // sweep.
  TInt64Set FSwept;
  bool FUnnamed = true;
  bool FLinkByDescriptor = true;
};
