#include "ULobImporter.h"

#include "UDBDictionary.h"
#include "UDateFormatDetector.h"
#include "UDateFormatParser.h"
#include "UException.h"
#include "UFileUtils.h"
#include "UFolderScanner.h"
#include "UImportPipeline.h"
#include "ULargeObjectBatch.h"
#include "ULargeObjectColumn.h"
#include "ULargeObjectLoader.h"
#include "ULobImportSession.h"
#include "ULobStreamLoader.h"
#include "UNameLookup.h"
#include "UPgConnection.h"
#include "UPgError.h"
#include "UPgField.h"
#include "UPgParam.h"
#include "UPgQuery.h"
#include "UPgTypeMap.h"
#include "URegularFile.h"
#include "UStringUtils.h"

namespace {

const QLatin1String TruncationMessage("CLI0109E  String data right truncation. SQLSTATE=22001");
const QLatin1String TruncationState("22001");

// Letters, digits and "_", not starting with a digit: a name that can
// stand in the statement as a ":name" marker as it is.
bool IsPlainName(const QString& name) {
  if (name.isEmpty() || name[0].isDigit())
    return false;
  for (QChar c : name)
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
          c == u'_'))
      return false;
  return true;
}

} // namespace

TLobImporter::TLobImporter(TDBObjectFactory* factory) : TLobConverter(factory) {}

TLobImporter::~TLobImporter() = default;

void TLobImporter::SetSession(TTaskSession* session) {
  auto* importSession = dynamic_cast<TLobImportSession*>(session);
  if (session && !importSession)
    throw Exception(InvalidCastMessage());
  ImportSession = importSession;
  Session = session;
}

bool TLobImporter::IsNumericKind(TFieldType kind) {
  switch (kind) {
  case ftSmallint:
  case ftInteger:
  case ftLargeint:
  case ftFloat:
  case ftCurrency:
    return true;
  default:
    return false;
  }
}

bool TLobImporter::IsDateKind(TFieldType kind) {
  return kind == ftDate || kind == ftTime || kind == ftDateTime;
}

QString TLobImporter::NameValueOf(const QString& fileName, TFieldType nameKind,
                                  bool includeNameExt) {
  const qsizetype firstDot = fileName.indexOf(u'.');
  if (firstDot < 0)
    return fileName;
  // A date may hold dots of its own (2020.01.31.jpg, 31.01.2020.jpg): only
  // an extension goes, or the name would be read as another date; a name
  // without one (2020.01.31) stays whole.
  if (IsDateKind(nameKind)) {
    const qsizetype lastDot = fileName.lastIndexOf(u'.');
    if (includeNameExt || !IsExtension(QStringView(fileName).mid(lastDot + 1)))
      return fileName;
    return fileName.left(lastDot);
  }
  if (IsNumericKind(nameKind) || !includeNameExt)
    return fileName.left(firstDot);
  return fileName;
}

bool TLobImporter::IsExtension(QStringView part) {
  bool letter = false;
  for (QChar c : part) {
    if (c.isSpace())
      return false;
    letter = letter || c.isLetter();
  }
  return letter;
}

QString TLobImporter::FolderOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  if (slash < 0)
    return QString();
  return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

bool TLobImporter::UsesFolderField() const {
  const TLobImportSession& s = *ImportSession;
  return !s.FolderField.isEmpty() && s.FolderField != s.NameField;
}

TLobImporter::TParamNames TLobImporter::ParamNames() const {
  const TLobImportSession& s = *ImportSession;
  TParamNames names{s.NameField, s.LobField, UsesFolderField() ? s.FolderField : QString()};
  // Column names go into the statement only as quoted names; a marker is
  // bare text, so a name that is no plain word (or that the markers would
  // take for another, as they ignore letter case) gets a marker of ours.
  QStringList used{names.Name.toLower(), names.Lob.toLower()};
  if (!names.Folder.isEmpty())
    used << names.Folder.toLower();
  bool plain = used.removeDuplicates() == 0;
  for (const QString& n : used)
    plain = plain && IsPlainName(n);
  if (!plain)
    names = {QStringLiteral("p1"), QStringLiteral("p2"),
             names.Folder.isEmpty() ? QString() : QStringLiteral("p3")};
  return names;
}

QString TLobImporter::BuildInsertSql(const QString& lobValue) const {
  const TLobImportSession& s = *ImportSession;
  const TDBDictionary* catalog = Catalog();
  const TParamNames p = ParamNames();
  QString columns = catalog->QuoteName(s.NameField) + u',' + catalog->QuoteName(s.LobField);
  QString values =
      u':' + p.Name + u',' + (lobValue.isEmpty() ? QStringLiteral(":") + p.Lob : lobValue);
  if (!p.Folder.isEmpty()) {
    columns += u',' + catalog->QuoteName(s.FolderField);
    values += QStringLiteral(",:") + p.Folder;
  }
  return QStringLiteral("insert into ") + catalog->QualifiedName(s.Schema, s.Table) +
         QStringLiteral(" (") + columns + QStringLiteral(") values (") + values + u')';
}

QString TLobImporter::BuildUpdateSql(const QString& lobValue) const {
  const TLobImportSession& s = *ImportSession;
  const TDBDictionary* catalog = Catalog();
  const TParamNames p = ParamNames();
  QString sql = QStringLiteral("update ") + catalog->QualifiedName(s.Schema, s.Table) +
                QStringLiteral(" set ") + catalog->QuoteName(s.LobField) + QStringLiteral(" = ") +
                (lobValue.isEmpty() ? QStringLiteral(":") + p.Lob : lobValue);
  if (!p.Folder.isEmpty())
    sql += u',' + catalog->QuoteName(s.FolderField) + QStringLiteral(" = :") + p.Folder;
  return sql + QStringLiteral(" where ") + catalog->QuoteName(s.NameField) +
         QStringLiteral(" = :") + p.Name;
}

void TLobImporter::ProbeColumns() {
  const TLobImportSession& s = *ImportSession;
  const TDBDictionary* catalog = Catalog();
  TPgQuery* q = DBQuery();
  q->Close();
  q->SetUniDirectional(false);
  q->SetFetchAll(true);
  q->SetSQL(QStringLiteral("select ") + catalog->QuoteName(s.LobField) + u',' +
            catalog->QuoteName(s.NameField) + QStringLiteral(" from ") +
            catalog->QualifiedName(s.Schema, s.Table) + QStringLiteral(" where 1=0"));
  q->Open();
  LobKind = q->Fields(0)->DataType();
  NameKind = q->Fields(1)->DataType();
  FNameTypeOid = q->Fields(1)->TypeOid();
  FStreamLoader.reset();
  FObjectLoader.reset();
  FLargeObjects = IsLargeObjectColumn(q->Fields(0));
  if (FLargeObjects) {
    FLobAsText = false;
    FObjectLoader = std::make_unique<TLargeObjectLoader>();
  } else {
    CheckLobType(q->Fields(0));
  }
  if (!FLargeObjects && TLobStreamLoader::CanStream(q->Fields(0)->TypeOid()))
    FStreamLoader = std::make_unique<TLobStreamLoader>(
        q->Connection(), q->Fields(0)->TypeOid(),
        QStringLiteral("select ") + catalog->QuoteName(s.LobField) + QStringLiteral(" from ") +
            catalog->QualifiedName(s.Schema, s.Table));
  q->Close();
  DetectedFormat.clear();
}

bool TLobImporter::IsLargeObjectColumn(const TPgField* lob) const {
  const TLobImportSession& s = *ImportSession;
  const bool isOid = lob->TypeOid() == PgOid::Oid;
  if (s.LargeObject == TTaskSession::LargeObjectDetect)
    return isOid &&
           TLargeObjectColumn::Detect(*DBQuery()->Connection(),
                                      Catalog()->QualifiedName(s.Schema, s.Table), s.LobField);
  // Only an oid names an object; other numbers would name any object.
  if (s.LargeObject != 0 && !isOid)
    throw Exception(QStringLiteral("The column \"%1\" holds no large-object references: it is "
                                   "no oid column.")
                        .arg(s.LobField));
  return s.LargeObject != 0;
}

void TLobImporter::CheckLobType(const TPgField* lob) {
  // A result column of a domain carries the domain's base type.
  switch (lob->TypeOid()) {
  case PgOid::Bytea:
    FLobAsText = false;
    return;
  case PgOid::Text:
  case PgOid::VarChar:
  case PgOid::BpChar:
  case PgOid::Json:
  case PgOid::Jsonb:
  case PgOid::Xml:
    FLobAsText = true;
    return;
  default:
    break;
  }
  // Any other type would take the file's bytes as its own binary form and
  // store garbage ("abcd" as the integer 1633837924).
  const QVariant type = DBQuery()->Connection()->SelectValue(
      QStringLiteral("select pg_catalog.format_type($1::oid, null)"), {qint64(lob->TypeOid())});
  throw Exception(QStringLiteral("The column \"%1\" is of type %2: files can be imported only "
                                 "into bytea or text columns (text, varchar, char, json, jsonb, "
                                 "xml).")
                      .arg(ImportSession->LobField, type.toString()));
}

void TLobImporter::ScanFolder() {
  const TLobImportSession& s = *ImportSession;
  const QString ext = StripLeadingDot(s.Ext);
  QString folder = s.LoadFolder;
  while (folder.size() > 1 && folder.endsWith(u'/'))
    folder.chop(1);
  FScanner->Reset();
  FScanner->Folder = folder == QLatin1String("/") ? folder : folder + u'/';
  FScanner->Mask = s.Ext.isEmpty() ? QStringLiteral("*.*") : QStringLiteral("*.") + ext;
  FScanner->Recursive = s.IncludeSubFolder;
  FScanner->Scan();
}

void TLobImporter::BeforeRun() {
  if (!ImportSession)
    throw Exception(QStringLiteral("No import session is set."));
  Session = ImportSession;
  SaveRecentSession();
  RecordIndex = 0;
  FUnmatched = 0;
  FAmbiguous = 0;
  FImported = 0;
  // Without a folder the files would come from the file system's root.
  if (Trim(ImportSession->LoadFolder).isEmpty())
    throw Exception(QStringLiteral("No folder to import from is set."));
  FScanner = std::make_unique<TFolderScanner>();
  FDateParser = std::make_unique<TDateFormatParser>();
  ProbeColumns();
}

void TLobImporter::Start() {
  TPgQuery* q = DBQuery();
  q->SetSQL(ImportSession->ImportType != 0 ? BuildUpdateSql() : BuildInsertSql());
  // Planned once for all files; a statement the server cannot run ends the
  // run here, not once per file.
  q->Prepare();
  FParams = ParamNames();
  q->ParamByName(FParams.Lob).SetParamType(ptInput);
  FLookup.reset();
  FStored.clear();
  FLookedUpFrom = 0;
  FPipeline.reset();
  FSentNames.clear();
  FObjectBatch.reset();
  if (FLargeObjects)
    // Objects are written by calls that cannot run in a pipeline: such
    // files are batched by transactions alone.
    FObjectBatch = std::make_unique<TLargeObjectBatch>(*q->Connection(), ImportSession->BatchCommit,
                                                       ImportSession->BatchFiles,
                                                       qint64(ImportSession->BatchMiB) << 20);
  else if (ImportSession->BatchCommit) {
    FPipeline = std::make_unique<TImportPipeline>(q->Connection(), q->PreparedName());
    FPipeline->OnDone = [this](qint64 file, qint64 rows) { FileDone(file, rows); };
    FPipeline->OnFailed = [this](qint64 file, const QString& message, const QString& state) {
      FileFailed(file, message, state);
    };
    FPipeline->OnResend = [this](qint64 file) { Resend(file); };
  }
  if (ImportSession->SkipExistingNames && ImportSession->ImportType == 0)
    FLookup = std::make_unique<TNameLookup>(
        q->Connection(), Catalog()->QualifiedName(ImportSession->Schema, ImportSession->Table),
        Catalog()->QuoteName(ImportSession->NameField), FNameTypeOid);
  ScanFolder();
  TLobConverter::Start();
}

void TLobImporter::Finish() {
  // A batched run learns the last files' outcomes when it commits, after
  // the last record was counted.
  if (FPipeline)
    Status()->Converted = qMax<qint64>(0, RecordIndex - Status()->Errors);
  QStringList notes;
  if (FUnmatched > 0)
    notes << QStringLiteral("%1 files matched no row.").arg(FUnmatched);
  if (FAmbiguous > 0)
    notes << QStringLiteral("%1 files matched more than one row.").arg(FAmbiguous);
  if (Status()->Skipped > 0)
    notes << QStringLiteral("%1 files were skipped: their name is already in the column \"%2\".")
                 .arg(Status()->Skipped)
                 .arg(ImportSession->NameField);
  // The filter is what the task asked for, so these are no failure; the
  // count shows a misspelt extension at once.
  if (FScanner && FScanner->FilteredOut > 0)
    notes << QStringLiteral("%1 files did not match the extension.").arg(FScanner->FilteredOut);
  Status()->SummaryNote = notes.join(u' ');
  TLobConverter::Finish();
}

void TLobImporter::AfterLoop() {
  if (FObjectBatch) {
    try {
      FObjectBatch->Commit();
    } catch (const std::exception&) {
      CheckConnection();
      throw;
    }
  }
  if (!FPipeline)
    return;
  try {
    FPipeline->Commit();
  } catch (const std::exception&) {
    CheckConnection();
    throw;
  }
}

void TLobImporter::AfterRun() {
  // A batch the run did not commit is not kept.
  FPipeline.reset();
  FObjectBatch.reset();
  FSentNames.clear();
  FLookup.reset();
  FStored.clear();
  FStreamLoader.reset();
  FObjectLoader.reset();
  FDateParser.reset();
  FScanner.reset();
  TLobConverter::AfterRun();
  // The last file's bytes are not kept until the next run.
  TPgParams& params = DBQuery()->Params();
  for (int i = 0; i < params.Count(); ++i)
    params[i].Clear();
}

bool TLobImporter::HasNext() {
  return FScanner && RecordIndex < FScanner->FileCount;
}

void TLobImporter::Next() {
  ++RecordIndex;
}

void TLobImporter::CountTotal() {
  Status()->Total = FScanner->FileCount;
}

void TLobImporter::ConvertOneRecord() {
  TLobConverter::ConvertOneRecord();
  CheckConnection();
  const TLobImportSession& s = *ImportSession;
  if (FObjectBatch) {
    try {
      FObjectBatch->CommitIfFull();
    } catch (const std::exception&) {
      CheckConnection();
      throw;
    }
  }
  if (FPipeline && (FPipeline->BatchFiles() >= s.BatchFiles ||
                    FPipeline->BatchBytes() >= qint64(s.BatchMiB) << 20)) {
    try {
      FPipeline->Commit();
    } catch (const std::exception&) {
      CheckConnection();
      throw;
    }
  }
}

void TLobImporter::CheckConnection() {
  // Without a server every later file would fail the same way.
  TPgConnection* c = DBQuery()->Connection();
  if (!c || !c->IsBroken())
    return;
  const qint64 count = FScanner->FileCount;
  const bool batched = FPipeline || (FObjectBatch && FObjectBatch->Batched());
  if (!batched)
    throw Exception(QStringLiteral("The connection to the server was lost; the run stopped after "
                                   "%1 of %2 files were imported.")
                        .arg(FImported)
                        .arg(count));
  // Files go in list order: those up to the last commit are kept.
  const qint64 through =
      FPipeline ? FPipeline->CommittedThrough() : FObjectBatch->CommittedThrough();
  QString message = QStringLiteral("The connection to the server was lost; the run stopped. ");
  if (through < 0)
    message +=
        QStringLiteral("No file was committed: none of the %1 files was imported.").arg(count);
  else
    message += QStringLiteral("Committed: the first %1 of %2 files, up to and including \"%3\" "
                              "(less any reported as failed). Not imported: the other %4 files, "
                              "from \"%5\" on.")
                   .arg(through + 1)
                   .arg(count)
                   .arg(FScanner->Files[through].Path)
                   .arg(count - through - 1)
                   .arg(through + 1 < count ? FScanner->Files[through + 1].Path : QString());
  const qint64 doubt = FPipeline ? FPipeline->InDoubtThrough() : FObjectBatch->InDoubtThrough();
  if (doubt > through)
    message += QStringLiteral(" The connection was lost while the files from \"%1\" to \"%2\" "
                              "were being committed: whether they are in the table is unknown.")
                   .arg(FScanner->Files[through + 1].Path, FScanner->Files[doubt].Path);
  throw Exception(message);
}

void TLobImporter::FileDone(qint64 file, qint64 rows) {
  ++FImported;
  const QString nameValue = FSentNames.take(file);
  if (ImportSession->ImportType != 0 && rows == 0)
    ReportUnmatched(FScanner->Files[file].Path, nameValue);
  else if (ImportSession->ImportType != 0 && rows > 1)
    ReportAmbiguous(FScanner->Files[file].Path, nameValue, rows);
}

void TLobImporter::FileFailed(qint64 file, const QString& message, const QString& sqlState) {
  FSentNames.remove(file);
  ++Status()->Errors;
  const QString path = FScanner->Files[file].Path;
  HandleError(sqlState == TruncationState ? path + QStringLiteral("\r\nThe LOB file size is big "
                                                                  "then LOB Max Column Size.\r\n")
                                          : path,
              message);
}

void TLobImporter::Resend(qint64 file) {
  // Without a server the file stays with those not imported.
  if (DBQuery()->Connection()->IsBroken())
    return;
  // The file's turn again, as when it came first.
  const qint64 current = RecordIndex;
  RecordIndex = file;
  try {
    ImportOneFile(FScanner->Files[file]);
  } catch (const std::exception& e) {
    ++Status()->Errors;
    HandleError(ErrorContext(e), e);
  }
  RecordIndex = current;
}

void TLobImporter::ConvertCurrentRecord() {
  const TScannedFile& file = FScanner->Files[RecordIndex];
  if (!file.Problem.isEmpty())
    throw Exception(file.Problem);
  ImportOneFile(file);
}

QString TLobImporter::ErrorContext(const std::exception& error) {
  const QString path = FScanner->Files[RecordIndex].Path;
  const auto* pgError = dynamic_cast<const EPgError*>(&error);
  if ((pgError && pgError->SqlState() == TruncationState) ||
      ExceptionMessage(error).contains(TruncationMessage))
    return path + QStringLiteral("\r\nThe LOB file size is big then LOB Max Column Size.\r\n");
  return path;
}

QString TLobImporter::NameParamText(const QString& nameValue, QString& format,
                                    QString* compared) const {
  if (compared)
    *compared = nameValue;
  if (IsNumericKind(NameKind)) {
    const QString digits = QString(nameValue).remove(u'_');
    qint64 number = 0;
    if (!TryStrToInt64(digits, number))
      throw Exception(u'"' + digits + QStringLiteral("\" can not insert to field \"") +
                      ImportSession->NameField + u'"');
    if (compared)
      *compared = digits;
    return QString::number(number);
  }
  if (IsDateKind(NameKind)) {
    QString f = format;
    if (f.isEmpty()) {
      f = FDateParser->DetectFormat(nameValue);
      // A name of no known layout fails alone; the next file may set it.
      if (f != QLatin1String(CannotDetectFormat))
        format = f;
    }
    return FDateParser->ParseDateTime(nameValue, f).ToSqlText();
  }
  return nameValue;
}

QString TLobImporter::SetNameParam(const QString& nameValue) {
  TPgParam& param = DBQuery()->ParamByName(FParams.Name);
  QString compared;
  const QString text = NameParamText(nameValue, DetectedFormat, &compared);
  if (IsNumericKind(NameKind))
    param.SetAsInteger(text.toLongLong());
  else
    param.SetAsString(text);
  return compared;
}

QString TLobImporter::FileNameOf(const TScannedFile& file) const {
  const qsizetype slash = file.NativePath.lastIndexOf('/');
  return StorableText(file.NativePath.mid(slash + 1),
                      file.Path.mid(file.Path.lastIndexOf(u'/') + 1), "file name");
}

bool TLobImporter::AlreadyStored() {
  if (!FLookup)
    return false;
  if (RecordIndex < FLookedUpFrom || RecordIndex >= FLookedUpFrom + qint64(FStored.size()))
    LookUpFrom(RecordIndex);
  return FStored[RecordIndex - FLookedUpFrom];
}

void TLobImporter::LookUpFrom(qint64 first) {
  const qint64 end = qMin<qint64>(first + LookupBatch, FScanner->FileCount);
  QStringList values;
  std::vector<int> at; // index into values, -1 for a file that will fail anyway
  // The date layout is learnt as the files' turns would learn it.
  QString format = DetectedFormat;
  for (qint64 i = first; i < end; ++i) {
    const TScannedFile& file = FScanner->Files[i];
    try {
      if (!file.Problem.isEmpty())
        throw Exception(file.Problem);
      const QString nameValue =
          NameValueOf(FileNameOf(file), NameKind, ImportSession->IncludeNameExt);
      const QString text = NameParamText(nameValue, format);
      at.push_back(int(values.size()));
      values << text;
    } catch (const std::exception&) {
      at.push_back(-1);
    }
  }
  if (FPipeline)
    FPipeline->Pause();
  const std::vector<bool> stored = FLookup->Stored(values);
  FLookedUpFrom = first;
  FStored.assign(at.size(), false);
  for (size_t k = 0; k < at.size(); ++k)
    FStored[k] = at[k] >= 0 && stored[at[k]];
}

QString TLobImporter::StorableText(const QByteArray& native, const QString& shown,
                                   const char* what) const {
  bool valid = false;
  const QString text = TFolderScanner::ShownName(native, &valid);
  const TPgSession& session = DBQuery()->Session();
  if (valid && session.IsUtf8())
    return text;
  // Another client encoding may lack characters of the name.
  const QByteArray encoded = session.EncodeText(text);
  if (valid && session.DecodeText(encoded.constData(), encoded.size()) == text)
    return text;
  throw Exception(QStringLiteral("The %1 \"%2\" cannot be stored as text (it is no valid text in "
                                 "the client encoding %3); the file was not imported.")
                      .arg(QLatin1String(what), shown, session.ClientEncoding));
}

void TLobImporter::ImportOneFile(const TScannedFile& file) {
  const TLobImportSession& s = *ImportSession;
  TPgQuery* q = DBQuery();
  if (AlreadyStored()) {
    ++Status()->Skipped;
    return;
  }
  const QString fileName = FileNameOf(file);
  const QString nameValue = SetNameParam(NameValueOf(fileName, NameKind, s.IncludeNameExt));
  if (!FParams.Folder.isEmpty())
    q->ParamByName(FParams.Folder)
        .SetAsString(FolderOf(StorableText(file.NativePath, file.Path, "path")));
  TRegularFile f(file.NativePath, file.Path);
  if (FLargeObjects) {
    // The file travels in pieces, never in one message.
    Settle(file.Path, nameValue, ImportAsObject(f));
    return;
  }
  // The server drops the connection for a message over its limit: such a
  // file fails alone, before it is read.
  q->ParamByName(FParams.Lob).Clear();
  // The other values (a name, a folder) are short: only a file near the
  // limit needs the message measured.
  const qint64 largest = f.Size() < TPgBindings::MaxMessageLength / 2
                             ? TPgBindings::MaxMessageLength
                             : TPgBindings::MaxMessageLength - q->BindMessageLength();
  if (f.Size() > largest)
    throw Exception(QStringLiteral("The file is too large to import: %1 bytes; a value sent to "
                                   "the server can hold at most %2 bytes here.")
                        .arg(f.Size())
                        .arg(largest));
  qint64 rows = 0;
  if (FStreamLoader && f.Size() >= TLobStreamLoader::Threshold) {
    const QString lob = TLobStreamLoader::ValueExpression();
    const QString sql = s.ImportType != 0 ? BuildUpdateSql(lob) : BuildInsertSql(lob);
    if (FPipeline)
      FPipeline->RunAlone([&] { rows = FStreamLoader->Import(f, sql, *q); });
    else
      rows = FStreamLoader->Import(f, sql, *q);
  } else {
    LoadLobParam(f);
    if (FPipeline) {
      // The outcome comes with a later reply (FileDone, FileFailed).
      TPgBindings values;
      values.AddParams(q->Params(), q->Session());
      FSentNames.insert(RecordIndex, nameValue);
      FPipeline->Send(RecordIndex, f.Size(), values);
      return;
    }
    rows = q->Execute();
  }
  Settle(file.Path, nameValue, rows);
}

void TLobImporter::Settle(const QString& path, const QString& nameValue, qint64 rows) {
  ++FImported;
  if (ImportSession->ImportType != 0 && rows == 0)
    ReportUnmatched(path, nameValue);
  else if (ImportSession->ImportType != 0 && rows > 1)
    ReportAmbiguous(path, nameValue, rows);
}

qint64 TLobImporter::ImportAsObject(TRegularFile& file) {
  TPgQuery* q = DBQuery();
  qint64 rows = 0;
  FObjectBatch->Run(RecordIndex, file.Size(), [&] {
    q->ParamByName(FParams.Lob).SetAsInteger(qint64(FObjectLoader->Load(*q->Connection(), file)));
    rows = q->Execute();
  });
  return rows;
}

void TLobImporter::LoadLobParam(TRegularFile& file) {
  TPgParam& lob = DBQuery()->ParamByName(FParams.Lob);
  if (FLobAsText)
    lob.SetAsEncodedText(file.ReadAll());
  else
    lob.SetAsBytes(file.ReadAll(), LobKind);
}

void TLobImporter::ReportAmbiguous(const QString& path, const QString& nameValue, qint64 rows) {
  ++FAmbiguous;
  Status()->Message = path + QStringLiteral("\r\n%1 rows match \"").arg(rows) + nameValue + u'"';
  TConvertStatus::Fire(Status()->OnMessage);
}

void TLobImporter::ReportUnmatched(const QString& path, const QString& nameValue) {
  ++FUnmatched;
  Status()->Message = path + QStringLiteral("\r\nno row matches \"") + nameValue +
                      QStringLiteral("\" in field \"") + ImportSession->NameField + u'"';
  TConvertStatus::Fire(Status()->OnMessage);
}
