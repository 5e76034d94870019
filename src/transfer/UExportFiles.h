#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "UInt64Set.h"

struct stat;

// The files of one export run. A value is written to a temporary file in
// its folder (unnamed where the file system allows, else hidden) and gets
// its final name only when it is complete, so a full disk, a failed write
// or a killed run never leaves a partial file under a final name (nor harms
// a good file of an earlier run). Only regular files are replaced.
// Temporary files that killed runs left behind are removed from each folder
// the first time the run writes there.
//
// Sub-folders below the run's folder (made from column values) are opened
// one level at a time without following links, and every file is made
// relative to its open folder: a link among them, whoever put it there,
// never leads a file out of the run's folder.
class TExportFiles {
public:
  TExportFiles();
  ~TExportFiles();
  TExportFiles(const TExportFiles&) = delete;
  TExportFiles& operator=(const TExportFiles&) = delete;

  // Starts a run in the folder (which CheckFolder made sure of); forgets
  // the files and folders of the previous run.
  void Start(const QString& folder);
  // Ends the run's use of its folders.
  void Close();
  // Makes the sub-folder (a relative path, "/" between levels; empty for the
  // run's folder itself) the folder of the next files, creating what is
  // missing. Throws when a level is a link or no folder.
  void EnterFolder(const QString& relative);
  // The file of that name in the current folder, without following a link;
  // false when there is none.
  bool Stat(const QByteArray& name, struct stat& st) const;
  // Writes the value with write (which returns an error text, empty on
  // success) to a temporary file on the descriptor it is given, which then
  // becomes the file of that name (as the file system has it) in the
  // current folder. Returns true when the file replaced one that this run
  // wrote before. Throws with the reason when the value could not be saved;
  // nothing is left behind.
  bool Save(const QByteArray& name, const std::function<QString(int fd)>& write);
  // Counts the file of that name in the current folder, left as it is,
  // among those this run made: true when this run wrote or kept it before.
  bool Keep(const QByteArray& name);
  // The file of that name in the current folder, as messages show it.
  QString PathOf(const QByteArray& name) const;
  // Writes all of the bytes to the descriptor; the error text, empty on
  // success.
  static QString WriteAll(int fd, const char* data, qint64 size);
  // Creates the folder when it is missing and makes sure files can be
  // written there; throws with one clear message otherwise.
  static void CheckFolder(const QString& folder);

  // ".sorvanto\<pid>-<16 hex digits>.part". Save refuses such a name, so
  // a sweep never takes an exported file for a temporary one.
  static QString TempName(qint64 pid, quint64 random);
  // The process id of a temporary name of ours, or -1 for any other name.
  static qint64 TempNamePid(const QByteArray& name);
  // Removes the temporary files of runs that are no longer running from
  // the open folder (only regular files with our names).
  static void Sweep(int folderFd);

private:
  // A hidden temporary name, and a new file under such a name in the
  // folder (-1 and an empty name when it cannot be made).
  static QByteArray TempPath();
  static int OpenTemp(int folderFd, QByteArray& temp);
  // Gives the unnamed file on the descriptor the name in the current
  // folder; false with errno set when it cannot.
  bool LinkUnnamed(int fd, const QByteArray& name);
  bool WrittenBefore(dev_t device, ino_t inode) const;
  void NoteWritten(dev_t device, ino_t inode);
  void CloseCurrent();
  // Sweeps the open folder the first time the run enters it.
  void SweepOnce(int folderFd);

  int FBaseFd = -1;
  int FCurrentFd = -1; // FBaseFd or a sub-folder's own
  QString FBase;
  QString FCurrent; // relative to FBase
  // Files this run wrote, by file identity: exact, unlike file times, and
  // two names for one file (case-blind file systems) count as one.
  std::vector<std::pair<dev_t, TInt64Set>> FWritten;
  // Folders already swept, by identity.
  TInt64Set FSwept;
  bool FUnnamed = true;
  bool FLinkByDescriptor = true;
};
