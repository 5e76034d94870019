/*
 * Test helpers that read a file as UTF-8 text (empty when it cannot be opened), find the newest
 * report folder, and write one config.ini value.
 */
#include "SupportTestUtil.h"

#include <QDir>
#include <QFile>

#include "UMyIniFile.h"
#include "UReportFolderWriter.h"
#include "UStorage.h"

QString ReadAll(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly))
    return QString();
  return QString::fromUtf8(f.readAll());
}

QString NewestReportFolder() {
  QDir d(TReportFolderWriter::ReportsFolder());
  // QDir::Time lists the newest first, so names.first() is the newest folder; no folders gives an
  // empty string.
  const QStringList names = d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Time);
  return names.isEmpty() ? QString() : d.filePath(names.first());
}

void WriteConfig(const QString& section, const QString& key, const QString& value) {
  GetProductDataFolder();
  TMyIniFile(GetConfigIniFileName()).WriteString(section, key, value);
}
