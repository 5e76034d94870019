#pragma once

#include <QList>
#include <QString>

// Paths written the Windows way (C:\export, c:/export, \\server\share) in
// task files and on the command line, and the config.ini [PathMap] that
// says where such a folder is on this machine ("C:\export=/srv/export").
// Without a mapping such a path is refused: on this system it would be a
// file name in the working folder.
class TPathMap {
public:
  // The [PathMap] section of config.ini; empty when there is none.
  static TPathMap FromConfig();

  // A prefix in Windows form and the folder of this machine it stands for.
  void Add(const QString& windowsPrefix, const QString& folder);

  // A drive letter with ":\" or ":/", or a "\\server\share" name.
  static bool IsWindowsPath(const QString& path);

  // The path of this machine for a Windows path, through the longest
  // matching prefix (letter case ignored, at a "\" or "/"), the rest's "\"
  // turned into "/"; empty when no prefix matches. prefix gets the mapping
  // used. Throws when that mapping leads to no absolute path.
  QString Map(const QString& path, QString* prefix = nullptr) const;

  // The value of a folder or file key as a path of this machine: a Windows
  // path mapped, any other value unchanged. note gets the line that says
  // which path a mapped value stands for. Throws naming key=value when no
  // mapping fits.
  QString Local(const QString& key, const QString& value, bool folder,
                QString* note = nullptr) const;

private:
  struct TEntry {
    QString Prefix; // as written
    QString Folder;
  };
  QList<TEntry> FEntries;
};
