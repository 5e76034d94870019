/*
 * Builds a sorted, compact index of every entry below a root folder that is not itself a folder,
 * keyed by its path relative to the root, and answers exact and prefix lookups over it. Scan, or
 * Begin, Add and Finish, appends each relative path to the one byte buffer FNames and records its
 * offset and length in FEntries. Finish sorts the entries by their bytes so that LowerBound can
 * binary-search them. Begin always discards earlier content, and lookups are valid only after
 * Finish, since until then FEntries is in listing order.
 */
#include "UFolderIndex.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "UException.h"
#include "UFolderScanner.h"

namespace {

struct TDirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

QString ShownFolder(const QByteArray& native) {
  return TFolderScanner::ShownName(native);
}

} // namespace

void TFolderIndex::Clear() {
  FRoot.clear();
  FNames.clear();
  FEntries.clear();
}

void TFolderIndex::Begin(const QString& folder) {
  Clear();
  FRoot = QFile::encodeName(folder);
  // Trailing slashes are trimmed, keeping a lone "/", and then one is added back: "/data//"
  // becomes "/data/" and "/" stays "/", so a native path is FRoot joined directly to a relative
  // path.
  while (FRoot.size() > 1 && FRoot.endsWith('/'))
    FRoot.chop(1);
  if (FRoot != "/")
    FRoot += '/';
}

void TFolderIndex::Add(const QByteArray& relative, bool regular) {
  TEntry entry;
  // Offset is read before the append, so it marks this path's first byte; no separator is stored,
  // and only Offset and Length delimit each path.
  entry.Offset = FNames.size();
  entry.Length = int(relative.size());
  entry.Regular = regular;
  FNames += relative;
  FEntries.push_back(entry);
}

void TFolderIndex::Finish() {
  // Comparing through View orders entries by raw bytes; LowerBound, Find and WithStem depend on
  // this order.
  std::sort(FEntries.begin(), FEntries.end(),
            [this](const TEntry& a, const TEntry& b) { return View(a) < View(b); });
  FNames.squeeze();
  FEntries.shrink_to_fit();
}

void TFolderIndex::Scan(const QString& folder, const std::function<bool(const QByteArray&)>& skip) {
  Begin(folder);
  struct stat st;
  // stat follows links, so a root that is a link to a folder is accepted; entries below the root
  // are examined without following links.
  if (::stat(FRoot.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw Exception(
        QStringLiteral("The folder \"%1\" does not exist or is no folder.").arg(folder));
  ScanFolder(QByteArray(), skip);
  Finish();
}

void TFolderIndex::ScanFolder(const QByteArray& relative,
                              const std::function<bool(const QByteArray&)>& skip) {
  const QByteArray path = FRoot + relative;
  std::unique_ptr<DIR, TDirCloser> dir(::opendir(path.isEmpty() ? "." : path.constData()));
  if (!dir)
    throw Exception(QStringLiteral("Cannot read the folder \"%1\": %2")
                        .arg(ShownFolder(path), qt_error_string(errno)));
  // Sub-folders are gathered here and descended only after the handle is closed, so at most one
  // directory is open at a time however deep the tree is.
  std::vector<QByteArray> folders;
  const int fd = ::dirfd(dir.get());
  errno = 0;
  while (dirent* e = ::readdir(dir.get())) {
    const QByteArray name(e->d_name);
    if (name == "." || name == "..")
      continue;
    unsigned char type = e->d_type;
    // Without a type from the file system, fstatat without following links decides; anything that
    // is neither a folder nor a regular file, links included, is kept as non-regular, and an entry
    // that cannot be examined is left out.
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
    }
    if (type == DT_DIR) {
      // Folder paths end in "/", so deeper paths such as "a/b/x" are built by plain concatenation;
      // folders are never added themselves, and skip is not asked about them.
      folders.push_back(relative + name + '/');
      continue;
    }
    if (skip && skip(name))
      continue;
    Add(relative + name, type == DT_REG);
  }
  dir.reset();
  for (const QByteArray& sub : folders)
    ScanFolder(sub, skip);
}

QByteArrayView TFolderIndex::View(const TEntry& e) const {
  return QByteArrayView(FNames.constData() + e.Offset, e.Length);
}

QByteArray TFolderIndex::Path(qsizetype i) const {
  return View(FEntries[i]).toByteArray();
}

QByteArray TFolderIndex::NativePath(qsizetype i) const {
  return FRoot + View(FEntries[i]).toByteArray();
}

QString TFolderIndex::ShownPath(qsizetype i) const {
  return TFolderScanner::ShownName(NativePath(i));
}

qsizetype TFolderIndex::LowerBound(QByteArrayView key) const {
  const auto it =
      std::lower_bound(FEntries.begin(), FEntries.end(), key,
                       [this](const TEntry& e, QByteArrayView k) { return View(e) < k; });
  return it - FEntries.begin();
}

qsizetype TFolderIndex::Find(const QByteArray& relative) const {
  const qsizetype i = LowerBound(relative);
  // LowerBound yields the first entry not before relative, which is a match only when equal:
  // looking up "a/x" among "a/w" and "a/y" lands on "a/y" and returns -1.
  return i < Count() && View(FEntries[i]) == relative ? i : -1;
}

std::vector<qsizetype> TFolderIndex::WithStem(const QByteArray& stem) const {
  const QByteArray prefix = stem + '.';
  std::vector<qsizetype> found;
  // All paths starting with prefix lie together from LowerBound(prefix) on, so the loop stops at
  // the first that does not: for stem "a/b" it visits "a/b.jpg" and "a/b.x/c", keeping only the
  // first, and stops at "a/bc".
  for (qsizetype i = LowerBound(prefix); i < Count(); ++i) {
    const QByteArrayView path = View(FEntries[i]);
    if (!path.startsWith(prefix))
      break;
    // Files of sub-folders whose names start so are not the stem's.
    if (!path.sliced(prefix.size()).contains('/'))
      found.push_back(i);
  }
  return found;
}
