#include "UFolderScanner.h"

#include <QDir>
#include <QDirIterator>
#include <algorithm>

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

// The names of a folder's entries of the kinds given, in name order. Only
// names are kept while listing, so a folder of many files costs little more
// than their paths.
QStringList SortedNames(const QString& folder, QDir::Filters filters) {
  QStringList names;
  for (QDirIterator it(folder, filters); it.hasNext();) {
    it.next();
    names << it.fileName();
  }
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace

void TFolderScanner::Reset() {
  FileCount = 0;
  Files.clear();
}

void TFolderScanner::Scan() {
  QString extension = ExtensionOf(Mask);
  if (Mask == QLatin1String("*.*") || Mask == QLatin1String("*"))
    extension = QStringLiteral(".*");
  QString folder = Folder;
  if (!folder.endsWith(u'/'))
    folder += u'/';
  ScanFolder(folder, extension);
}

void TFolderScanner::ScanFolder(const QString& folder, const QString& extension) {
  const bool all = extension == QLatin1String(".*");
  // Regular files and links to them; no devices, sockets or pipes, which
  // would block or fail a read.
  for (const QString& name : SortedNames(folder, QDir::Files | QDir::Hidden)) {
    if (name.contains(QLatin1String("DS_Store")))
      continue;
    // The mask finds candidates regardless of letter case ("*.tar.gz" also
    // rules out x.gz); the extension then decides exactly.
    if (!all && (!MatchesMask(name, Mask) || ExtensionOf(name) != extension))
      continue;
    ++FileCount;
    Files << folder + name;
  }
  if (!Recursive)
    return;
  for (const QString& name :
       SortedNames(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
    if (!name.startsWith(u'.'))
      ScanFolder(folder + name + u'/', extension);
  }
}
