/*
 * Maps Windows-style paths to folders of this machine through the prefixes in config.ini
 * [PathMap]. FromConfig collects the entries, and Map picks the longest entry matching a path and
 * joins the rest of the path onto its folder. Local leaves values that are not Windows paths
 * alone, but refuses a Windows path that no entry maps.
 */
#include "UPathMap.h"

#include <QDir>
#include <QFileInfo>

#include "UException.h"
#include "UMyIniFile.h"
#include "UStorage.h"

namespace {

// "/" for "\" and no final "/": the form prefixes are compared in. Each
// character keeps its place, so a match's length holds for the path as
// written too.
QString Slashed(const QString& path) {
  QString p = path;
  p.replace(u'\\', u'/');
  while (p.endsWith(u'/'))
    p.chop(1);
  return p;
}

} // namespace

TPathMap TPathMap::FromConfig() {
  TPathMap map;
  const QString file = GetConfigIniFileName();
  if (!QFileInfo::exists(file))
    return map;
  for (const QString& line : TMyIniFile(file).ReadSectionValues(QStringLiteral("PathMap"))) {
    // Only the first "=" splits a line, so the folder may contain "=". Lines with no "=", or that
    // start with one, are skipped.
    const int eq = line.indexOf(u'=');
    if (eq > 0)
      map.Add(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
  }
  return map;
}

void TPathMap::Add(const QString& windowsPrefix, const QString& folder) {
  FEntries.append(TEntry{windowsPrefix, folder});
}

bool TPathMap::IsWindowsPath(const QString& path) {
  // Only an ASCII letter counts as a drive letter.
  if (path.size() >= 3 && path[0].isLetter() && path[0].unicode() < 128 && path[1] == u':' &&
      (path[2] == u'\\' || path[2] == u'/'))
    return true;
  // The UNC form is two backslashes followed by a name; three backslashes do not count.
  return path.size() >= 3 && path.startsWith(QLatin1String("\\\\")) && path[2] != u'\\';
}

QString TPathMap::Map(const QString& path, QString* prefix) const {
  const QString target = Slashed(path);
  const TEntry* best = nullptr;
  qsizetype bestLength = -1;
  for (const TEntry& e : FEntries) {
    const QString p = Slashed(e.Prefix);
    // An entry is used only if its prefix, with a backslash added, is itself a Windows path; for
    // example, "C:" is tested as "C:\". Among prefixes of equal length, the first entry wins.
    if (p.isEmpty() || !IsWindowsPath(e.Prefix + u'\\') || p.size() <= bestLength)
      continue;
    // Whole names only: C:\export is no prefix of C:\exports.
    if (QStringView(target).left(p.size()).compare(p, Qt::CaseInsensitive) == 0 &&
        (target.size() == p.size() || target[p.size()] == u'/')) {
      best = &e;
      bestLength = p.size();
    }
  }
  if (!best)
    return QString();
  if (!QDir::isAbsolutePath(best->Folder))
    throw Exception(QStringLiteral("config.ini [PathMap] %1=%2: the folder it maps to must be an "
                                   "absolute path of this machine")
                        .arg(best->Prefix, best->Folder));
  if (prefix)
    *prefix = best->Prefix;
  // Since Slashed keeps each character's place, the match length cuts the raw path too. Example:
  // C:\export\a\b with the entry C:\export=/srv/export gives /srv/export/a/b.
  QString rest = path.mid(bestLength);
  rest.replace(u'\\', u'/');
  return QDir::cleanPath(best->Folder + u'/' + rest);
}

QString TPathMap::Local(const QString& key, const QString& value, bool folder,
                        QString* note) const {
  if (!IsWindowsPath(value))
    return value;
  QString prefix;
  const QString local = Map(value, &prefix);
  if (local.isEmpty())
    throw Exception(
        QStringLiteral("%1=%2 is a Windows path; give a %3 of this machine or map the "
                       "drive in config.ini [PathMap]")
            .arg(key, value, folder ? QStringLiteral("folder") : QStringLiteral("file")));
  if (note)
    *note = QStringLiteral("%1=%2 is %3 (config.ini [PathMap] %4).").arg(key, value, local, prefix);
  return local;
}
