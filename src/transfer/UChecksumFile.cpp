#include "UChecksumFile.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "UException.h"
#include "UExportFiles.h"
#include "USha256.h"

const char* const TChecksumFile::FileName = "SHA256SUMS";

TChecksumFile::TChecksumFile() = default;

TChecksumFile::~TChecksumFile() {
  Abandon();
}

void TChecksumFile::Begin(const QString& folder) {
  Abandon();
  FFolder = QFile::encodeName(folder);
  // A temporary name of the exporter's kind: a killed run's is swept.
  FTemp = FFolder + '/' +
          QFile::encodeName(
              TExportFiles::TempName(::getpid(), QRandomGenerator::global()->generate64()));
  FFd = ::open(FTemp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (FFd < 0)
    throw Exception(QStringLiteral("Cannot write the checksum file in \"%1\": %2")
                        .arg(folder, qt_error_string(errno)));
}

void TChecksumFile::Write(const QByteArray& bytes) {
  const QString error = TExportFiles::WriteAll(FFd, bytes.constData(), bytes.size());
  if (!error.isEmpty())
    throw Exception(QStringLiteral("Cannot write the checksum file: ") + error);
}

QByteArray TChecksumFile::Line(const QByteArray& relativePath, const QByteArray& hash) {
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
  QByteArray path = l.mid((escaped ? 1 : 0) + 2 * TSha256::Size + 2);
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
  if (FFd < 0)
    return;
  if (replaced)
    FReplaced.insert(relativePath);
  Write(Line(relativePath, hash));
}

void TChecksumFile::DropReplacedLines() {
  // Only the last line of a file written more than once tells its bytes.
  QFile in(QFile::decodeName(FTemp));
  if (!in.open(QIODevice::ReadOnly))
    throw Exception(QStringLiteral("Cannot read the checksum file back: ") + in.errorString());
  QHash<QByteArray, int> left;
  while (!in.atEnd()) {
    const QByteArray path = PathOfLine(in.readLine());
    if (FReplaced.contains(path))
      ++left[path];
  }
  in.seek(0);
  const QByteArray temp = FTemp;
  FTemp = FFolder + '/' +
          QFile::encodeName(
              TExportFiles::TempName(::getpid(), QRandomGenerator::global()->generate64()));
  ::close(FFd);
  FFd = ::open(FTemp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (FFd < 0) {
    ::unlink(temp.constData());
    throw Exception(QStringLiteral("Cannot write the checksum file: ") + qt_error_string(errno));
  }
  while (!in.atEnd()) {
    const QByteArray line = in.readLine();
    const QByteArray path = PathOfLine(line);
    if (auto it = left.find(path); it != left.end() && --*it > 0)
      continue;
    Write(line);
  }
  in.close();
  ::unlink(temp.constData());
}

void TChecksumFile::Commit() {
  if (FFd < 0)
    return;
  try {
    if (!FReplaced.isEmpty())
      DropReplacedLines();
    if (::close(FFd) != 0) {
      FFd = -1;
      throw Exception(QStringLiteral("Cannot write the checksum file: ") + qt_error_string(errno));
    }
    FFd = -1;
    const QByteArray target = FFolder + '/' + FileName;
    struct stat st;
    if (::lstat(target.constData(), &st) == 0 && !S_ISREG(st.st_mode))
      throw Exception(QStringLiteral("%1 in the export folder is not a regular file; the "
                                     "checksums were not written.")
                          .arg(QLatin1String(FileName)));
    if (::rename(FTemp.constData(), target.constData()) != 0)
      throw Exception(QStringLiteral("Cannot write the checksum file: ") + qt_error_string(errno));
    FTemp.clear();
    FReplaced.clear();
  } catch (...) {
    Abandon();
    throw;
  }
}

void TChecksumFile::Abandon() noexcept {
  if (FFd >= 0)
    ::close(FFd);
  FFd = -1;
  if (!FTemp.isEmpty())
    ::unlink(FTemp.constData());
  FTemp.clear();
  FReplaced.clear();
}
