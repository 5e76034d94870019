#include "ULobExporter.h"

#include <QFile>
#include <cerrno>
#include <unistd.h>

#include "UDBDictionary.h"
#include "UException.h"
#include "UFileUtils.h"
#include "ULobExportSession.h"
#include "UPgField.h"
#include "UPgQuery.h"
#include "UStringUtils.h"

namespace {

QString RemoveFinalSemicolon(const QString& sql) {
  return sql.endsWith(u';') ? sql.left(sql.size() - 1) : sql;
}

// A path part that would name the folder itself or its parent.
QString SafePart(const QString& part) {
  return part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")
             ? QStringLiteral("_")
             : part;
}

} // namespace

void TLobExporter::SetSession(TTaskSession* session) {
  auto* exportSession = dynamic_cast<TLobExportSession*>(session);
  if (session && !exportSession)
    throw Exception(InvalidCastMessage());
  ExportSession = exportSession;
  Session = session;
}

QString TLobExporter::AppendWhere(const QString& sql, const QString& where) {
  const QString w = Trim(where);
  if (w.isEmpty())
    return sql;
  if (StartsWithKeyword(w, QLatin1String("where")) || StartsWithKeyword(w, QLatin1String("limit")))
    return sql + u' ' + where;
  return sql + QStringLiteral(" where ") + where;
}

QString TLobExporter::BuildExportSelect() const {
  const TLobExportSession& s = *ExportSession;
  if (!s.Query.isEmpty())
    return RemoveFinalSemicolon(s.Query);
  const TDBDictionary* catalog = Catalog();
  QString sql = QStringLiteral("select ") + catalog->QuoteName(s.LobField);
  if (s.NameType == 0)
    sql += u',' + catalog->QuoteName(s.NameField);
  if (s.ExtType == 0)
    sql += u',' + catalog->QuoteName(s.ExtField);
  if (s.SubFolderCreateType == 2)
    sql += u',' + catalog->QuoteName(s.SubField);
  sql += QStringLiteral(" from ") + catalog->QualifiedName(s.Schema, s.Table);
  return RemoveFinalSemicolon(AppendWhere(sql, s.Where));
}

void TLobExporter::BeforeRun() {
  if (!ExportSession)
    throw Exception(QStringLiteral("No export session is set."));
  Session = ExportSession;
  SaveRecentSession();
  RecordIndex = 0;
  FRewritten = 0;
  FLobColumn = FNameColumn = FExtColumn = FSubFolderColumn = nullptr;
  const TLobExportSession& s = *ExportSession;
  // Without a folder the paths would start at the file system's root.
  if (Trim(s.UnloadFolder).isEmpty())
    throw Exception(QStringLiteral("No folder to export to is set."));
  // Rows per sub-folder below 1 would divide by zero on every row.
  if (s.SubFolderCreateType == 1 && s.SubCount < 1)
    throw Exception(QStringLiteral("The number of rows per sub-folder must be at least 1."));
  FFiles.Clear();
  TExportFiles::CheckFolder(s.UnloadFolder);
  OpenStream(BuildExportSelect(), s.Query.isEmpty());
  TPgQuery* q = DBQuery();
  if (s.NameType == 0)
    FNameColumn = q->FieldByName(s.NameField);
  if (s.ExtType == 0)
    FExtColumn = q->FieldByName(s.ExtField);
  if (s.SubFolderCreateType == 2)
    FSubFolderColumn = q->FieldByName(s.SubField);
  FLobColumn = LobFieldByName(s.LobField);
}

void TLobExporter::Finish() {
  Status()->Replaced = FRewritten;
  if (FRewritten > 0) {
    Status()->Message =
        QStringLiteral("%1 files were written by more than one row; each holds the value of its "
                       "last row.")
            .arg(FRewritten);
    TConvertStatus::Fire(Status()->OnMessage);
  }
  TLobConverter::Finish();
}

void TLobExporter::ConvertCurrentRecord() {
  SaveCurrentLob();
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
  return SafePart(extension.isEmpty() ? name : name + u'.' + extension);
}

QString TLobExporter::CountFolderName(qint64 recordNo, int subCount) {
  const qint64 lower = ((recordNo - 1) / subCount) * subCount + 1;
  return QString::number(lower) + u'-' + QString::number(lower + subCount - 1);
}

QString TLobExporter::FieldFolderName(const QString& value) {
  QString v = value;
  v.replace(u'/', u'_');
  v.replace(QChar(0), u'_');
  QStringList parts;
  for (const QString& part : v.split(u'\\', Qt::SkipEmptyParts))
    parts << SafePart(part);
  return parts.join(u'/');
}

QString TLobExporter::CurrentFolder() {
  const TLobExportSession& s = *ExportSession;
  QString sub;
  if (s.SubFolderCreateType == 1)
    sub = CountFolderName(RecordNo(), s.SubCount);
  else if (s.SubFolderCreateType == 2)
    sub = FieldFolderName(FSubFolderColumn->AsString());
  else
    return s.UnloadFolder;
  const QString folder = s.UnloadFolder + u'/' + sub;
  CreateFolderPath(folder);
  return folder;
}

void TLobExporter::SaveCurrentLob() {
  const TLobExportSession& s = *ExportSession;
  const QString name = s.NameType != 0 ? QString::number(RecordNo()) : FNameColumn->AsString();
  const QString extension = StripLeadingDot(s.ExtType != 0 ? s.Ext : FExtColumn->AsString());
  const QString folder = CurrentFolder();
  const QString path = folder + u'/' + FileNameOf(CleanName(name), CleanExtension(extension));
  bool rewritten = false;
  try {
    rewritten = FFiles.Save(folder, path, [this](int fd) { return WriteValue(fd); });
  } catch (const std::exception& e) {
    throw Exception(ExceptionMessage(e) + QStringLiteral(". On Save LOB to file."));
  }
  if (rewritten)
    NoteRewrite(path);
}

QString TLobExporter::WriteValue(int fd) {
  if (FLobColumn->IsNull())
    return QString();
  const QByteArrayView raw = FLobColumn->RawData();
  if (raw.data()) {
    // Straight from the received row, without a copy.
    for (qsizetype done = 0; done < raw.size();) {
      const ssize_t n = ::write(fd, raw.data() + done, size_t(raw.size() - done));
      if (n > 0)
        done += n;
      else if (n < 0 && errno != EINTR)
        return qt_error_string(errno);
      else if (n == 0)
        return qt_error_string(ENOSPC);
    }
    return QString();
  }
  QFile f;
  f.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
  try {
    FLobColumn->SaveToStream(&f);
    if (!f.flush())
      return f.errorString();
  } catch (const std::exception& e) {
    return ExceptionMessage(e);
  }
  return QString();
}

void TLobExporter::NoteRewrite(const QString& path) {
  ++FRewritten;
  Status()->Message = QStringLiteral("Serial: %1. The file %2 was written before in this run; "
                                     "this row's value replaces it.")
                          .arg(RecordNo())
                          .arg(path);
  TConvertStatus::Fire(Status()->OnMessage);
}
