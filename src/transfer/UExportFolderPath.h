#pragma once

#include <QString>
#include <QStringList>

// Where a row goes below the export folder when its sub-folder comes from a
// column value. Flat, the value is one folder name ("/" becomes "_", "\"
// separates levels, as Windows paths do); as a path, its "/"-separated parts
// become nested folders, so a tree stored by an import comes back as the
// same tree. Either way no part is "", "." or "..", and a leading "/" never
// makes the path absolute: nothing leaves the export folder.
class TExportFolderPath {
public:
  TExportFolderPath() = default;
  // stripPrefix: whole leading folders removed from every value first.
  TExportFolderPath(bool asPath, const QString& stripPrefix);

  // The row's folder below the export folder, "/" between levels; empty
  // for the export folder itself (a NULL or empty value). Throws when the
  // value does not begin with the prefix.
  QString FolderOf(const QString& value) const;

  // A value as one folder name.
  static QString FlatName(const QString& value);
  // A value as nested folders.
  static QString PathOf(const QString& value);
  // A name kept as a Linux file system can hold it: only "/" and NUL
  // become "_".
  static QString KeptName(const QString& name);
  // A part that would be empty, name the folder itself or its parent
  // becomes "_".
  static QString SafePart(const QString& part);

private:
  // rest gets the value after the prefix's folders; false when it does not
  // begin with them.
  bool Strip(const QString& value, QString& rest) const;

  bool FAsPath = false;
  QString FPrefix;
  QStringList FPrefixParts;
};
