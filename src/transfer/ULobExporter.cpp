#include "ULobExporter.h"

#include <QFile>
#include <libpq-fe.h>
#include <sys/stat.h>

#include "UChecksumFile.h"
#include "UContentType.h"
#include "UDBDictionary.h"
#include "UException.h"
#include "UFileUtils.h"
#include "ULargeObjectColumn.h"
#include "ULobExportSession.h"
#include "UPgConnection.h"
#include "UPgField.h"
#include "UPgQuery.h"
#include "UPgTypeMap.h"
#include "URegularFile.h"
#include "USha256.h"
#include "UStringUtils.h"
#include "UValueDigest.h"

namespace {

QString RemoveFinalSemicolon(const QString& sql) {
  return sql.endsWith(u';') ? sql.left(sql.size() - 1) : sql;
}

// Names of the columns the sliced select adds; a table's own columns are
// not likely to be called so.
const QString LengthAlias = QStringLiteral("\"sorvanto$length\"");
const QString TableOidAlias = QStringLiteral("\"sorvanto$tableoid\"");
const QString CtidAlias = QStringLiteral("\"sorvanto$ctid\"");
const QString MissingAlias = QStringLiteral("\"sorvanto$missing\"");
const QString HeadAlias = QStringLiteral("\"sorvanto$head\"");

// One byte more than the type is told by, so the head says whether the
// value goes on.
const QString HeadLength = QString::number(TContentType::HeadSize + 1);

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
  return BuildTableSelect(Catalog()->QuoteName(s.LobField), QString());
}

qint64 TLobExporter::SliceFrom() const {
  // A resumed run reads a value only for a file it writes: every value
  // comes apart from its row.
  return ExportSession->SkipSameSize ? -1 : LargeValueSize;
}

QString TLobExporter::LengthExpression(const QString& lob, quint32 typeOid) {
  // The file holds a text value in the client encoding.
  if (typeOid == PgOid::Bytea)
    return QStringLiteral("octet_length(%1)").arg(lob);
  return QStringLiteral("octet_length(convert_to(%1::text, pg_client_encoding()))").arg(lob);
}

QString TLobExporter::BuildSizedSelect(quint32 lobTypeOid) const {
  const TLobExportSession& s = *ExportSession;
  const QString lob = Catalog()->QuoteName(s.LobField);
  if (s.Query.isEmpty())
    return BuildTableSelect(lob, u',' + LengthExpression(lob, lobTypeOid) + QStringLiteral(" as ") +
                                     LengthAlias);
  return QStringLiteral("select sv_q.*,") +
         LengthExpression(QStringLiteral("sv_q.") + lob, lobTypeOid) + QStringLiteral(" as ") +
         LengthAlias + QStringLiteral(" from (") + BuildExportSelect() + QStringLiteral(") sv_q");
}

QString TLobExporter::BuildSlicedSelect() const {
  const QString lob = Catalog()->QuoteName(ExportSession->LobField);
  const QString large =
      QStringLiteral("octet_length(%1) > %2").arg(lob, QString::number(SliceFrom()));
  // A value that comes apart from its row brings its head along for its
  // type.
  const QString head =
      ExportSession->ExtType != 2
          ? QString()
          : QStringLiteral(",case when %1 then substring(%2 from 1 for %3) end as %4")
                .arg(large, lob, HeadLength, HeadAlias);
  return BuildTableSelect(
      QStringLiteral("case when %1 then null else %2 end as %2").arg(large, lob),
      QStringLiteral(",octet_length(%1) as %2,tableoid as %3,ctid::text as %4")
              .arg(lob, LengthAlias, TableOidAlias, CtidAlias) +
          head);
}

QString TLobExporter::BuildTableSelect(const QString& lob, const QString& extra) const {
  const TLobExportSession& s = *ExportSession;
  const TDBDictionary* catalog = Catalog();
  QString sql = QStringLiteral("select ") + lob;
  if (s.NameType == 0)
    sql += u',' + catalog->QuoteName(s.NameField);
  if (s.ExtType == 0)
    sql += u',' + catalog->QuoteName(s.ExtField);
  if (s.SubFolderCreateType == 2)
    sql += u',' + catalog->QuoteName(s.SubField);
  sql += extra + QStringLiteral(" from ") + catalog->QualifiedName(s.Schema, s.Table);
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
  FLengthColumn = FTableOidColumn = FCtidColumn = FMissingColumn = FHeadColumn = nullptr;
  FChecksumsNamed = false;
  if (s.WriteChecksums)
    FChecksums.Begin();
  FMissingObjects = 0;
  Slices.End();
  Objects.End();
  TPgQuery* q = DBQuery();
  FLargeObjects = IsLargeObjectColumn(*this, s, BuildExportSelect());
  if (FLargeObjects) {
    OpenLargeObjectStream();
  } else if (CanSlice()) {
    QString snapshotId;
    OpenStream(BuildSlicedSelect(), true, &snapshotId);
    if (snapshotId.isEmpty())
      throw Exception(QStringLiteral("The snapshot of the run could not be shared."));
    Slices.Start(q->Connection(), snapshotId, Catalog()->QualifiedName(s.Schema, s.Table),
                 Catalog()->QuoteName(s.LobField));
    FLengthColumn = q->FieldByName(QStringLiteral("sorvanto$length"));
    FTableOidColumn = q->FieldByName(QStringLiteral("sorvanto$tableoid"));
    FCtidColumn = q->FieldByName(QStringLiteral("sorvanto$ctid"));
    if (s.ExtType == 2)
      FHeadColumn = q->FieldByName(QStringLiteral("sorvanto$head"));
  } else if (s.SkipSameSize) {
    // The files already there are compared by size: the size comes with
    // each row, computed by the server.
    q->Close();
    q->SetSQL(BuildExportSelect());
    q->Describe();
    OpenStream(BuildSizedSelect(LobFieldByName(s.LobField)->TypeOid()), s.Query.isEmpty());
    FLengthColumn = q->FieldByName(QStringLiteral("sorvanto$length"));
  } else {
    OpenStream(BuildExportSelect(), s.Query.isEmpty());
  }
  if (s.NameType == 0)
    FNameColumn = q->FieldByName(s.NameField);
  if (s.ExtType == 0)
    FExtColumn = q->FieldByName(s.ExtField);
  if (s.SubFolderCreateType == 2)
    FSubFolderColumn = q->FieldByName(s.SubField);
  FLobColumn = FLargeObjects ? q->FieldByName(s.LobField) : LobFieldByName(s.LobField);
}

bool TLobExporter::IsLargeObjectColumn(TLobConverter& converter, const TLobExportSession& s,
                                       const QString& select) {
  if (s.LargeObject != TTaskSession::LargeObjectDetect)
    return s.LargeObject != 0;
  TPgQuery* q = converter.DBQuery();
  TPgConnection* c = q->Connection();
  if (!c)
    throw Exception(QStringLiteral("There is no database connection."));
  const TDBDictionary* catalog = converter.Catalog();
  if (s.Query.isEmpty())
    return TLargeObjectColumn::Detect(*c, catalog->QualifiedName(s.Schema, s.Table), s.LobField);
  // A query's column is one when it comes straight from such a column.
  q->Close();
  q->SetSQL(select);
  q->Describe();
  const TPgField* f = q->FieldByName(s.LobField);
  return f->TypeOid() == PgOid::Oid &&
         TLargeObjectColumn::Detect(*c, f->TableOid(), f->TableColumn());
}

QString TLobExporter::BuildLargeObjectSelect() const {
  const TLobExportSession& s = *ExportSession;
  const QString lob = Catalog()->QuoteName(s.LobField);
  // The object's head for its type comes with the row.
  const auto extra = [&](const QString& ref) {
    const QString missing = TLargeObjectColumn::MissingExpression(ref);
    QString columns = missing + QStringLiteral(" as ") + MissingAlias;
    if (s.ExtType == 2)
      columns += QStringLiteral(",case when %1 then null else lo_get(%2, 0, %3) end as %4")
                     .arg(missing, ref, HeadLength, HeadAlias);
    return columns;
  };
  if (s.Query.isEmpty())
    return BuildTableSelect(lob, u',' + extra(lob));
  return QStringLiteral("select sv_q.*,") + extra(QStringLiteral("sv_q.") + lob) +
         QStringLiteral(" from (") + BuildExportSelect() + QStringLiteral(") sv_q");
}

void TLobExporter::OpenLargeObjectStream() {
  const TLobExportSession& s = *ExportSession;
  TPgQuery* q = DBQuery();
  q->Close();
  q->SetSQL(BuildExportSelect());
  q->Describe();
  // Only an oid names an object; other numbers would name any object.
  if (q->FieldByName(s.LobField)->TypeOid() != PgOid::Oid)
    throw Exception(QStringLiteral("The column \"%1\" holds no large-object references: it is "
                                   "no oid column.")
                        .arg(s.LobField));
  QString snapshotId;
  OpenStream(BuildLargeObjectSelect(), s.Query.isEmpty(), &snapshotId);
  // The objects are read on a second connection, which must see what the
  // rows see.
  if (snapshotId.isEmpty())
    throw Exception(QStringLiteral("Large objects can be exported only while the connection is "
                                   "not inside a transaction of its own."));
  Objects.Start(q->Connection(), snapshotId);
  FMissingColumn = q->FieldByName(QStringLiteral("sorvanto$missing"));
  if (s.ExtType == 2)
    FHeadColumn = q->FieldByName(QStringLiteral("sorvanto$head"));
}

bool TLobExporter::CanSlice() const {
  const TLobExportSession& s = *ExportSession;
  TPgConnection* c = DBQuery()->Connection();
  // A column used twice would bring the whole value under its other name.
  if (!s.Query.isEmpty() || !c || PQtransactionStatus(c->Handle()) != PQTRANS_IDLE ||
      (s.NameType == 0 && s.NameField == s.LobField) ||
      (s.ExtType == 0 && s.ExtField == s.LobField) ||
      (s.SubFolderCreateType == 2 && s.SubField == s.LobField))
    return false;
  // Tables, partitioned tables and materialized views have row positions;
  // views and foreign tables do not. Text columns keep to the whole value.
  const QVariant v = c->SelectValue(
      QStringLiteral("select c.relkind in ('r', 'p', 'm') and a.atttypid = 'bytea'::regtype "
                     "from pg_class c join pg_attribute a on a.attrelid = c.oid "
                     "where c.oid = to_regclass($1) and a.attname = $2 and a.attnum > 0 and "
                     "not a.attisdropped"),
      {Catalog()->QualifiedName(s.Schema, s.Table), s.LobField});
  return v.toString() == QLatin1String("t");
}

void TLobExporter::AfterLoop() {
  if (!FChecksums.Active())
    return;
  // The list would take the place of the row's file.
  if (FChecksumsNamed)
    throw Exception(QStringLiteral("A row's file is named %1 in the export folder: the checksums "
                                   "were not written.")
                        .arg(QLatin1String(TChecksumFile::FileName)));
  FChecksums.Commit(FFiles, ExportSession->UnloadFolder);
}

void TLobExporter::AfterRun() {
  // A run that failed leaves no list that claims to be whole.
  FChecksums.Abandon();
  // The second connection's transaction depends on the run's: end it first.
  Slices.End();
  Objects.End();
  TLobConverter::AfterRun();
}

void TLobExporter::Finish() {
  Status()->Replaced = FRewritten;
  if (Status()->Skipped > 0)
    Status()->SummaryNote =
        QStringLiteral("%1 rows were skipped: their files were there with the value's size.")
            .arg(Status()->Skipped);
  if (FMissingObjects > 0) {
    const QString note =
        QStringLiteral("%1 files are empty: the large object their row refers to does not exist.")
            .arg(FMissingObjects);
    Status()->SummaryNote =
        Status()->SummaryNote.isEmpty() ? note : Status()->SummaryNote + u' ' + note;
  }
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
  if (FChecksums.Active())
    AddChecksum();
}

void TLobExporter::AddChecksum() {
  const QByteArray relative =
      QFile::encodeName(FLastFile.Path.mid(ExportSession->UnloadFolder.size() + 1));
  FChecksumsNamed = FChecksumsNamed || relative == TChecksumFile::FileName;
  QByteArray hash = FLastFile.Hash;
  // A value that did not pass through memory whole is hashed as the file
  // holds it.
  if (hash.isEmpty()) {
    TRegularFile file(QFile::encodeName(FLastFile.Path), FLastFile.Path);
    hash = TValueDigest::Of(file, 0).Hashes;
  }
  FChecksums.Add(relative, hash, FLastFile.Rewritten);
}

QString TLobExporter::CurrentExtension() {
  const TLobExportSession& s = *ExportSession;
  if (s.ExtType == 0)
    return StripLeadingDot(FExtColumn->AsString());
  const QString fixed = StripLeadingDot(s.Ext);
  if (s.ExtType != 2)
    return fixed;
  QByteArrayView head;
  if (FHeadColumn && !FHeadColumn->IsNull())
    head = FHeadColumn->RawData();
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

QString TLobExporter::SubFolder(const TLobExportSession& s, qint64 recordNo,
                                const QString& subValue) {
  if (s.SubFolderCreateType == 1)
    return CountFolderName(recordNo, s.SubCount);
  if (s.SubFolderCreateType == 2)
    return FieldFolderName(subValue);
  return QString();
}

QString TLobExporter::ContentExtension(QByteArrayView head, bool truncated,
                                       const QString& fallback) {
  const QString suffix = TContentType::Detect(head, truncated).Suffix;
  return suffix.isEmpty() ? fallback : suffix;
}

QString TLobExporter::CurrentFolder() {
  const TLobExportSession& s = *ExportSession;
  const QString sub =
      SubFolder(s, RecordNo(), FSubFolderColumn ? FSubFolderColumn->AsString() : QString());
  if (sub.isEmpty())
    return s.UnloadFolder;
  const QString folder = s.UnloadFolder + u'/' + sub;
  CreateFolderPath(folder);
  return folder;
}

void TLobExporter::SaveCurrentLob() {
  const TLobExportSession& s = *ExportSession;
  const QString name = s.NameType != 0 ? QString::number(RecordNo()) : FNameColumn->AsString();
  const QString extension = CurrentExtension();
  const QString folder = CurrentFolder();
  const QString path = folder + u'/' + FileNameOf(CleanName(name), CleanExtension(extension));
  FLastFile = {path, QByteArray(), false};
  if (s.SkipSameSize && HasFileOfValueSize(path)) {
    ++Status()->Skipped;
    return;
  }
  bool rewritten = false;
  try {
    rewritten = FFiles.Save(folder, path, [this](int fd) { return WriteValue(fd); });
  } catch (const std::exception& e) {
    throw Exception(ExceptionMessage(e) + QStringLiteral(". On Save LOB to file."));
  }
  FLastFile.Rewritten = rewritten;
  if (rewritten)
    NoteRewrite(path);
  if (FLargeObjects)
    NoteEmptyObject(path);
}

void TLobExporter::NoteEmptyObject(const QString& path) {
  if (FLobColumn->IsNull()) {
    Status()->Message = QStringLiteral("Serial: %1. The value is NULL: the file %2 is empty.")
                            .arg(RecordNo())
                            .arg(path);
  } else if (FMissingColumn->AsBoolean()) {
    ++FMissingObjects;
    Status()->Message =
        QStringLiteral("Serial: %1. The large object %2 does not exist: the file %3 is empty.")
            .arg(RecordNo())
            .arg(quint32(FLobColumn->AsLargeInt()))
            .arg(path);
  } else {
    return;
  }
  TConvertStatus::Fire(Status()->OnMessage);
}

bool TLobExporter::HasFileOfValueSize(const QString& path) {
  // NULL gives an empty file, and so does a reference to no object.
  qint64 size = 0;
  if (!FLargeObjects)
    size = FLengthColumn->IsNull() ? 0 : FLengthColumn->AsLargeInt();
  else if (!FLobColumn->IsNull() && !FMissingColumn->AsBoolean())
    size = Objects.Size(quint32(FLobColumn->AsLargeInt()));
  struct stat st;
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
         qint64(st.st_size) == size;
}

QString TLobExporter::WriteObject(int fd) {
  if (FLobColumn->IsNull() || FMissingColumn->AsBoolean())
    return QString();
  return Objects.Write(quint32(FLobColumn->AsLargeInt()), fd);
}

QString TLobExporter::WriteValue(int fd) {
  if (FLargeObjects)
    return WriteObject(fd);
  if (FLobColumn->IsNull()) {
    if (FTableOidColumn && !FLengthColumn->IsNull() && FLengthColumn->AsLargeInt() > SliceFrom())
      return Slices.Write(FTableOidColumn->AsString(), FCtidColumn->AsString(),
                          FLengthColumn->AsLargeInt(), fd);
    return QString();
  }
  const QByteArrayView raw = FLobColumn->RawData();
  // Straight from the received row, without a copy.
  if (raw.data()) {
    if (FChecksums.Active())
      FLastFile.Hash = TSha256::Of(raw);
    return TExportFiles::WriteAll(fd, raw.data(), raw.size());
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
