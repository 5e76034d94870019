#include "UFolderScanner.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "UException.h"

namespace {

// From the last "." on; empty when there is none.
QString ExtensionOf(const QString& name) {
  int dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot);
}

// A file mask as file dialogs and the old file functions read it: "*" any
// run of characters, "?" any one, everything else literal, letter case
// ignored. Not a shell glob: "[" is an ordinary character in a name.
bool MatchesMask(QStringView name, QStringView mask) {
  qsizetype n = 0, m = 0, starM = -1, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == u'*') {
      starM = m++;
      starN = n;
    } else if (m < mask.size() &&
               (mask[m] == u'?' ||
                QStringView(name).mid(n, 1).compare(mask.mid(m, 1), Qt::CaseInsensitive) == 0)) {
      ++n;
      ++m;
    } else if (starM >= 0) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == u'*')
    ++m;
  return m == mask.size();
}

// The length of the valid UTF-8 sequence at p, 0 when there is none.
int Utf8SequenceLength(const uchar* p, qsizetype left) {
  const uchar c = p[0];
  if (c < 0x80)
    return 1;
  int n = 0;
  uint cp = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (left < n)
    return 0;
  for (int i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80)
      return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
      (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
    return 0;
  return n;
}

QString ErrnoText(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

QString NotRegularProblem(mode_t mode) {
  const char* kind = S_ISFIFO(mode)   ? "a FIFO"
                     : S_ISSOCK(mode) ? "a socket"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                                      : "no regular file";
  return QStringLiteral("Not a regular file (%1); only regular files are imported.")
      .arg(QLatin1String(kind));
}

enum class TKind { File, Folder, FolderLink, Other };

struct TEntry {
  QByteArray Name;
  TKind Kind;
  QString Problem;
};

// What an entry is, following a link to see what it leads to; a link to a
// folder is told apart, as it is never descended.
TEntry Classify(int dirFd, QByteArray name, unsigned char type) {
  // The folder's own entry type spares a look at each plain file or folder
  // (opening a file checks again that it is a regular file); links and
  // anything else are looked at.
  if (type == DT_REG)
    return {std::move(name), TKind::File, QString()};
  if (type == DT_DIR)
    return {std::move(name), TKind::Folder, QString()};
  struct stat st {};
  if (fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return {std::move(name), TKind::Other, ErrnoText(errno)};
  const bool link = S_ISLNK(st.st_mode);
  if (link && fstatat(dirFd, name.constData(), &st, 0) != 0)
    return {std::move(name), TKind::Other,
            QStringLiteral("The link leads nowhere: ") + ErrnoText(errno)};
  if (S_ISDIR(st.st_mode))
    return {std::move(name), link ? TKind::FolderLink : TKind::Folder, QString()};
  if (S_ISREG(st.st_mode))
    return {std::move(name), TKind::File, QString()};
  return {std::move(name), TKind::Other, NotRegularProblem(st.st_mode)};
}

QString CannotReadFolder(int error) {
  return QStringLiteral("Cannot read the folder: ") + ErrnoText(error);
}

} // namespace

QString TFolderScanner::ShownName(const QByteArray& name, bool* valid) {
  const auto* p = reinterpret_cast<const uchar*>(name.constData());
  const qsizetype size = name.size();
  QString shown;
  bool allValid = true;
  qsizetype runStart = 0, i = 0;
  while (i < size) {
    const int n = Utf8SequenceLength(p + i, size - i);
    if (n > 0) {
      i += n;
      continue;
    }
    allValid = false;
    shown += QString::fromUtf8(name.constData() + runStart, i - runStart);
    shown += QString::asprintf("\\x%02X", p[i]);
    runStart = ++i;
  }
  shown += QString::fromUtf8(name.constData() + runStart, size - runStart);
  if (valid)
    *valid = allValid;
  return shown;
}

void TFolderScanner::Reset() {
  FileCount = 0;
  FilteredOut = 0;
  Files.clear();
}

void TFolderScanner::Add(const QByteArray& path, const QString& shown, const QString& problem) {
  ++FileCount;
  Files.append(TScannedFile{path, shown, problem});
}

void TFolderScanner::Scan() {
  QString extension = ExtensionOf(Mask);
  if (Mask == QLatin1String("*.*") || Mask == QLatin1String("*"))
    extension = QStringLiteral(".*");
  QString folder = Folder;
  while (folder.size() > 1 && folder.endsWith(u'/'))
    folder.chop(1);
  // The folder as a whole must be there: an empty list would read as a
  // folder without files.
  const QByteArray native = QFile::encodeName(folder);
  struct stat st {};
  if (stat(native.constData(), &st) != 0)
    throw Exception(
        QStringLiteral("The folder \"%1\" cannot be read: %2").arg(folder, ErrnoText(errno)));
  if (!S_ISDIR(st.st_mode))
    throw Exception(QStringLiteral("\"%1\" is not a folder.").arg(folder));
  DIR* probe = opendir(native.constData());
  if (!probe)
    throw Exception(
        QStringLiteral("The folder \"%1\" cannot be read: %2").arg(folder, ErrnoText(errno)));
  closedir(probe);
  if (!folder.endsWith(u'/'))
    folder += u'/';
  ScanFolder(QFile::encodeName(folder), folder, extension);
}

void TFolderScanner::ScanFolder(const QByteArray& folder, const QString& shown,
                                const QString& extension) {
  DIR* dir = opendir(folder.constData());
  if (!dir) {
    Add(folder, shown, CannotReadFolder(errno));
    return;
  }
  // Only names and kinds are kept while listing, so a folder of many files
  // costs little more than their paths.
  std::vector<TEntry> entries;
  int readError = 0;
  for (;;) {
    errno = 0;
    const dirent* e = readdir(dir);
    if (!e) {
      readError = errno;
      break;
    }
    const QByteArray name(e->d_name);
    if (name == "." || name == "..")
      continue;
    entries.push_back(Classify(dirfd(dir), name, e->d_type));
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const TEntry& a, const TEntry& b) { return a.Name < b.Name; });

  const bool all = extension == QLatin1String(".*");
  for (const TEntry& e : entries) {
    if (e.Kind == TKind::Folder || e.Kind == TKind::FolderLink)
      continue;
    // The folder notes macOS leaves behind are no one's documents.
    if (e.Name == ".DS_Store")
      continue;
    const QString name = ShownName(e.Name);
    // Letter case is ignored, as on the file systems task files come from
    // (B.JPG is a jpg); "*.tar.gz" also rules out x.gz.
    if (!all && (!MatchesMask(name, Mask) ||
                 ExtensionOf(name).compare(extension, Qt::CaseInsensitive) != 0)) {
      ++FilteredOut;
      continue;
    }
    Add(folder + e.Name, shown + name, e.Problem);
  }
  // A folder that failed part way may have hidden files from the list.
  if (readError != 0)
    Add(folder, shown, CannotReadFolder(readError));
  if (!Recursive)
    return;
  for (const TEntry& e : entries) {
    if (e.Kind == TKind::Folder && !e.Name.startsWith('.'))
      ScanFolder(folder + e.Name + '/', shown + ShownName(e.Name) + u'/', extension);
  }
}
