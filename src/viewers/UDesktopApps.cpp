/*
 * Builds a table from MIME type to an ordered list of application ids out of freedesktop list
 * files. Files are read in a fixed order and ids are only appended, so an id from an earlier file
 * keeps its earlier place. DefaultApplication returns the first id whose .desktop file is found
 * and has an Exec entry.
 */
#include "UDesktopApps.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

namespace {

// The value of a key in the [Desktop Entry] group.
QString DesktopValue(const QString& fileName, const QString& key) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
    return QString();
  QTextStream in(&f);
  bool entry = false;
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (line.startsWith(u'[')) {
      // Each group header switches matching on or off, so keys count only inside [Desktop Entry].
      entry = line == QLatin1String("[Desktop Entry]");
      continue;
    }
    // The key must be followed directly by '=': for "Exec", the line "Exec=viewer %f" gives
    // "viewer %f", while "Exec[de]=..." is skipped.
    if (entry && line.startsWith(key + u'='))
      return line.mid(key.size() + 1).trimmed();
  }
  return QString();
}

} // namespace

TDesktopApps::TDesktopApps() {
  // In order of precedence: the user's choices, the system's, then what
  // the installed applications declare.
  QStringList configDirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
  for (const QString& dir : configDirs)
    ReadList(dir + QStringLiteral("/mimeapps.list"), QStringLiteral("[Default Applications]"));
  const QStringList appDirs =
      QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
  for (const QString& dir : appDirs)
    ReadList(dir + QStringLiteral("/mimeapps.list"), QStringLiteral("[Default Applications]"));
  for (const QString& dir : appDirs)
    ReadList(dir + QStringLiteral("/mimeinfo.cache"), QStringLiteral("[MIME Cache]"));
}

void TDesktopApps::ReadList(const QString& fileName, const QString& section) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
    return;
  QTextStream in(&f);
  bool inSection = false;
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (line.startsWith(u'[')) {
      inSection = line == section;
      continue;
    }
    const qsizetype eq = line.indexOf(u'=');
    // Lines without '=' or with nothing before it have no key.
    if (!inSection || eq <= 0)
      continue;
    QStringList& apps = FApplications[line.left(eq).trimmed()];
    // For "text/plain=a.desktop;b.desktop;" this appends a.desktop and b.desktop; the empty part
    // after the last ';' is dropped, and ids already listed are not added twice.
    for (const QString& id : line.mid(eq + 1).split(u';', Qt::SkipEmptyParts))
      if (!apps.contains(id.trimmed()))
        apps << id.trimmed();
  }
}

QString TDesktopApps::DefaultApplication(const QString& mimeType) const {
  for (const QString& id : FApplications.value(mimeType)) {
    const QString file = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
    if (!file.isEmpty() && !Command(file).isEmpty())
      return file;
  }
  return QString();
}

QString TDesktopApps::Command(const QString& desktopFile) {
  return DesktopValue(desktopFile, QStringLiteral("Exec"));
}
