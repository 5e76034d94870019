#pragma once

#include <QString>
#include <QUrl>

// "Check for Upgrade" on a system whose programs come from its package
// manager: says which version is installed and how updates come; when
// config.ini names a version file ([Support] VersionUrl, https only), reads
// the newest version from it and says whether this one is older.
class TUpdateCheck {
public:
  // The text to show; never throws (a failed check is said in the text).
  static QString Run();
  // The version of this program ("1.4.0").
  static QString InstalledVersion();
  // The answer for a version file's content; empty content is no version.
  static QString Compare(const QString& installed, const QByteArray& versionFile, const QUrl& from);
  static int TimeoutMs;

private:
  static QByteArray Fetch(const QUrl& url);
};
