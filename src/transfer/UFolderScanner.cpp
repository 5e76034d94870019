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

enum class TKind : quint8 { File, Folder, FolderLink, Other };

// The entries of one folder while it is listed: names in one buffer, so a
// folder of a million files costs little more than their names.
struct TListing {
  struct TItem {
    qsizetype At;
    quint16 Length;
    TKind Kind;
  };
  QByteArray Names;
  std::vector<TItem> Items;
  QHash<qsizetype, QString> Problems; // by item

  QByteArrayView Name(const TItem& i) const { return QByteArrayView(Names).sliced(i.At, i.Length); }
};

// What an entry is, following a link to see what it leads to; a link to a
// folder is told apart, as it is never descended.
TKind Classify(int dirFd, const char* name, unsigned char type, QString* problem) {
  // The folder's own entry type spares a look at each plain file or folder
  // (opening a file checks again that it is a regular file); links and
  // anything else are looked at.
  if (type == DT_REG)
    return TKind::File;
  if (type == DT_DIR)
    return TKind::Folder;
  struct stat st {};
  if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    *problem = ErrnoText(errno);
    return TKind::Other;
  }
  const bool link = S_ISLNK(st.st_mode);
  if (link && fstatat(dirFd, name, &st, 0) != 0) {
    *problem = QStringLiteral("The link leads nowhere: ") + ErrnoText(errno);
    return TKind::Other;
  }
  if (S_ISDIR(st.st_mode))
    return link ? TKind::FolderLink : TKind::Folder;
  if (S_ISREG(st.st_mode))
    return TKind::File;
  *problem = NotRegularProblem(st.st_mode);
  return TKind::Other;
}

QString CannotReadFolder(int error) {
  return QStringLiteral("Cannot read the folder: ") + ErrnoText(error);
}

} // namespace

QString TFolderScanner::ShownName(QByteArrayView name, bool* valid) {
  QString shown;
  AppendShownName(shown, name, valid);
  return shown;
}

void TFolderScanner::AppendShownName(QString& shown, QByteArrayView name, bool* valid) {
  const auto* p = reinterpret_cast<const uchar*>(name.data());
  const qsizetype size = name.size();
  bool allValid = true;
  // Runs of ASCII, the usual name, are added without a decoded copy.
  bool ascii = true;
  const auto addRun = [&](qsizetype from, qsizetype to) {
    if (ascii)
      shown.append(QLatin1StringView(name.data() + from, to - from));
    else
      shown.append(QString::fromUtf8(name.data() + from, to - from));
  };
  qsizetype runStart = 0, i = 0;
  while (i < size) {
    const int n = Utf8SequenceLength(p + i, size - i);
    if (n > 0) {
      ascii = ascii && n == 1;
      i += n;
      continue;
    }
    allValid = false;
    addRun(runStart, i);
    shown += QString::asprintf("\\x%02X", p[i]);
    runStart = ++i;
    ascii = true;
  }
  addRun(runStart, size);
  if (valid)
    *valid = allValid;
}

void TFolderScanner::Reset() {
  FileCount = 0;
  FilteredOut = 0;
  FFolders.clear();
  FEntries.clear();
  FProblems.clear();
}

void TFolderScanner::Add(quint32 folder, QByteArrayView name, const QString& problem) {
  if (!problem.isEmpty())
    FProblems.insert(qint64(FEntries.size()), problem);
  QByteArray& names = FFolders[folder].Names;
  FEntries.push_back({folder, quint32(names.size()), quint16(name.size())});
  names.append(name);
  ++FileCount;
}

TScannedFile TFolderScanner::File(qint64 index) const {
  const TEntry& e = FEntries.at(size_t(index));
  const TFolder& f = FFolders[e.Folder];
  const QByteArrayView name = QByteArrayView(f.Names).sliced(e.NameAt, e.NameLength);
  // Asked for every file: built in place, each string allocated once.
  TScannedFile file;
  file.NativePath.reserve(f.Native.size() + name.size());
  file.NativePath.append(f.Native).append(name);
  file.Path.reserve(f.Shown.size() + name.size());
  file.Path.append(f.Shown);
  bool nameIsText = false;
  AppendShownName(file.Path, name, &nameIsText);
  file.PathIsText = f.IsText && nameIsText;
  if (!FProblems.isEmpty())
    file.Problem = FProblems.value(index);
  return file;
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
  const QByteArray root = QFile::encodeName(folder);
  bool rootIsText = false;
  ShownName(root, &rootIsText);
  ScanFolder(root, folder, rootIsText, extension);
}

void TFolderScanner::ScanFolder(const QByteArray& folder, const QString& shown, bool isText,
                                const QString& extension) {
  const auto folderIndex = quint32(FFolders.size());
  FFolders.push_back({folder, shown, QByteArray(), isText});
  DIR* dir = opendir(folder.constData());
  if (!dir) {
    Add(folderIndex, QByteArrayView(), CannotReadFolder(errno));
    return;
  }
  TListing listing;
  int readError = 0;
  for (;;) {
    errno = 0;
    const dirent* e = readdir(dir);
    if (!e) {
      readError = errno;
      break;
    }
    const qsizetype length = qsizetype(std::strlen(e->d_name));
    if ((length == 1 && e->d_name[0] == '.') ||
        (length == 2 && e->d_name[0] == '.' && e->d_name[1] == '.'))
      continue;
    QString problem;
    const TKind kind = Classify(dirfd(dir), e->d_name, e->d_type, &problem);
    if (!problem.isEmpty())
      listing.Problems.insert(qsizetype(listing.Items.size()), problem);
    listing.Items.push_back({listing.Names.size(), quint16(length), kind});
    listing.Names.append(e->d_name, length);
  }
  closedir(dir);
  std::vector<qsizetype> order(listing.Items.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = qsizetype(i);
  // Byte order, as memcmp gives it; compared in place, as a folder of a
  // million files takes some twenty million comparisons.
  const char* names = listing.Names.constData();
  std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
    const TListing::TItem& x = listing.Items[size_t(a)];
    const TListing::TItem& y = listing.Items[size_t(b)];
    const int c = std::memcmp(names + x.At, names + y.At, std::min(x.Length, y.Length));
    return c < 0 || (c == 0 && x.Length < y.Length);
  });

  const bool all = extension == QLatin1String(".*");
  // A mask of "*" and a plain extension ("*.pdf") says no more than the
  // extension does: only the name's last part need be looked at.
  const bool byExtension = !all && Mask.size() == extension.size() + 1 && Mask.startsWith(u'*') &&
                           Mask.endsWith(extension) && !extension.contains(u'*') &&
                           !extension.contains(u'?');
  FFolders[folderIndex].Names.reserve(listing.Names.size());
  for (const qsizetype i : order) {
    const TListing::TItem& e = listing.Items[i];
    if (e.Kind == TKind::Folder || e.Kind == TKind::FolderLink)
      continue;
    const QByteArrayView raw = listing.Name(e);
    // The folder notes macOS leaves behind are no one's documents.
    if (raw == ".DS_Store")
      continue;
    // Letter case is ignored, as on the file systems task files come from
    // (B.JPG is a jpg); "*.tar.gz" also rules out x.gz.
    if (byExtension) {
      // A "." is never part of a longer UTF-8 sequence, so the bytes after
      // the last one show as the name's extension does.
      const qsizetype dot = raw.lastIndexOf('.');
      if (dot < 0 || ShownName(raw.sliced(dot)).compare(extension, Qt::CaseInsensitive) != 0) {
        ++FilteredOut;
        continue;
      }
    } else if (!all) {
      const QString name = ShownName(raw);
      if (!MatchesMask(name, Mask) ||
          ExtensionOf(name).compare(extension, Qt::CaseInsensitive) != 0) {
        ++FilteredOut;
        continue;
      }
    }
    Add(folderIndex, raw, listing.Problems.value(i));
  }
  FFolders[folderIndex].Names.squeeze();
  // A folder that failed part way may have hidden files from the list.
  if (readError != 0)
    Add(folderIndex, QByteArrayView(), CannotReadFolder(readError));
  if (!Recursive)
    return;
  for (const qsizetype i : order) {
    const TListing::TItem& e = listing.Items[i];
    const QByteArray name = listing.Name(e).toByteArray();
    if (e.Kind == TKind::Folder && !name.startsWith('.')) {
      bool nameIsText = false;
      const QString shownName = ShownName(name, &nameIsText);
      ScanFolder(folder + name + '/', shown + shownName + u'/', isText && nameIsText, extension);
    }
  }
}
