#include "ULobExporter.h"

#include <QFile>
#include <libpq-fe.h>
#include <sys/stat.h>

#include "UChecksumFile.h"
#include "UContentType.h"
#include "UDBDictionary.h"
#include "UException.h"
#include "UExportFolderPath.h"
#include "UExportStatements.h"
#include "UFileUtils.h"
#include "ULargeObjectColumn.h"
#include "ULobExportSession.h"
#include "ULog.h"
#include "ULogger.h"
#include "UPgBatch.h"
#include "UPgConnection.h"
#include "UPgError.h"
#include "UPgField.h"
#include "UPgParam.h"
#include "UPgQuery.h"
#include "UPgSession.h"
#include "UPgTypeMap.h"
#include "URegularFile.h"
#include "USha256.h"
#include "UStringUtils.h"
#include "UValueDigest.h"

void TLobExporter::SetSession(TTaskSession* session) {
  auto* exportSession = dynamic_cast<TLobExportSession*>(session);
  if (session && !exportSession)
    throw Exception(InvalidCastMessage());
  ExportSession = exportSession;
  Session = session;
}

TExportStatements TLobExporter::Statements() const {
  return TExportStatements(*ExportSession, *Catalog());
}

QString TLobExporter::BuildExportSelect() const {
  return Statements().BuildExportSelect();
}

bool TLobExporter::UsesQuery() const {
  return Statements().UsesQuery();
}

qint64 TLobExporter::SliceFrom() const {
  // A resumed run reads a value only for a file it writes: every value
  // comes apart from its row.
  return ExportSession->SkipSameSize ? -1 : LargeValueSize;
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
  if (UsesQuery() && Trim(s.Query).isEmpty())
    throw Exception(QStringLiteral("No query to export from is set."));
  // Rows per sub-folder below 1 would divide by zero on every row.
  if (s.SubFolderCreateType == 1 && s.SubCount < 1)
    throw Exception(QStringLiteral("The number of rows per sub-folder must be at least 1."));
  FFolderPath = TExportFolderPath(s.SubFolderPath, s.StripPrefix);
  FFixedExtensionText = StripLeadingDot(s.Ext);
  FFixedExtension = QFile::encodeName(CleanExtension(FFixedExtensionText));
  FLastExtension = FFixedExtensionText;
  FLastExtensionBytes = FFixedExtension;
  TExportFiles::CheckFolder(s.UnloadFolder);
  FFiles.Start(s.UnloadFolder);
  FLengthColumn = FTableOidColumn = FCtidColumn = FMissingColumn = FHeadColumn = nullptr;
  FHeadLength = -1;
  FChecksumsNamed = false;
  if (s.WriteChecksums)
    FChecksums.Begin();
  FPartsColumn = FPartColumn = FPartNoColumn = nullptr;
  FMissingObjects = 0;
  Slices.End();
  Objects.End();
  // Stop is heard between the slices or pieces of a large value too.
  Slices.KeepGoing = Objects.KeepGoing = [this] { return ContinueRecord(); };
  TPgQuery* q = DBQuery();
  FColumn = TExportColumn();
  if (!UsesQuery())
    LookUpColumn();
  FLargeObjects = IsLargeObjectColumn(*this, s, &FColumn);
  if (FLargeObjects) {
    OpenLargeObjectStream();
  } else if (CanSlice()) {
    QString snapshotId;
    OpenStream(Statements().BuildSlicedSelect(SliceFrom()), true, &snapshotId);
    if (snapshotId.isEmpty())
      throw Exception(QStringLiteral("The snapshot of the run could not be shared."));
    Slices.Start(q->Connection(), snapshotId, Catalog()->QualifiedName(s.Schema, s.Table),
                 Catalog()->QuoteName(s.LobField));
    FLengthColumn = q->FieldByName(QStringLiteral("sorvanto$length"));
    FTableOidColumn = q->FieldByName(QStringLiteral("sorvanto$tableoid"));
    FCtidColumn = q->FieldByName(QStringLiteral("sorvanto$ctid"));
    if (s.ExtType == 2)
      FHeadColumn = q->FieldByName(QStringLiteral("sorvanto$head"));
  } else {
    OpenValueStream();
  }
  if (s.NameType == 0)
    FNameColumn = q->FieldByName(s.NameField);
  if (s.ExtType == 0)
    FExtColumn = q->FieldByName(s.ExtField);
  if (s.SubFolderCreateType == 2)
    FSubFolderColumn = q->FieldByName(s.SubField);
  FLobColumn = FLargeObjects ? q->FieldByName(s.LobField) : ValueField();
  // Names of these types are their bytes, as the file system takes them
  // when the client encoding is UTF-8.
  FPlainNames =
      FNameColumn && q->Session().IsUtf8() &&
      (FNameColumn->TypeOid() == PgOid::Bytea || TPgTypeMap::IsRawText(FNameColumn->TypeOid()));
  // Small values are written behind while the next rows come, where no
  // rule needs a file written before the next row is read: a resumed run
  // looks at the files there, the checksums need each file's state, large
  // objects come apart, a sub-folder per row would wait at each row, and
  // an error limit stops at an exact row.
  FWriteBehind = !FLargeObjects && !s.SkipSameSize && !s.WriteChecksums &&
                 s.SubFolderCreateType != 2 && MaxErrorCount == 0;
}

TPgField* TLobExporter::ValueField() const {
  const TLobExportSession& s = *ExportSession;
  const TPgField* f = DBQuery()->FieldByName(s.LobField);
  if (f->TypeOid() == PgOid::Oid && s.LargeObject == TTaskSession::LargeObjectDetect)
    throw Exception(TLargeObjectColumn::NotDetectedMessage(s.LobField));
  return LobFieldByName(s.LobField);
}

void TLobExporter::OpenValueStream() {
  const TLobExportSession& s = *ExportSession;
  TPgQuery* q = DBQuery();
  q->Close();
  q->SetSQL(BuildExportSelect());
  q->Describe();
  const quint32 lobType = ValueField()->TypeOid();
  QStringList columns;
  for (int i = 0; i < q->FieldCount(); ++i)
    columns << q->Fields(i)->FieldName();
  // The files already there are compared by size: the size comes with each
  // row, computed by the server.
  const TExportStatements statements = Statements();
  const QString whole =
      s.SkipSameSize ? statements.BuildSizedSelect(lobType) : statements.BuildExportSelect();
  const QString parted = CanPart(lobType) ? TryPartedSelect(lobType, columns) : QString();
  qint64 total = CountRows;
  bool parts = false;
  if (!parted.isEmpty()) {
    // One look at the values' sizes, with the count: a run without a large
    // value keeps to whole values, which cost the server less per row.
    BeginSnapshot(!UsesQuery());
    parts = ProbeSizes(lobType, total);
    // Parallel workers would interleave the rows of the parts.
    if (parts && OwnsSnapshot())
      q->Connection()->ExecSimple("set local max_parallel_workers_per_gather = 0");
  }
  OpenStream(parts ? parted : whole, !UsesQuery(), nullptr, total);
  if (s.SkipSameSize)
    FLengthColumn = q->FieldByName(QStringLiteral("sorvanto$length"));
  if (parts) {
    FPartsColumn = q->FieldByName(QStringLiteral("sorvanto$parts"));
    FPartColumn = q->FieldByName(QStringLiteral("sorvanto$part"));
    FPartNoColumn = q->FieldByName(QStringLiteral("sorvanto$partno"));
  }
}

QString TLobExporter::TryPartedSelect(quint32 lobTypeOid, const QStringList& columns) {
  // A statement the wrapping does not suit (a data-modifying WITH, two
  // columns of one name) keeps to whole values.
  const QString parted =
      Statements().BuildPartedSelect(lobTypeOid, columns, LargeValueSize, PartSize);
  TPgQuery* q = DBQuery();
  TPgConnection* c = q->Connection();
  // A trial that fails must not end the run's transaction.
  const bool inRun = OwnsSnapshot();
  if (inRun)
    c->ExecSimple("savepoint sv_parted");
  try {
    q->SetSQL(parted);
    q->Describe();
    if (inRun)
      c->ExecSimple("release savepoint sv_parted");
    return parted;
  } catch (const EPgError& e) {
    if (!c || c->IsBroken())
      throw;
    if (inRun)
      c->ExecSimple("rollback to savepoint sv_parted; release savepoint sv_parted");
    TLog::GetGlobalLogger()->Info(QStringLiteral("Large values come whole: ") + e.Message());
    return QString();
  }
}

bool TLobExporter::ProbeSizes(quint32 lobTypeOid, qint64& total) {
  TPgConnection* c = DBQuery()->Connection();
  const QByteArray sql =
      c->Session().EncodeText(Statements().BuildProbeSelect(lobTypeOid, LargeValueSize));
  // A statement that cannot be counted must not end the run's transaction:
  // it runs under a savepoint, in one round trip with it.
  TPgBatch batch(*c);
  batch.Add("savepoint sv_probe");
  const int probe = batch.Add(sql);
  batch.Add("release savepoint sv_probe");
  batch.Run();
  try {
    const TPgResultPtr r = batch.Result(probe);
    total = QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong();
    return PQgetvalue(r.get(), 0, 1)[0] == 't';
  } catch (const EPgError& e) {
    c->ExecSimple("rollback to savepoint sv_probe; release savepoint sv_probe");
    TLog::GetGlobalLogger()->Info(QStringLiteral("Row count unknown: ") + e.Message());
    total = -1;
    return false;
  }
}

bool TLobExporter::CanPart(quint32 lobTypeOid) const {
  const TLobExportSession& s = *ExportSession;
  TPgConnection* c = DBQuery()->Connection();
  // Types whose file is their text (or bytes) exactly; a column used twice
  // would bring the whole value under its other name; inside a transaction
  // of the user's a failed trial would spoil it.
  const bool exact = lobTypeOid == PgOid::Bytea || lobTypeOid == PgOid::Text ||
                     lobTypeOid == PgOid::VarChar || lobTypeOid == PgOid::Json ||
                     lobTypeOid == PgOid::Jsonb;
  return exact && c && (PQtransactionStatus(c->Handle()) == PQTRANS_IDLE || OwnsSnapshot()) &&
         !(s.NameType == 0 && s.NameField == s.LobField) &&
         !(s.ExtType == 0 && s.ExtField == s.LobField) &&
         !(s.SubFolderCreateType == 2 && s.SubField == s.LobField);
}

void TLobExporter::Next() {
  TLobConverter::Next();
  // The parts of a value the record did not read (it failed, or its file
  // was there) are passed over.
  while (FPartNoColumn && HasNext() && FPartNoColumn->AsLargeInt() > 0)
    DBQuery()->Next();
}

QString TLobExporter::WriteParts(int fd) {
  const qint64 parts = FPartsColumn->AsLargeInt();
  for (qint64 n = 0;;) {
    const QByteArrayView raw = FPartColumn->RawData();
    if (const QString error = TExportFiles::WriteAll(fd, raw.data(), raw.size()); !error.isEmpty())
      return error;
    if (OnPart)
      OnPart(raw.size());
    if (++n == parts)
      return QString();
    DBQuery()->Next();
    if (!HasNext() || FPartNoColumn->AsLargeInt() != n)
      return QStringLiteral("Part %1 of %2 of the value did not come.").arg(n + 1).arg(parts);
  }
}

bool TLobExporter::IsLargeObjectColumn(TLobConverter& converter, const TLobExportSession& s,
                                       const TExportColumn* column) {
  if (s.LargeObject != TTaskSession::LargeObjectDetect)
    return s.LargeObject != 0;
  TPgQuery* q = converter.DBQuery();
  TPgConnection* c = q->Connection();
  if (!c)
    throw Exception(QStringLiteral("There is no database connection."));
  const TExportStatements statements(s, *converter.Catalog());
  if (!statements.UsesQuery())
    return column && column->Found
               ? column->IsLargeObjects(*c)
               : TLargeObjectColumn::Detect(
                     *c, converter.Catalog()->QualifiedName(s.Schema, s.Table), s.LobField);
  // A query's column is one when it comes straight from such a column.
  q->Close();
  q->SetSQL(statements.BuildExportSelect());
  q->Describe();
  const TPgField* f = q->FieldByName(s.LobField);
  return f->TypeOid() == PgOid::Oid &&
         TLargeObjectColumn::Detect(*c, f->TableOid(), f->TableColumn());
}

void TLobExporter::OpenLargeObjectStream() {
  const TLobExportSession& s = *ExportSession;
  TPgQuery* q = DBQuery();
  q->Close();
  bool oid = FColumn.OidType;
  if (!FColumn.Found) {
    q->SetSQL(BuildExportSelect());
    q->Describe();
    oid = q->FieldByName(s.LobField)->TypeOid() == PgOid::Oid;
  }
  // Only an oid names an object; other numbers would name any object.
  if (!oid)
    throw Exception(QStringLiteral("The column \"%1\" holds no large-object references: it is "
                                   "no oid column.")
                        .arg(s.LobField));
  QString snapshotId;
  // Small objects come whole with their rows; a resumed run reads an
  // object only for a file it writes, its head serving the type alone.
  FHeadLength = s.SkipSameSize ? -1 : HeadSize;
  if (s.ExtType == 2)
    FHeadLength = qMax<qint64>(FHeadLength, TContentType::HeadSize);
  OpenStream(Statements().BuildLargeObjectSelect(FHeadLength), !UsesQuery(), &snapshotId);
  // The objects are read on a second connection, which must see what the
  // rows see.
  if (snapshotId.isEmpty())
    throw Exception(QStringLiteral("Large objects can be exported only while the connection is "
                                   "not inside a transaction of its own."));
  Objects.Start(q->Connection(), snapshotId);
  FMissingColumn = q->FieldByName(QStringLiteral("sorvanto$missing"));
  FHeadColumn = FHeadLength < 0 ? nullptr : q->FieldByName(QStringLiteral("sorvanto$head"));
}

bool TLobExporter::CanSlice() const {
  const TLobExportSession& s = *ExportSession;
  // A column used twice would bring the whole value under its other name;
  // the slices are read in the run's own snapshot. Text columns keep to
  // the whole value.
  return !UsesQuery() && OwnsSnapshot() && FColumn.Sliceable &&
         !(s.NameType == 0 && s.NameField == s.LobField) &&
         !(s.ExtType == 0 && s.ExtField == s.LobField) &&
         !(s.SubFolderCreateType == 2 && s.SubField == s.LobField);
}

void TLobExporter::LookUpColumn() {
  const TLobExportSession& s = *ExportSession;
  TPgQuery* q = DBQuery();
  TPgConnection* c = q->Connection();
  if (!c)
    throw Exception(QStringLiteral("There is no database connection."));
  q->Close();
  // The column's facts and the run's snapshot in one round trip.
  TPgBindings names;
  names.AddText(c->Session().EncodeText(Catalog()->QualifiedName(s.Schema, s.Table)));
  names.AddText(c->Session().EncodeText(s.LobField));
  TPgBatch batch(*c);
  BeginSnapshot(true, batch);
  const int asked = TExportColumn::Ask(batch, names);
  batch.Run();
  SnapshotBegun(batch);
  FColumn = TExportColumn::From(*c, batch.Result(asked));
}

void TLobExporter::AfterLoop() {
  TakeWritten(true);
  if (!FChecksums.Active())
    return;
  // The list would take the place of the row's file.
  if (FChecksumsNamed)
    throw Exception(QStringLiteral("A row's file is named %1 in the export folder: the checksums "
                                   "were not written.")
                        .arg(QLatin1String(TChecksumFile::FileName)));
  FChecksums.Commit(FFiles);
}

void TLobExporter::AfterRun() {
  // What was queued is written and told before the run ends.
  TakeWritten(true);
  FWriter.reset();
  // A run that failed leaves no list that claims to be whole.
  FChecksums.Abandon();
  FFiles.Close();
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
  try {
    SaveCurrentLob();
  } catch (...) {
    // The rows before this one are told of first.
    TakeWritten(true);
    throw;
  }
  if (FChecksums.Active())
    AddChecksum();
}

void TLobExporter::AddChecksum() {
  const QByteArray relative = FLastFile.Sub.isEmpty()
                                  ? FLastFile.Name
                                  : QFile::encodeName(FLastFile.Sub) + '/' + FLastFile.Name;
  FChecksumsNamed = FChecksumsNamed || relative == TChecksumFile::FileName;
  QByteArray hash = FLastFile.Hash;
  // A value that did not pass through memory whole is hashed as the file
  // holds it.
  if (hash.isEmpty()) {
    const QString path = LastPath();
    TRegularFile file(QFile::encodeName(path), path);
    hash = TValueDigest::Of(file, 0).Hashes;
  }
  FChecksums.Add(relative, hash, FLastFile.Rewritten);
}

namespace {

// A failure to save the row's file, as the log has always told it.
QString SaveFailureText(const QString& message) {
  return message + QStringLiteral(". On Save LOB to file.");
}

Exception SaveFailure(const std::exception& e) {
  return Exception(SaveFailureText(ExceptionMessage(e)));
}

} // namespace

QString TLobExporter::LastPath() const {
  return FFiles.PathOf(FLastFile.Name);
}

bool TLobExporter::WriteBehind(const QByteArray& name) {
  if (!FWriteBehind)
    return false;
  // Values that come whole with their rows; NULL and empty ones, rare,
  // keep to the rules of WriteValue.
  const QByteArrayView raw = FLobColumn->RawData();
  if (!raw.data() || raw.isEmpty() || raw.size() > TExportWriter::MaxValueSize ||
      (FPartColumn && !FPartColumn->IsNull()))
    return false;
  if (!FWriter) {
    FWriter = std::make_unique<TExportWriter>(FFiles);
    // Without a thread of its own the run writes each file itself.
    if (!FWriter->Start()) {
      FWriter.reset();
      FWriteBehind = false;
      return false;
    }
  }
  FWriter->Add({RecordNo(), name, raw.toByteArray()});
  return true;
}

void TLobExporter::TakeWritten(bool wait) {
  if (!FWriter)
    return;
  qint64 errors = 0;
  for (const TExportWriter::TDone& done : FWriter->Take(wait)) {
    if (!done.Error.isEmpty()) {
      ++Status()->Errors;
      ++errors;
      HandleError(QStringLiteral("Serial: ") + QString::number(done.Serial),
                  SaveFailureText(done.Error));
    } else if (done.Rewritten) {
      NoteRewrite(FFiles.PathOf(done.Name), done.Serial);
    }
  }
  // The rows were counted as converted when they were queued.
  if (errors > 0)
    Status()->Converted = std::max<qint64>(0, Status()->Converted - errors);
}

void TLobExporter::SaveCurrentLob() {
  const TLobExportSession& s = *ExportSession;
  const QByteArray name = CurrentFileName();
  const QString sub = CurrentSubFolder();
  // Files written behind go to the folder they were queued for.
  TakeWritten(sub != FLastFile.Sub);
  FLastFile.Sub = sub;
  FLastFile.Name = name;
  FLastFile.Hash.clear();
  FLastFile.Rewritten = false;
  try {
    FFiles.EnterFolder(sub);
  } catch (const std::exception& e) {
    throw SaveFailure(e);
  }
  if (s.SkipSameSize && HasFileOfValueSize(name)) {
    // The file stays, but what the run would have said about it is said.
    ++Status()->Skipped;
    if (FFiles.Keep(name))
      NoteRewrite(LastPath());
    if (FLargeObjects)
      NoteEmptyObject(LastPath());
    return;
  }
  if (WriteBehind(name))
    return;
  // The files queued before this one are written first.
  TakeWritten(true);
  bool rewritten = false;
  try {
    rewritten = FFiles.Save(name, [this](int fd) { return WriteValue(fd); });
  } catch (const std::exception& e) {
    throw SaveFailure(e);
  }
  FLastFile.Rewritten = rewritten;
  if (rewritten)
    NoteRewrite(LastPath());
  if (FLargeObjects)
    NoteEmptyObject(LastPath());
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

bool TLobExporter::HasFileOfValueSize(const QByteArray& fileName) {
  // NULL gives an empty file, and so does a reference to no object.
  qint64 size = 0;
  if (!FLargeObjects)
    size = FLengthColumn->IsNull() ? 0 : FLengthColumn->AsLargeInt();
  else if (!FLobColumn->IsNull() && !FMissingColumn->AsBoolean())
    size = Objects.Size(quint32(FLobColumn->AsLargeInt()));
  struct stat st;
  return FFiles.Stat(fileName, st) && S_ISREG(st.st_mode) && qint64(st.st_size) == size;
}

QString TLobExporter::WriteObject(int fd) {
  if (FLobColumn->IsNull() || FMissingColumn->AsBoolean())
    return QString();
  const auto oid = quint32(FLobColumn->AsLargeInt());
  // Without its head (an object this user may not read) the object is
  // asked for on its own, and fails alone.
  if (!FHeadColumn || FHeadColumn->IsNull())
    return Objects.Write(oid, fd);
  const QByteArrayView head = FHeadColumn->RawData();
  const qint64 first = qMin<qint64>(head.size(), FHeadLength);
  if (const QString error = TExportFiles::WriteAll(fd, head.data(), first); !error.isEmpty())
    return error;
  // One byte more than the head: the object goes on.
  return head.size() > FHeadLength ? Objects.Write(oid, fd, FHeadLength) : QString();
}

QString TLobExporter::WriteValue(int fd) {
  if (FLargeObjects)
    return WriteObject(fd);
  if (FPartColumn && !FPartColumn->IsNull())
    return WriteParts(fd);
  // Most values have bytes: then the row need not be asked whether it is
  // NULL.
  const QByteArrayView raw = FLobColumn->RawData();
  if (raw.isEmpty() && FLobColumn->IsNull()) {
    if (FTableOidColumn && !FLengthColumn->IsNull() && FLengthColumn->AsLargeInt() > SliceFrom())
      return Slices.Write(FTableOidColumn->AsString(), FCtidColumn->AsString(),
                          FLengthColumn->AsLargeInt(), fd);
    return QString();
  }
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

void TLobExporter::NoteRewrite(const QString& path, qint64 serial) {
  ++FRewritten;
  Status()->Message = QStringLiteral("Serial: %1. The file %2 was written before in this run; "
                                     "this row's value replaces it.")
                          .arg(serial < 0 ? RecordNo() : serial)
                          .arg(path);
  TConvertStatus::Fire(Status()->OnMessage);
}
