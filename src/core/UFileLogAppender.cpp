/*
 * Appends timestamped lines to log files. The file is opened anew for each line under one
 * process-wide lock, and an open or write failure throws Exception naming the file and Qt's
 * reason.
 */
#include "UFileLogAppender.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>

#include "UException.h"

// The owner-only permissions apply only when the file is created.
bool OpenLogFile(QFile& file) {
  return file.open(QIODevice::WriteOnly | QIODevice::Append,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void AppendLineToFile(const QString& fileName, const QString& text) {
  if (fileName.isEmpty())
    return;
  // One static lock serializes writes from every thread and appender, so lines do not interleave.
  static QMutex lock;
  QMutexLocker guard(&lock);
  QFile f(fileName);
  if (!OpenLogFile(f))
    throw Exception(
        QStringLiteral("Cannot open log file \"%1\". %2").arg(fileName, f.errorString()));
  QString line = u'[' +
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss:zzz")) +
                 QLatin1String("] ") + text + QLatin1String("\r\n");
  QByteArray data = line.toUtf8();
  // A short write or a failed flush counts as failure; QFile closes the file when it leaves scope.
  if (f.write(data) != data.size() || !f.flush())
    throw Exception(
        QStringLiteral("Cannot write log file \"%1\". %2").arg(fileName, f.errorString()));
}

void TFileLogAppender::Append(const QString& line) {
  if (!FileName.isEmpty())
    AppendLineToFile(FileName, line);
}
