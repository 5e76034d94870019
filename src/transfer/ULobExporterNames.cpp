// The naming rules of TLobExporter: how a row's file is named.
#include "ULobExporter.h"

#include <QFile>

#include "UContentType.h"
#include "UExportFolderPath.h"
#include "UFileUtils.h"
#include "ULobExportSession.h"
#include "UPgField.h"
#include "UStringUtils.h"

QString TLobExporter::CurrentExtension() {
  const TLobExportSession& s = *ExportSession;
  if (s.ExtType == 0)
    return StripLeadingDot(FExtColumn->AsString());
  const QString& fixed = FFixedExtensionText;
  if (s.ExtType != 2)
    return fixed;
  // The head comes with the row: the value itself, its first part, or a
  // slice the server cut for a value read apart.
  QByteArrayView head;
  if (FHeadColumn && !FHeadColumn->IsNull())
    head = FHeadColumn->RawData();
  else if (FPartColumn && !FPartColumn->IsNull())
    head = FPartColumn->RawData();
  else if (!FLargeObjects && !FLobColumn->IsNull())
    head = FLobColumn->RawData();
  // A value that needs converting is read whole for its head: rare, as
  // values arrive in binary.
  QByteArray converted;
  if (!FLargeObjects && !FLobColumn->IsNull() && !head.data()) {
    converted = FLobColumn->AsBytes().left(TContentType::HeadSize + 1);
    head = converted;
  }
  return ContentExtension(head.first(qMin<qsizetype>(head.size(), TContentType::HeadSize + 1)),
                          false, fixed);
}

QString TLobExporter::CleanName(const QString& name) {
  QString n = name;
  n.remove(u'\n');
  n.remove(u'\r');
  n.remove(u'"');
  n.replace(u'?', u'_');
  n.replace(u':', u'_');
  n.replace(u'\\', u'_');
  n.replace(u'/', u'_');
  // A NUL would end the path there for the file system.
  n.replace(QChar(0), u'_');
  return n;
}

QString TLobExporter::CleanExtension(const QString& extension) {
  QString e = extension;
  e.remove(u'\\');
  e.remove(QChar(0));
  e.replace(u'/', u'.');
  return e;
}

QString TLobExporter::FileNameOf(const QString& name, const QString& extension) {
  // An empty extension leaves no trailing dot, as the Windows file system
  // stores such names.
  const QString part = TExportFolderPath::SafePart(name);
  return extension.isEmpty() ? part : part + u'.' + extension;
}

QString TLobExporter::CountFolderName(qint64 recordNo, int subCount) {
  const qint64 lower = ((recordNo - 1) / subCount) * subCount + 1;
  return QString::number(lower) + u'-' + QString::number(lower + subCount - 1);
}

QString TLobExporter::SubFolder(const TLobExportSession& s, const TExportFolderPath& paths,
                                qint64 recordNo, const QString& subValue) {
  if (s.SubFolderCreateType == 1)
    return CountFolderName(recordNo, s.SubCount);
  if (s.SubFolderCreateType == 2)
    return paths.FolderOf(subValue);
  return QString();
}

QString TLobExporter::RowFileName(const TLobExportSession& s, const QString& name) {
  // A tree rebuilt from its paths keeps its names as they were.
  const bool kept = s.SubFolderCreateType == 2 && s.SubFolderPath;
  return kept ? TExportFolderPath::KeptName(name) : CleanName(name);
}

QString TLobExporter::ContentExtension(QByteArrayView head, bool truncated,
                                       const QString& fallback) {
  const QString suffix = TContentType::Detect(head, truncated).Suffix;
  return suffix.isEmpty() ? fallback : suffix;
}

QString TLobExporter::CurrentSubFolder() const {
  return SubFolder(*ExportSession, FFolderPath, RecordIndex + 1,
                   FSubFolderColumn ? FSubFolderColumn->AsString() : QString());
}

bool TLobExporter::PlainName(QByteArrayView raw) {
  // Most names are plain ASCII: they reach the file system as the row
  // holds them, with no conversion to text and back.
  if (!raw.data() || raw.isEmpty() || raw == "." || raw == "..")
    return false;
  for (const char c : raw)
    if (uchar(c) < 0x20 || uchar(c) > 0x7e || c == '"' || c == '?' || c == ':' || c == '\\' ||
        c == '/')
      return false;
  return true;
}

QByteArray TLobExporter::CurrentFileName() {
  const TLobExportSession& s = *ExportSession;
  if (s.ExtType != 1) {
    // Extensions repeat from row to row: the last one is kept as the file
    // system takes it.
    const QString extension = CurrentExtension();
    if (extension != FLastExtension) {
      FLastExtensionBytes = QFile::encodeName(CleanExtension(extension));
      FLastExtension = extension;
    }
  }
  const QByteArray& extension = s.ExtType == 1 ? FFixedExtension : FLastExtensionBytes;
  QByteArray number;
  QByteArrayView name;
  if (s.NameType != 0)
    name = number = QByteArray::number(RecordNo());
  else if (FPlainNames)
    name = FNameColumn->RawData(); // empty for NULL, which is not plain
  if (!PlainName(name))
    name = number =
        QFile::encodeName(TExportFolderPath::SafePart(RowFileName(s, FNameColumn->AsString())));
  QByteArray file;
  file.reserve(name.size() + 1 + extension.size());
  file.append(name);
  if (!extension.isEmpty())
    file.append('.').append(extension);
  return file;
}
