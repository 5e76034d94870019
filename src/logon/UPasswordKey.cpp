/*
 * Keeps the key that enciphers saved passwords in a per-user file of hex digits. ReadOrCreate
 * makes the file only when nothing, not even a dangling link, sits at the path, and then always
 * reads it back through Read, so a new key and an old one pass the same checks. Read refuses a
 * file that is not a regular file, that grants group or other users any access, or whose trimmed
 * text is not exactly Size bytes in hex. Create writes a fresh random key to a temporary file and
 * links it into place, leaving any key already there untouched.
 */
#include "UPasswordKey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include "UException.h"

namespace {

QString SystemError(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

// Closes the descriptor when it leaves scope, so every throw after an open still releases it; a
// negative value means nothing was opened.
struct TFd {
  int Fd;
  explicit TFd(int fd) : Fd(fd) {}
  ~TFd() {
    if (Fd >= 0)
      ::close(Fd);
  }
};

} // namespace

QString TPasswordKey::FileName() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Sorvanto/password.key");
}

QByteArray TPasswordKey::Read() {
  const QString fileName = FileName();
  const QByteArray path = QFile::encodeName(fileName);
  // O_NONBLOCK keeps the open from waiting when the path is a FIFO; the regular-file check below
  // then rejects it.
  TFd f(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (f.Fd < 0) {
    const int error = errno;
    if (error == ENOENT)
      throw Exception(QStringLiteral("The key file \"%1\" that saved passwords are enciphered "
                                     "with is missing. Copy it from the computer and account "
                                     "that saved the password, or enter the password again.")
                          .arg(fileName));
    throw Exception(
        QStringLiteral("Cannot read the key file \"%1\": %2").arg(fileName, SystemError(error)));
  }
  struct stat st {};
  if (::fstat(f.Fd, &st) != 0 || !S_ISREG(st.st_mode))
    throw Exception(QStringLiteral("The key file \"%1\" is not a regular file.").arg(fileName));
  // The key is worth as much as every password saved with it.
  if (st.st_mode & (S_IRWXG | S_IRWXO))
    throw Exception(QStringLiteral("The key file \"%1\" can be read by other users (mode %2), so "
                                   "it does not protect the saved passwords. Make it readable by "
                                   "its owner only: chmod 600 \"%1\"")
                        .arg(fileName, QString::number(st.st_mode & 07777, 8)));
  // One read of up to 256 bytes is enough for 64 digits and a line break; a failed read counts as
  // no text and ends in the error below.
  char buffer[256];
  const ssize_t n = ::read(f.Fd, buffer, sizeof buffer);
  const QByteArray hex = QByteArray(buffer, n > 0 ? int(n) : 0).trimmed();
  const QByteArray key = QByteArray::fromHex(hex);
  // fromHex skips characters that are not hex digits, so the round trip back to hex must equal the
  // lower-cased text: with one 'g' among the 64 characters the key comes out short or different
  // and is refused.
  if (hex.size() != 2 * Size || key.size() != Size || key.toHex() != hex.toLower())
    throw Exception(
        QStringLiteral("The key file \"%1\" does not hold a key (64 hexadecimal digits).")
            .arg(fileName));
  return key;
}

QByteArray TPasswordKey::ReadOrCreate() {
  const QString fileName = FileName();
  // A symbolic link whose target is missing does not exist for QFileInfo; it is not replaced here,
  // and Read then reports it.
  if (!QFileInfo::exists(fileName) && !QFileInfo(fileName).isSymLink())
    Create(fileName);
  return Read();
}

void TPasswordKey::Create(const QString& fileName) {
  const QString folder = QFileInfo(fileName).absolutePath();
  if (!QDir(folder).exists() && !QDir().mkpath(folder))
    throw Exception(
        QStringLiteral("Cannot create the folder \"%1\" for the key file.").arg(folder));
  // Runs whether or not the folder was just made, so an existing folder is also narrowed to its
  // owner.
  QFile::setPermissions(folder,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  unsigned char key[Size];
  if (RAND_bytes(key, Size) != 1)
    throw Exception(QStringLiteral("No random numbers for a new key file."));
  const QByteArray text =
      QByteArray(reinterpret_cast<const char*>(key), Size).toHex() + QByteArrayLiteral("\n");
  // Written whole under a name of its own, then linked to the final name:
  // link() never replaces, so a key another process stored first stays.
  QByteArray temp = QFile::encodeName(folder) + QByteArrayLiteral("/.password.key.XXXXXX");
  // Removes the temporary file before throwing, for the failures that happen after it exists.
  const auto fail = [&](const QString& what, int error) {
    ::unlink(temp.constData());
    throw Exception(QStringLiteral("Cannot create the key file \"%1\": %2 (%3)")
                        .arg(fileName, what, SystemError(error)));
  };
  TFd f(::mkstemp(temp.data()));
  if (f.Fd < 0)
    throw Exception(
        QStringLiteral("Cannot create the key file \"%1\": %2").arg(fileName, SystemError(errno)));
  if (::fchmod(f.Fd, S_IRUSR | S_IWUSR) != 0)
    fail(QStringLiteral("mode"), errno);
  if (::write(f.Fd, text.constData(), size_t(text.size())) != text.size())
    fail(QStringLiteral("write"), errno);
  if (::fsync(f.Fd) != 0)
    fail(QStringLiteral("write"), errno);
  // EEXIST means a key file already holds the final name, from another process say; that key
  // stays, and this one goes with the temporary name.
  if (::link(temp.constData(), QFile::encodeName(fileName).constData()) != 0 && errno != EEXIST)
    fail(QStringLiteral("link"), errno);
  ::unlink(temp.constData());
}
