/*
 * Turns a column value into a relative folder path below the export folder. FolderOf first removes
 * the prefix's whole folders with Strip, then hands the rest to PathOf (nested levels split at
 * "/") or FlatName (one name, levels split at "\"). Each part passes through SafePart, so no part
 * is empty, "." or "..".
 */
#include "UExportFolderPath.h"

#include "UException.h"

TExportFolderPath::TExportFolderPath(bool asPath, const QString& stripPrefix)
    : FAsPath(asPath), FPrefix(stripPrefix),
      FPrefixParts(stripPrefix.split(u'/', Qt::SkipEmptyParts)) {}

QString TExportFolderPath::SafePart(const QString& part) {
  return part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")
             ? QStringLiteral("_")
             : part;
}

QString TExportFolderPath::KeptName(const QString& name) {
  QString n = name;
  n.replace(u'/', u'_');
  // A NUL would end the path there for the file system.
  n.replace(QChar(0), u'_');
  return n;
}

QString TExportFolderPath::FlatName(const QString& value) {
  QString v = value;
  // The "/" is replaced before the split, so "x/y\..\z" becomes "x_y/_/z".
  v.replace(u'/', u'_');
  v.replace(QChar(0), u'_');
  QStringList parts;
  for (const QString& part : v.split(u'\\', Qt::SkipEmptyParts))
    parts << SafePart(part);
  return parts.join(u'/');
}

// For example "/a/../b" gives "a/_/b".
QString TExportFolderPath::PathOf(const QString& value) {
  QStringList parts;
  // Empty parts ("a//b", a leading or final "/") add no level.
  for (const QString& part : value.split(u'/', Qt::SkipEmptyParts))
    parts << SafePart(KeptName(part));
  return parts.join(u'/');
}

bool TExportFolderPath::Strip(const QString& value, QString& rest) const {
  // Whole folders only: "/usr/share/doc" is no prefix of "/usr/share/doc-base".
  qsizetype i = 0;
  // With the prefix "usr/share" and the value "/usr/share/doc/x", the loop matches "usr" and then
  // "share", leaving i at 10; the final skip moves it to 11 and rest is "doc/x". A value equal to
  // the prefix leaves rest empty, which is the export folder itself.
  for (const QString& part : FPrefixParts) {
    while (i < value.size() && value[i] == u'/')
      ++i;
    const qsizetype end = value.indexOf(u'/', i);
    const QStringView folder = QStringView(value).mid(i, (end < 0 ? value.size() : end) - i);
    if (folder != part)
      return false;
    i += folder.size();
  }
  while (i < value.size() && value[i] == u'/')
    ++i;
  rest = value.mid(i);
  return true;
}

QString TExportFolderPath::FolderOf(const QString& value) const {
  if (value.isEmpty())
    return QString();
  QString rest = value;
  // With no prefix, rest stays the whole value.
  if (!FPrefix.isEmpty() && !Strip(value, rest))
    throw Exception(QStringLiteral("The folder value \"%1\" does not begin with \"%2\", the prefix "
                                   "to strip; the row was not exported.")
                        .arg(value, FPrefix));
  return FAsPath ? PathOf(rest) : FlatName(rest);
}
