/*
 * Keeps one export run's checksum list in a temporary file with no name, one sha256sum line per
 * written file. Begin opens the file and Add appends lines. Commit drops the earlier lines of
 * replaced files, then copies the lines into the folder through TExportFiles. Every way out of
 * Commit ends in Abandon, which closes the file.
 */
#include "UChecksumFile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

#include "UException.h"
#include "UExportFiles.h"
#include "USha256.h"

const char* const TChecksumFile::FileName = "SHA256SUMS";

TChecksumFile::TChecksumFile() = default;

TChecksumFile::~TChecksumFile() {
  Abandon();
}

// O_TMPFILE makes a file with no directory entry; failing that, the mkostemp file is unlinked at
// once, so either way the data lives only as long as the descriptor.
int TChecksumFile::OpenUnnamed() {
  const QByteArray folder = QFile::encodeName(QDir::tempPath());
  int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0)
    return fd;
  // Without unnamed files: a named one, unlinked at once.
  QByteArray name = folder + "/sorvanto-sums-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0)
    ::unlink(name.constData());
  return fd;
}

void TChecksumFile::Begin() {
  // Beginning again drops the previous list.
  Abandon();
  FFd = OpenUnnamed();
  if (FFd < 0)
    throw Exception(QStringLiteral("Cannot make a temporary file for the checksums: ") +
                    qt_error_string(errno));
}

void TChecksumFile::Write(int fd, const QByteArray& bytes) {
  const QString error = TExportFiles::WriteAll(fd, bytes.constData(), bytes.size());
  if (!error.isEmpty())
    throw Exception(QStringLiteral("Cannot write the checksums: ") + error);
}

QByteArray TChecksumFile::Line(const QByteArray& relativePath, const QByteArray& hash) {
  // Example: the path a\b gives a leading backslash, the hex hash, two spaces and a\\b.
  if (!relativePath.contains('\\') && !relativePath.contains('\n') && !relativePath.contains('\r'))
    return hash.toHex() + "  " + relativePath + '\n';
  QByteArray path = relativePath;
  path.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r");
  return '\\' + hash.toHex() + "  " + path + '\n';
}

QByteArray TChecksumFile::PathOfLine(const QByteArray& line) {
  QByteArray l = line;
  if (l.endsWith('\n'))
    l.chop(1);
  const bool escaped = l.startsWith('\\');
  // The path starts after the optional backslash, two hex characters per hash byte and two spaces.
  const QByteArray path = l.mid((escaped ? 1 : 0) + 2 * TSha256::Size + 2);
  if (!escaped)
    return path;
  QByteArray out;
  for (qsizetype i = 0; i < path.size(); ++i) {
    if (path[i] == '\\' && i + 1 < path.size()) {
      const char c = path[++i];
      out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    } else {
      out += path[i];
    }
  }
  return out;
}

void TChecksumFile::Add(const QByteArray& relativePath, const QByteArray& hash, bool replaced) {
  // Without Begin, or after Commit or Abandon, lines are ignored.
  if (FFd < 0)
    return;
  if (replaced)
    FReplaced.insert(relativePath);
  Write(FFd, Line(relativePath, hash));
}

void TChecksumFile::ForEachLine(const std::function<void(const QByteArray&)>& line) {
  QFile in;
  // Reading starts again from the beginning; DontCloseHandle keeps FFd open when in goes away.
  if (::lseek(FFd, 0, SEEK_SET) != 0 ||
      !in.open(FFd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
    throw Exception(QStringLiteral("Cannot read the checksums back: ") + qt_error_string(errno));
  while (!in.atEnd())
    line(in.readLine());
}

void TChecksumFile::DropReplacedLines() {
  // Only the last line of a file written more than once tells its bytes.
  QHash<QByteArray, int> left;
  // Example: a replaced path with three lines counts 3; its lines are skipped at 2 and 1, and the
  // third is kept at 0.
  ForEachLine([&](const QByteArray& line) {
    const QByteArray path = PathOfLine(line);
    if (FReplaced.contains(path))
      ++left[path];
  });
  const int kept = OpenUnnamed();
  if (kept < 0)
    throw Exception(QStringLiteral("Cannot make a temporary file for the checksums: ") +
                    qt_error_string(errno));
  try {
    ForEachLine([&](const QByteArray& line) {
      if (auto it = left.find(PathOfLine(line)); it != left.end() && --*it > 0)
        return;
      Write(kept, line);
    });
  } catch (...) {
    ::close(kept);
    throw;
  }
  ::close(FFd);
  FFd = kept;
  FReplaced.clear();
}

void TChecksumFile::Commit(TExportFiles& files) {
  if (FFd < 0)
    return;
  try {
    if (!FReplaced.isEmpty())
      DropReplacedLines();
    files.EnterFolder(QString());
    // The first write error stops further writes; a read exception becomes that error instead of
    // leaving the callback.
    files.Save(QByteArray(FileName), [&](int fd) {
      QString error;
      try {
        ForEachLine([&](const QByteArray& line) {
          if (error.isEmpty())
            error = TExportFiles::WriteAll(fd, line.constData(), line.size());
        });
      } catch (const std::exception& e) {
        error = ExceptionMessage(e);
      }
      return error;
    });
  } catch (...) {
    Abandon();
    throw;
  }
  Abandon();
}

void TChecksumFile::Abandon() noexcept {
  if (FFd >= 0)
    ::close(FFd);
  FFd = -1;
  FReplaced.clear();
}
