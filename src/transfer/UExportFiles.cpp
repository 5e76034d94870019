/*
 * Writes export files into a folder tree so that a final name only ever shows a complete file.
 * Start opens the chosen folder and sweeps temporary files left by dead processes. EnterFolder
 * opens a subfolder below it without following links. Save writes one file there through a
 * callback, into an unnamed or named temporary file that gets its name only after the whole value
 * is written. Files are recorded by device and inode for the run. Start must precede EnterFolder
 * and Save.
 */
#include "UExportFiles.h"

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "UException.h"
#include "UFileUtils.h"

namespace {

// A temporary name is this prefix, the writer's pid, a dash, 16 lower-case hex digits and the
// suffix. TempName and TempNamePid must agree on this form.
const QByteArray TempPrefix = QByteArrayLiteral(".sorvanto\\");
const QByteArray TempSuffix = QByteArrayLiteral(".part");

// The process that made a temporary file may still be writing it.
bool IsRunning(qint64 pid) {
  if (pid == ::getpid())
    return false; // this process writes one file at a time, and not now
  // Signal 0 only checks that the pid exists. Success, or EPERM for another user's process, counts
  // as running and keeps the file.
  return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

} // namespace

QString TExportFiles::TempName(qint64 pid, quint64 random) {
  // Base 16, width 16, zero fill: pid 4242 with random 255 gives 4242-00000000000000ff between
  // prefix and suffix.
  return QString::fromLatin1(TempPrefix) + QString::number(pid) + u'-' +
         QStringLiteral("%1").arg(random, 16, 16, QLatin1Char('0')) +
         QString::fromLatin1(TempSuffix);
}

// Returns the pid in a temporary name, or -1 for any other name. The middle must be at least one
// digit, a dash, then exactly 16 characters from 0 to 9 or a to f.
qint64 TExportFiles::TempNamePid(const QByteArray& name) {
  if (!name.startsWith(TempPrefix) || !name.endsWith(TempSuffix))
    return -1;
  const QByteArray middle =
      name.mid(TempPrefix.size(), name.size() - TempPrefix.size() - TempSuffix.size());
  const qsizetype dash = middle.indexOf('-');
  if (dash < 1 || middle.size() - dash - 1 != 16)
    return -1;
  for (qsizetype i = 0; i < middle.size(); ++i) {
    const char c = middle[i];
    const bool ok = i < dash    ? (c >= '0' && c <= '9')
                    : i == dash ? true
                                : ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    if (!ok)
      return -1;
  }
  // A pid too long for qint64 gives 0, which Sweep skips like any pid that is not positive.
  return middle.left(dash).toLongLong();
}

void TExportFiles::Sweep(int folderFd) {
  // The listing takes a descriptor of its own.
  const int listed = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0)
    return;
  DIR* dir = ::fdopendir(listed);
  if (!dir) {
    ::close(listed);
    return;
  }
  while (dirent* entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    const qint64 pid = TempNamePid(name);
    if (pid <= 0 || IsRunning(pid))
      continue;
    struct stat st;
    // Only a regular file, checked without following links, is removed; failures are ignored.
    if (::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      ::unlinkat(folderFd, entry->d_name, 0);
  }
  ::closedir(dir);
}

// Repeats write until all size bytes are out, so 10 bytes written as 6 then 4 take two passes.
// EINTR retries, and a zero-byte write counts as ENOSPC. Returns the error text, or empty on
// success.
QString TExportFiles::WriteAll(int fd, const char* data, qint64 size) {
  for (qint64 done = 0; done < size;) {
    const ssize_t n = ::write(fd, data + done, size_t(size - done));
    if (n > 0)
      done += n;
    else if (n < 0 && errno != EINTR)
      return qt_error_string(errno);
    else if (n == 0)
      return qt_error_string(ENOSPC);
  }
  return QString();
}

bool TExportFiles::WrittenBefore(dev_t device, ino_t inode) const {
  // One inode set per device. NoteWritten adds a device only when it is absent, so a device
  // appears at most once.
  for (const auto& [dev, inodes] : FWritten)
    if (dev == device)
      return inodes.Contains(quint64(inode));
  return false;
}

void TExportFiles::NoteWritten(dev_t device, ino_t inode) {
  for (auto& [dev, inodes] : FWritten)
    if (dev == device) {
      inodes.Insert(quint64(inode));
      return;
    }
  FWritten.emplace_back(device, TInt64Set());
  FWritten.back().second.Insert(quint64(inode));
}

TExportFiles::TExportFiles() = default;

TExportFiles::~TExportFiles() {
  Close();
}

void TExportFiles::CheckFolder(const QString& folder) {
  CreateFolderPath(folder);
  const QByteArray native = QFile::encodeName(folder);
  struct stat st;
  if (::stat(native.constData(), &st) != 0)
    throw Exception(QStringLiteral("Cannot create the folder \"%1\" to export to: %2")
                        .arg(folder, qt_error_string(errno)));
  if (!S_ISDIR(st.st_mode))
    throw Exception(
        QStringLiteral("\"%1\", the folder to export to, is not a folder.").arg(folder));
  // Permission bits do not tell (root, read-only mounts): a file is made
  // and removed.
  const int dirFd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  QByteArray probe;
  const int fd = dirFd < 0 ? -1 : OpenTemp(dirFd, probe);
  // errno is saved before close and unlinkat can change it. If the folder would not open, it holds
  // the open's error.
  const int error = errno;
  if (fd >= 0) {
    ::close(fd);
    ::unlinkat(dirFd, probe.constData(), 0);
  }
  if (dirFd >= 0)
    ::close(dirFd);
  if (fd < 0)
    throw Exception(QStringLiteral("Cannot write to the folder \"%1\" to export to: %2")
                        .arg(folder, qt_error_string(error)));
}

void TExportFiles::Start(const QString& folder) {
  Close();
  // Records start over, so "written before" means earlier in this run.
  FWritten.clear();
  FSwept.Clear();
  // Unnamed files get their names through /proc.
  FUnnamed = ::access("/proc/self/fd", X_OK) == 0;
  FBase = folder;
  // The run's own folder may be reached through a link: the user chose it.
  FBaseFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (FBaseFd < 0)
    throw Exception(
        QStringLiteral("Cannot open the folder \"%1\": %2").arg(folder, qt_error_string(errno)));
  FCurrentFd = FBaseFd;
  FCurrent.clear();
  SweepOnce(FBaseFd);
}

void TExportFiles::SweepOnce(int folderFd) {
  struct stat folder;
  // A folder is keyed by inode times 1000003 plus device, so one reached by two paths gives the
  // same key. Sweep runs only when Insert accepts the key.
  if (::fstat(folderFd, &folder) == 0 &&
      FSwept.Insert(quint64(folder.st_ino) * 1000003u + quint64(folder.st_dev)))
    Sweep(folderFd);
}

void TExportFiles::CloseCurrent() {
  if (FCurrentFd >= 0 && FCurrentFd != FBaseFd)
    ::close(FCurrentFd);
  FCurrentFd = FBaseFd;
  FCurrent.clear();
}

void TExportFiles::Close() {
  CloseCurrent();
  if (FBaseFd >= 0)
    ::close(FBaseFd);
  FBaseFd = FCurrentFd = -1;
}

void TExportFiles::EnterFolder(const QString& relative) {
  if (FBaseFd < 0)
    throw Exception(QStringLiteral("No folder to export to is open."));
  if (relative == FCurrent && FCurrentFd >= 0)
    return;
  CloseCurrent();
  int fd = FBaseFd;
  QString shown = FBase;
  for (const QString& part : relative.split(u'/', Qt::SkipEmptyParts)) {
    shown += u'/' + part;
    const QByteArray name = QFile::encodeName(part);
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    // Each component is opened relative to the one before, with O_NOFOLLOW, so a link below the
    // base fails instead of leading elsewhere.
    int next = ::openat(fd, name.constData(), flags);
    // A missing component is created. EEXIST covers another process creating it in between, and
    // the open is then tried again.
    if (next < 0 && errno == ENOENT &&
        (::mkdirat(fd, name.constData(), 0777) == 0 || errno == EEXIST))
      next = ::openat(fd, name.constData(), flags);
    // errno is saved before close can change it. Intermediate descriptors are closed as the walk
    // moves on; the base never is.
    const int error = errno;
    if (fd != FBaseFd)
      ::close(fd);
    if (next < 0) {
      struct stat st;
      // ELOOP marks a link directly. For other errors the path is examined with lstat, so a link
      // is still reported as one.
      const bool link =
          error == ELOOP ||
          (::lstat(QFile::encodeName(shown).constData(), &st) == 0 && S_ISLNK(st.st_mode));
      throw Exception(link ? QStringLiteral("\"%1\" is a link; files are not written through "
                                            "it")
                                 .arg(shown)
                           : QStringLiteral("Cannot create the folder \"%1\": %2")
                                 .arg(shown, qt_error_string(error)));
    }
    fd = next;
  }
  FCurrentFd = fd;
  FCurrent = relative;
  SweepOnce(fd);
}

bool TExportFiles::Stat(const QByteArray& name, struct stat& st) const {
  return FCurrentFd >= 0 && ::fstatat(FCurrentFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// For messages only: base "/out", current "a/b" and name "x.csv" give "/out/a/b/x.csv".
QString TExportFiles::PathOf(const QByteArray& name) const {
  const QString file = QFile::decodeName(name);
  return FBase + u'/' + (FCurrent.isEmpty() ? file : FCurrent + u'/' + file);
}

// Records the file and returns whether it was already recorded in this run. A missing file gives
// false and records nothing.
bool TExportFiles::Keep(const QByteArray& name) {
  struct stat st;
  if (!Stat(name, st))
    return false;
  const bool before = WrittenBefore(st.st_dev, st.st_ino);
  NoteWritten(st.st_dev, st.st_ino);
  return before;
}

QByteArray TExportFiles::TempPath() {
  return QFile::encodeName(TempName(::getpid(), QRandomGenerator::global()->generate64()));
}

int TExportFiles::OpenTemp(int folderFd, QByteArray& temp) {
  int fd = -1;
  // Tries up to eight random names, and only EEXIST leads to another try. On failure temp is
  // emptied and errno tells why.
  for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
    temp = TempPath();
    fd = ::openat(folderFd, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST)
      break;
  }
  if (fd < 0)
    temp.clear();
  return fd;
}

bool TExportFiles::LinkUnnamed(int fd, const QByteArray& name) {
  // By the descriptor itself where the process may (no path walk through
  // /proc), else through /proc.
  if (FLinkByDescriptor) {
    // AT_EMPTY_PATH links the open file itself. EPERM, ENOENT or EINVAL switch this route off for
    // the object's life. Other errors, such as EEXIST, return false with errno set.
    if (::linkat(fd, "", FCurrentFd, name.constData(), AT_EMPTY_PATH) == 0)
      return true;
    if (errno != EPERM && errno != ENOENT && errno != EINVAL)
      return false;
    FLinkByDescriptor = false;
  }
  const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
  // AT_SYMLINK_FOLLOW links the file the /proc entry points to, not the entry itself.
  return ::linkat(AT_FDCWD, self.constData(), FCurrentFd, name.constData(), AT_SYMLINK_FOLLOW) == 0;
}

// Returns whether the final name held a file written earlier in this run. The callback gets the
// open descriptor and returns an error text, empty on success.
bool TExportFiles::Save(const QByteArray& native, const std::function<QString(int fd)>& write) {
  if (native.contains('\0'))
    throw Exception(
        QStringLiteral("The file name \"%1\" holds a NUL character.").arg(PathOf(native)));
  // A later run's sweep would take such a file for one a killed run left.
  if (TempNamePid(native) >= 0)
    throw Exception(QStringLiteral("\"%1\" is named like the program's own temporary files; it "
                                   "is not written")
                        .arg(PathOf(native)));
  if (FCurrentFd < 0)
    throw Exception(QStringLiteral("No folder to export to is open."));
  // A FIFO, device, folder or link under the name would block the run or
  // lead the value elsewhere: only a regular file is replaced. Most names
  // are new: an unnamed file learns that its name is taken when it links
  // it, so only then is the name looked at.
  bool rewritten = false;
  const auto examine = [&]() -> QString {
    struct stat st;
    if (::fstatat(FCurrentFd, native.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      return QString();
    if (!S_ISREG(st.st_mode))
      return QStringLiteral("\"%1\" exists and is not a regular file; it is left as it is.")
          .arg(PathOf(native));
    rewritten = WrittenBefore(st.st_dev, st.st_ino);
    return QString();
  };

  // An unnamed file (O_TMPFILE) costs no rename for a new name, and a run
  // killed while writing it leaves nothing behind. File systems without it
  // get a named temporary file.
  int fd = -1;
  if (FUnnamed) {
    fd = ::openat(FCurrentFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    // These errors mean O_TMPFILE is unavailable here, so later calls go straight to named
    // temporary files.
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
      FUnnamed = false;
  }
  QByteArray temp;
  if (fd < 0 && !FUnnamed) {
    // The named route checks the target before writing, since the rename would replace whatever is
    // there.
    if (const QString refused = examine(); !refused.isEmpty())
      throw Exception(refused);
    fd = OpenTemp(FCurrentFd, temp);
  }
  if (fd < 0)
    throw Exception(QStringLiteral("Cannot create file \"%1\": %2")
                        .arg(PathOf(native), qt_error_string(errno)));

  QString error = write(fd);
  QString refused;
  struct stat written;
  if (error.isEmpty() && ::fstat(fd, &written) != 0)
    error = qt_error_string(errno);
  bool named = false; // the final name is the new file's
  if (error.isEmpty() && temp.isEmpty()) {
    // The whole value is there: a new name is linked at once, an existing
    // file is replaced through a named temporary file.
    if (LinkUnnamed(fd, native))
      named = true;
    else if (errno != EEXIST)
      error = qt_error_string(errno);
    else if (refused = examine(); refused.isEmpty()) {
      temp = TempPath();
      if (!LinkUnnamed(fd, temp)) {
        error = qt_error_string(errno);
        temp.clear();
      }
    }
  }
  if (::close(fd) != 0 && error.isEmpty())
    error = qt_error_string(errno);
  // A refusal is raised only after close, which also discards an unnamed file that was never
  // linked.
  if (!refused.isEmpty())
    throw Exception(refused);
  if (error.isEmpty() && !named &&
      ::renameat(FCurrentFd, temp.constData(), FCurrentFd, native.constData()) != 0)
    error = qt_error_string(errno);
  if (!error.isEmpty()) {
    // On error any temporary name is removed. A final name linked just before a failing close is
    // removed too.
    if (!temp.isEmpty())
      ::unlinkat(FCurrentFd, temp.constData(), 0);
    if (named)
      ::unlinkat(FCurrentFd, native.constData(), 0);
    throw Exception(QStringLiteral("Cannot write file \"%1\": %2").arg(PathOf(native), error));
  }
  // A later Save to the same name in this run then reports true.
  NoteWritten(written.st_dev, written.st_ino);
  return rewritten;
}
