/*
 * Wraps a read-only POSIX descriptor of a file that must be regular, and keeps the size fstat gave
 * at open so later reads can notice a change. ReadAll takes the whole file at once. Read and
 * Rewind serve streaming readers, which end with CheckWholeRead. Head uses pread, so it leaves
 * Read's offset where it was.
 */
#include "URegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "UException.h"

namespace {

QString ErrnoText(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

TRegularFile::TRegularFile(const QByteArray& nativePath, const QString& shownPath)
    : FShownPath(shownPath) {
  // O_NONBLOCK keeps the open from waiting on a FIFO, which the kind check below then refuses;
  // O_CLOEXEC keeps the descriptor out of child processes.
  FFd = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (FFd < 0)
    throw Exception(QStringLiteral("Cannot open file \"%1\": %2").arg(shownPath, ErrnoText(errno)));
  struct stat st {};
  if (fstat(FFd, &st) != 0) {
    // errno is saved first because close may change it.
    const int error = errno;
    ::close(FFd);
    throw Exception(QStringLiteral("Cannot read file \"%1\": %2").arg(shownPath, ErrnoText(error)));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(FFd);
    throw Exception(QStringLiteral("Not a regular file; only regular files are imported."));
  }
  FSize = st.st_size;
}

TRegularFile::~TRegularFile() {
  if (FFd >= 0)
    ::close(FFd);
}

QByteArray TRegularFile::ReadAll() {
  // One byte more than the file holds is asked for: a file that grew shows
  // in the same read, and a small file takes one read only.
  QByteArray data(FSize + 1, Qt::Uninitialized);
  qint64 done = 0;
  // For a 10-byte file, 11 bytes are asked; a read of 10 ends the loop with done equal to the
  // size, while a read of 11 means the file grew.
  while (done <= FSize) {
    const qint64 asked = FSize + 1 - done;
    const qint64 n = Read(data.data() + done, asked);
    done += n;
    // A regular file reads short only at its end.
    if (n < asked)
      break;
  }
  if (done != FSize)
    throw Exception(QStringLiteral("The file \"%1\" changed while it was read.").arg(FShownPath));
  data.truncate(FSize);
  return data;
}

qint64 TRegularFile::Read(char* data, qint64 length) {
  for (;;) {
    const ssize_t n = ::read(FFd, data, size_t(length));
    if (n >= 0)
      return n;
    if (errno != EINTR)
      throw Exception(
          QStringLiteral("Cannot read file \"%1\": %2").arg(FShownPath, ErrnoText(errno)));
  }
}

QByteArray TRegularFile::Head(qint64 length) {
  QByteArray head(qMin(length, FSize), Qt::Uninitialized);
  qint64 done = 0;
  while (done < head.size()) {
    // A short read only continues the loop; 0 means the file ended early, and the head is cut to
    // what was read.
    const ssize_t n = ::pread(FFd, head.data() + done, size_t(head.size() - done), done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      throw Exception(
          QStringLiteral("Cannot read file \"%1\": %2").arg(FShownPath, ErrnoText(errno)));
    if (n == 0)
      break;
    done += n;
  }
  head.truncate(done);
  return head;
}

void TRegularFile::CheckWholeRead(qint64 done) {
  char extra = 0;
  if (done != FSize || Read(&extra, 1) > 0)
    throw Exception(QStringLiteral("The file \"%1\" changed while it was read.").arg(FShownPath));
}

void TRegularFile::Rewind() {
  if (::lseek(FFd, 0, SEEK_SET) != 0)
    throw Exception(
        QStringLiteral("Cannot read file \"%1\": %2").arg(FShownPath, ErrnoText(errno)));
}
