#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Which application the desktop opens a file type with, read from the
// freedesktop files: the default applications of mimeapps.list, then the
// applications that declare the type (mimeinfo.cache).
class TDesktopApps {
public:
  // Reads the files once.
  TDesktopApps();

  // The .desktop file of the type's default application; empty for none.
  QString DefaultApplication(const QString& mimeType) const;
  // The application's command line (its Exec entry); empty for none.
  static QString Command(const QString& desktopFile);

private:
  void ReadList(const QString& fileName, const QString& section);

  QHash<QString, QStringList> FApplications;
};
