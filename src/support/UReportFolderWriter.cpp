/*
 * Saves a report in a new folder named by the current time, under the reports folder of the
 * product's data folder. Each field gets one owner-only file: a screenshot field's file is named
 * by its value and holds the picture bytes, and every other field becomes "<name>.txt" holding its
 * value in UTF-8. Failures throw Exception.
 */
#include "UReportFolderWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "UException.h"
#include "UStorage.h"
#include "UStringList.h"

namespace {

void WriteFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  // NewOnly makes the open fail on an existing file, so two fields with the same name throw
  // instead of one overwriting the other.
  if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(data) != data.size() ||
      !f.flush())
    throw Exception(QStringLiteral("Cannot write \"%1\": %2").arg(path, f.errorString()));
  // Logs and system details are nobody else's business.
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

QString TReportFolderWriter::ReportsFolder() {
  return GetProductDataFolder() + QStringLiteral("reports");
}

QString TReportFolderWriter::Write(const TStringList& fields, const QByteArray& screenshot) {
  QDir parent(ReportsFolder());
  if (!parent.mkpath(QStringLiteral(".")))
    throw Exception(QStringLiteral("Cannot create \"%1\"").arg(parent.path()));
  const QString stamp =
      QDateTime::currentDateTime().toString(QStringLiteral("'report-'yyyyMMdd-hhmmss"));
  QString name = stamp;
  // A second report in the same second gets a folder of its own.
  for (int n = 2; !parent.mkdir(name); ++n) {
    if (n > 1000)
      throw Exception(QStringLiteral("Cannot create a folder in \"%1\"").arg(parent.path()));
    name = stamp + QStringLiteral("-%1").arg(n);
  }
  const QString folder = parent.filePath(name);
  QFile::setPermissions(folder,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  for (int i = 0; i < fields.Count(); ++i) {
    const QString field = fields.Names(i);
    const QString value = fields.ValueFromIndex(i);
    if (field.contains(QLatin1String("screenshot"), Qt::CaseInsensitive)) {
      // The value names the picture; only a plain name stays in the folder.
      WriteFile(folder + u'/' + QFileInfo(value).fileName(), screenshot);
    } else {
      WriteFile(folder + u'/' + field + QStringLiteral(".txt"), value.toUtf8());
    }
  }
  return folder;
}
