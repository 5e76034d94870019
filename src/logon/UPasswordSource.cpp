/*
 * Reads a password from a file or from an input descriptor, so it need not appear on the command
 * line. Both ways go through FirstLine, which takes bytes up to the first line break or MaxLength
 * and keeps blanks. ReadFile first checks the file's type and that only its owner has access.
 * ReadLine, when the input is a terminal, prompts on standard error and turns echo off only while
 * the line is read.
 */
#include "UPasswordSource.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "UException.h"

namespace {

QString SystemError() {
  return QString::fromLocal8Bit(std::strerror(errno));
}

// Bytes up to the first line break (a CR before it goes too) or the end.
QByteArray FirstLine(int fd) {
  QByteArray line;
  char c;
  // A byte at a time, so nothing after the line is taken from a shared input.
  while (line.size() < TPasswordSource::MaxLength) {
    const ssize_t n = ::read(fd, &c, 1);
    // A read cut short by a signal is retried rather than reported.
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      throw Exception(QStringLiteral("Cannot read the password: %1").arg(SystemError()));
    if (n == 0)
      break;
    if (c == '\n')
      break;
    line += c;
  }
  // Example: "secret\r\n" reads as "secret"; a lone "\r" gives an empty line, which both callers
  // reject.
  if (line.endsWith('\r'))
    line.chop(1);
  return line;
}

struct TNoEcho {
  int Fd;
  termios Saved{};
  bool Active = false;
  explicit TNoEcho(int fd) : Fd(fd) {
    // Not a terminal: nothing is changed, and the destructor leaves the settings alone.
    if (::tcgetattr(fd, &Saved) != 0)
      return;
    termios quiet = Saved;
    // With ECHO off the typed characters stay hidden; ECHONL still echoes the final line break, so
    // later output starts on a new line. TCSAFLUSH also drops input typed before the prompt.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    Active = ::tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
  }
  ~TNoEcho() {
    if (Active)
      ::tcsetattr(Fd, TCSAFLUSH, &Saved);
  }
};

} // namespace

QString TPasswordSource::ReadFile(const QString& fileName) {
  const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    throw Exception(
        QStringLiteral("Cannot read the password file \"%1\": %2").arg(fileName, SystemError()));
  struct TClose {
    int Fd;
    ~TClose() { ::close(Fd); }
  } closer{fd};
  struct stat st {};
  // A folder can be opened read-only, so it is rejected here before any read.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
    throw Exception(QStringLiteral("The password file \"%1\" is a folder.").arg(fileName));
  // As for ~/.pgpass: a password others can read is no secret.
  if (st.st_mode & (S_IRWXG | S_IRWXO))
    throw Exception(QStringLiteral("The password file \"%1\" can be read by other users (mode "
                                   "%2). Make it readable by its owner only: chmod 600 \"%1\"")
                        .arg(fileName, QString::number(st.st_mode & 07777, 8)));
  const QByteArray line = FirstLine(fd);
  if (line.isEmpty())
    throw Exception(QStringLiteral("The password file \"%1\" is empty.").arg(fileName));
  return QString::fromUtf8(line);
}

QString TPasswordSource::ReadLine(int fd) {
  QByteArray line;
  if (::isatty(fd)) {
    std::fputs("Password: ", stderr);
    std::fflush(stderr);
    // Echo comes back when quiet leaves this block, before the empty-line check can throw.
    TNoEcho quiet(fd);
    line = FirstLine(fd);
  } else {
    line = FirstLine(fd);
  }
  if (line.isEmpty())
    throw Exception(QStringLiteral("No password came on standard input (password=-)."));
  return QString::fromUtf8(line);
}
