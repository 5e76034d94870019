/*
 * File helpers built on QFile: UTF-8 text writing with a closing CR LF, reading with
 * byte-order-mark detection, size lookup, folder creation and full writes to a device. Read and
 * write failures throw Exception with the path and Qt's reason; TryWriteTextFile returns that
 * message instead.
 */
#include "UFileUtils.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QSaveFile>
#include <QStringDecoder>

#include "UException.h"
#include "UStringList.h"

void WriteTextFile(const QString& fileName, const QString& text) {
  if (fileName.isEmpty())
    return;
  QFile f(fileName);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
  // Only one CR LF is added, at the end; line breaks inside text are written as they are.
  QByteArray data = (text + QLatin1String("\r\n")).toUtf8();
  if (f.write(data) != data.size() || !f.flush())
    throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, f.errorString()));
}

// Only Exception is caught; any other exception propagates to the caller.
QString TryWriteTextFile(const QString& fileName, const QString& text) {
  try {
    WriteTextFile(fileName, text);
    return QString();
  } catch (const Exception& e) {
    return e.Message();
  }
}

// The mark is dropped before decoding: bytes FF FE 41 00 give "A".
QString DecodeText(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF"))
    return QString::fromUtf8(bytes.mid(3));
  if (bytes.startsWith("\xFF\xFE")) {
    QStringDecoder d(QStringDecoder::Utf16LE);
    return d(bytes.mid(2));
  }
  if (bytes.startsWith("\xFE\xFF")) {
    QStringDecoder d(QStringDecoder::Utf16BE);
    return d(bytes.mid(2));
  }
  return QString::fromUtf8(bytes);
}

QString LoadTextFile(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly))
    throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
  const QByteArray bytes = f.readAll();
  // readAll gives no error of its own, so the device's error state is checked after it.
  if (f.error() != QFileDevice::NoError)
    throw Exception(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, f.errorString()));
  return DecodeText(bytes);
}

// Splitting and rejoining through TStringList gives the line form the header describes, not the
// file's own line breaks.
QString ReadTextFile(const QString& fileName) {
  TStringList lines;
  lines.SetText(LoadTextFile(fileName));
  return lines.Text();
}

qint64 GetFileSize(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly))
    return -1;
  return f.size();
}

QString StripLeadingDot(const QString& extension) {
  return extension.startsWith(u'.') ? extension.mid(1) : extension;
}

// Builds each prefix and creates it when missing: "a/b/c" tries "a", "a/b", "a/b/c". A leading '/'
// gives an empty first part that is skipped, so the next prefix is "/a". mkdir failures are
// ignored.
void CreateFolderPath(const QString& path) {
  const QStringList parts = path.split(u'/');
  QString prefix;
  for (int i = 0; i < parts.size(); ++i) {
    prefix += parts[i];
    if (!prefix.isEmpty() && !QDir(prefix).exists())
      QDir().mkdir(prefix);
    if (i + 1 < parts.size())
      prefix += u'/';
  }
}

// Loops because write may take fewer bytes than offered; a result of zero counts as failure, so a
// stalled device cannot spin the loop forever.
void WriteAllBytes(QIODevice* stream, const char* data, qint64 size) {
  for (qint64 done = 0; done < size;) {
    const qint64 n = stream->write(data + done, size - done);
    if (n <= 0)
      throw Exception(QStringLiteral("Cannot write the value: %1").arg(stream->errorString()));
    done += n;
  }
}
