#include "UFolderScanner.h"

#include <QDir>
#include <QFileInfo>

namespace {

// From the last "." on; empty when there is none.
QString ExtensionOf(const QString& name) {
  int dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot);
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
  QDir dir(folder);
  // Regular files and links to them; no devices, sockets or pipes, which
  // would block or fail a read.
  const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
  for (const QFileInfo& f : files) {
    const QString name = f.fileName();
    if (name.contains(QLatin1String("DS_Store")))
      continue;
    if (extension != QLatin1String(".*") && ExtensionOf(name) != extension)
      continue;
    ++FileCount;
    Files << folder + name;
  }
  if (!Recursive)
    return;
  const QFileInfoList folders =
      dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
  for (const QFileInfo& d : folders) {
    if (d.fileName().startsWith(u'.'))
      continue;
    ScanFolder(folder + d.fileName() + u'/', extension);
  }
}
