#include "ULobImporter.h"

#include "UContentType.h"
#include "UDBDictionary.h"
#include "UException.h"
#include "UFileUtils.h"
#include "UFolderScanner.h"
#include "UImportBatches.h"
#include "UImportLoss.h"
#include "UImportNames.h"
#include "UImportPipeline.h"
#include "UImportStatements.h"
#include "ULargeObjectBatch.h"
#include "ULargeObjectColumn.h"
#include "ULargeObjectLoader.h"
#include "ULargeObjectUpdate.h"
#include "ULargeObjectWriter.h"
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
#include <QFile>
#include <libpq-fe.h>
#include <utility>

namespace {

const QLatin1String TruncationMessage("CLI0109E  String data right truncation. SQLSTATE=22001");
const QLatin1String TruncationState("22001");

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

void TLobImporter::BeforeRun() {
  if (!ImportSession)
    throw Exception(QStringLiteral("No import session is set."));
  Session = ImportSession;
  SaveRecentSession();
  RecordIndex = 0;
  FUnmatched = 0;
  FAmbiguous = 0;
  // Without a folder the files would come from the file system's root.
  if (Trim(ImportSession->LoadFolder).isEmpty())
    throw Exception(QStringLiteral("No folder to import from is set."));
  FScanner = std::make_unique<TFolderScanner>();
  ProbeColumns();
}

void TLobImporter::Start() {
  TPgQuery* q = DBQuery();
  FParams = Statements().ParamNames();
  const TLobImportSession& s = *ImportSession;
  // Files go into large objects by calls that cannot run in a pipeline only
  // when batched; otherwise by statements that can.
  const bool objectCalls = FLargeObjects && s.BatchCommit;
  const bool objectStatements = FLargeObjects && !s.BatchCommit;
  QString lob;
  if (objectStatements)
    lob = s.ImportType != 0 ? TLargeObjectWriter::UpdatedObject(u':' + FParams.Lob)
                            : TLargeObjectWriter::InsertedObject();
  q->SetSQL(s.ImportType != 0 ? BuildUpdateSql(lob) : BuildInsertSql(lob));
  // Planned once for all files; a statement the server cannot run ends the
  // run here, not once per file.
  q->Prepare();
  if (q->Params().FindParam(FParams.Lob))
    q->ParamByName(FParams.Lob).SetParamType(ptInput);
  const auto find = [&](const QString& name) {
    return name.isEmpty() ? nullptr : q->Params().FindParam(name);
  };
  FSlots = {find(FParams.Name), find(FParams.Lob), find(FParams.Folder), find(FParams.Type)};
  FStored.clear();
  FObjectWriter.reset();
  FPipeline.reset();
  FSentNames.clear();
  FBatches.reset();
  FObjectBatch.reset();
  FObjectUpdate.reset();
  if (objectCalls) {
    // Batches of objects are transactions of many files.
    FObjectBatch = std::make_unique<TLargeObjectBatch>(*q->Connection(), true, s.BatchFiles,
                                                       qint64(s.BatchMiB) << 20);
    if (s.ImportType != 0) {
      const QString table = Catalog()->QualifiedName(s.Schema, s.Table);
      QStringList extras;
      if (!FParams.Folder.isEmpty())
        extras << Catalog()->QuoteName(s.FolderField);
      if (!FParams.Type.isEmpty())
        extras << Catalog()->QuoteName(s.ContentTypeField);
      FObjectUpdate = std::make_unique<TLargeObjectUpdate>(
          *q->Connection(), table, Catalog()->QuoteName(s.LobField),
          Catalog()->QuoteName(s.NameField), extras,
          TLargeObjectUpdate::HasRowPositions(*q->Connection(), table));
    }
  } else {
    if (FStreamLoader && s.BatchCommit)
      FStreamLoader->MakeBuffer();
    // Batched: transactions of many files; else one per file, each file's
    // own sync point committing it.
    FPipeline = std::make_unique<TImportPipeline>(q->Connection(), q->PreparedName(),
                                                  s.BatchCommit ? TImportPipeline::Batched
                                                                : TImportPipeline::PerFile);
    FPipeline->OnDone = [this](qint64 file, qint64 rows, const QByteArray& value) {
      FileDone(file, rows, value);
    };
    FPipeline->OnFailed = [this](qint64 file, const QString& message, const QString& state) {
      FileFailed(file, message, state);
    };
    FPipeline->OnResend = [this](qint64 file) { Resend(file); };
    if (objectStatements) {
      FObjectWriter =
          std::make_unique<TLargeObjectWriter>(*q->Connection(), *FPipeline, *q, s.ImportType != 0,
                                               FParams.Lob, Catalog()->QuoteName(s.LobField));
      FObjectWriter->KeepGoing = [this] { return ContinueRecord(); };
    }
  }
  ScanFolder();
  if (s.BatchCommit) {
    FBatches = std::make_unique<TImportBatches>(*FScanner, FPipeline.get(),
                                                FPipeline ? nullptr : FObjectBatch.get());
    FBatches->OnSettle = [this](const TImportBatches::TOutcome& o) {
      Settle(o.File, o.NameValue, o.Rows);
    };
    FBatches->OnImportAlone = [this](qint64 file) { ImportAlone(file); };
    FBatches->OnMessage = [this](const QString& message) {
      Status()->Message = message;
      TConvertStatus::Fire(Status()->OnMessage);
    };
  }
  if (ImportSession->SkipExistingNames && ImportSession->ImportType == 0)
    LookUpStored();
  TLobConverter::Start();
}

void TLobImporter::Finish() {
  // A pipelined run learns the last files' outcomes after the last record
  // was counted.
  if (FPipeline || Batched())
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
  if (Batched()) {
    CommitBatch();
    return;
  }
  try {
    if (FPipeline)
      FPipeline->Drain();
    if (FObjectWriter)
      FObjectWriter->RemoveOrphans();
  } catch (const std::exception&) {
    CheckConnection(RecordIndex);
    throw;
  }
}

void TLobImporter::AfterRun() {
  // A batch the run did not commit is not kept; the pipeline is left
  // before the statements of its files go.
  FBatches.reset();
  if (FPipeline)
    FPipeline->Abandon();
  FObjectWriter.reset();
  FPipeline.reset();
  FObjectBatch.reset();
  FObjectUpdate.reset();
  FSentNames.clear();
  FStored.clear();
  FStreamLoader.reset();
  FObjectLoader.reset();
  FNames.reset();
  FScanner.reset();
  FSlots = {};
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
  try {
    ConvertCurrentRecord();
  } catch (const std::exception& e) {
    // A lost connection is no failure of this file: the run ends, saying
    // what became of every file. Nor is a file given up for a stop.
    CheckConnection(RecordIndex);
    if (!RecordAbandoned()) {
      ++Status()->Errors;
      HandleError(ErrorContext(e), e);
    }
  }
  CheckConnection();
  if (BatchFull())
    CommitBatch();
}

bool TLobImporter::Batched() const {
  return FBatches != nullptr;
}

bool TLobImporter::BatchFull() const {
  const TLobImportSession& s = *ImportSession;
  return FBatches && FBatches->Full(s.BatchFiles, qint64(s.BatchMiB) << 20);
}

bool TLobImporter::Alone() const {
  return FBatches && FBatches->ImportingAlone();
}

void TLobImporter::CommitBatch() {
  if (!FBatches)
    return;
  try {
    FBatches->Commit(*DBQuery()->Connection());
  } catch (const std::exception&) {
    CheckConnection(RecordIndex);
    throw;
  }
}

void TLobImporter::ImportAlone(qint64 file) {
  const qint64 current = RecordIndex;
  RecordIndex = file;
  try {
    ImportOneFile(FScanner->File(file));
  } catch (const std::exception& e) {
    CheckConnection();
    ++Status()->Errors;
    HandleError(ErrorContext(e), e);
  }
  RecordIndex = current;
}

void TLobImporter::CheckConnection(qint64 firstUnsent) {
  // Without a server every later file would fail the same way.
  TPgConnection* c = DBQuery()->Connection();
  if (!c || !c->IsBroken())
    return;
  if (Batched())
    throw Exception(
        TImportLoss::Batched(*FScanner, FBatches->CommittedThrough(), FBatches->InDoubtThrough()));
  throw Exception(TImportLoss::PerFile(*FScanner,
                                       FPipeline ? FPipeline->Unanswered() : std::vector<qint64>(),
                                       firstUnsent < 0 ? RecordIndex + 1 : firstUnsent));
}

void TLobImporter::FileDone(qint64 file, qint64 rows, const QByteArray& value) {
  const QString nameValue = FSentNames.take(file);
  if (ImportSession->ImportType == 0 && rows == 0) {
    // The object made for the row that was not stored goes too.
    if (FObjectWriter && !value.isEmpty())
      FObjectWriter->Orphaned(value);
    ++Status()->Errors;
    HandleError(FScanner->PathOf(file), NothingStoredMessage());
    return;
  }
  Done(file, nameValue, rows);
}

void TLobImporter::FileFailed(qint64 file, const QString& message, const QString& sqlState) {
  FSentNames.remove(file);
  ++Status()->Errors;
  const QString path = FScanner->PathOf(file);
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
    ImportOneFile(FScanner->File(file));
  } catch (const std::exception& e) {
    ++Status()->Errors;
    HandleError(ErrorContext(e), e);
  }
  RecordIndex = current;
}

void TLobImporter::ConvertCurrentRecord() {
  const TScannedFile file = FScanner->File(RecordIndex);
  if (!file.Problem.isEmpty())
    throw Exception(file.Problem);
  ImportOneFile(file);
}

QString TLobImporter::ErrorContext(const std::exception& error) {
  const QString path = FScanner->PathOf(RecordIndex);
  const auto* pgError = dynamic_cast<const EPgError*>(&error);
  if ((pgError && pgError->SqlState() == TruncationState) ||
      ExceptionMessage(error).contains(TruncationMessage))
    return path + QStringLiteral("\r\nThe LOB file size is big then LOB Max Column Size.\r\n");
  return path;
}

QString TLobImporter::SetNameParam(const QString& nameValue) {
  TPgParam& param = Param(FSlots.Name, FParams.Name);
  QString compared;
  const QString text = FNames->ParamText(nameValue, DetectedFormat, &compared);
  if (TImportNames::IsNumericKind(NameKind))
    param.SetAsInteger(text.toLongLong());
  else
    param.SetAsString(text);
  return compared;
}

TPgParam& TLobImporter::Param(TPgParam* slot, const QString& name) const {
  return slot ? *slot : DBQuery()->ParamByName(name);
}

void TLobImporter::LookUpStored() {
  const TLobImportSession& s = *ImportSession;
  QList<TNameLookup::TColumn> columns{{Catalog()->QuoteName(s.NameField), FNameTypeOid}};
  if (UsesFolderField())
    columns.append({Catalog()->QuoteName(s.FolderField), FFolderTypeOid});
  TNameLookup lookup(DBQuery()->Connection(), Catalog()->QualifiedName(s.Schema, s.Table), columns);
  // Every file is looked up before the first is imported: what this run
  // stores itself must not decide which of its own files it skips. The date
  // layout is learnt as the files' turns would learn it: the first name
  // that shows one fixes it for the whole run.
  QString format = DetectedFormat;
  FStored = lookup.StoredOf(FScanner->FileCount, [&](qint64 i) {
    const TScannedFile file = FScanner->File(i);
    if (!file.Problem.isEmpty())
      throw Exception(file.Problem);
    QStringList key{FNames->ParamText(
        TImportNames::NameValueOf(FNames->FileNameOf(file), NameKind, s.IncludeNameExt), format)};
    if (columns.size() > 1)
      key << FNames->FolderValueOf(file);
    return key;
  });
  DetectedFormat = format;
}

void TLobImporter::ImportOneFile(const TScannedFile& file) {
  const TLobImportSession& s = *ImportSession;
  TPgQuery* q = DBQuery();
  if (!FStored.empty() && FStored[RecordIndex]) {
    ++Status()->Skipped;
    return;
  }
  const QString nameValue =
      SetNameParam(TImportNames::NameValueOf(FNames->FileNameOf(file), NameKind, s.IncludeNameExt));
  if (!FParams.Folder.isEmpty())
    Param(FSlots.Folder, FParams.Folder).SetAsString(FNames->FolderValueOf(file));
  TRegularFile f(file.NativePath, file.Path);
  if (!FParams.Type.isEmpty())
    SetTypeParam(f);
  if (FObjectWriter && !Alone()) {
    // The outcome comes with a later reply (FileDone, FileFailed).
    FObjectWriter->Send(RecordIndex, f);
    FSentNames.insert(RecordIndex, nameValue);
    return;
  }
  if (FLargeObjects) {
    // The file travels in pieces, never in one message.
    Done(RecordIndex, nameValue, ImportAsObject(f));
    return;
  }
  // The server drops the connection for a message over its limit: such a
  // file fails alone, before it is read.
  Param(FSlots.Lob, FParams.Lob).Clear();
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
    const auto stream = [&] {
      rows = FStreamLoader->Import(f, sql, *q);
      CheckStored(rows);
    };
    if (FPipeline && !Alone())
      FPipeline->RunAlone(RecordIndex, f.Size(), stream);
    else
      stream();
  } else {
    LoadLobParam(f);
    if (FPipeline && !Alone()) {
      // The outcome comes with a later reply (FileDone, FileFailed).
      TPgBindings values;
      values.AddParams(q->Params(), q->Session());
      FSentNames.insert(RecordIndex, nameValue);
      FPipeline->Send(RecordIndex, f.Size(), values);
      return;
    }
    rows = q->Execute();
    CheckStored(rows);
  }
  Done(RecordIndex, nameValue, rows);
}

void TLobImporter::Done(qint64 file, const QString& nameValue, qint64 rows) {
  // A file of a batch is settled when its batch is committed.
  if (Batched() && !Alone())
    FBatches->Add({file, nameValue, rows});
  else
    Settle(file, nameValue, rows);
}

void TLobImporter::Settle(qint64 file, const QString& nameValue, qint64 rows) {
  // Only an update that missed has something to say; the path is made for it
  // alone, not for every file.
  if (ImportSession->ImportType == 0 || rows == 1)
    return;
  if (rows == 0)
    ReportUnmatched(FScanner->PathOf(file), nameValue);
  else if (rows > 1)
    ReportAmbiguous(FScanner->PathOf(file), nameValue, rows);
}

qint64 TLobImporter::ImportAsObject(TRegularFile& file) {
  TPgQuery* q = DBQuery();
  qint64 rows = 0;
  FObjectBatch->Run(
      RecordIndex, file.Size(),
      [&] {
        if (FObjectUpdate) {
          QList<const TPgParam*> extras;
          for (const QString& name : {FParams.Folder, FParams.Type})
            if (!name.isEmpty())
              extras << &q->ParamByName(name);
          rows = FObjectUpdate->Import(*FObjectLoader, file, q->ParamByName(FParams.Name), extras);
          return;
        }
        q->ParamByName(FParams.Lob)
            .SetAsInteger(qint64(FObjectLoader->Load(*q->Connection(), file)));
        rows = q->Execute();
        // The object goes with the rollback.
        CheckStored(rows);
      },
      Alone());
  return rows;
}

void TLobImporter::CheckStored(qint64 rows) const {
  if (ImportSession->ImportType == 0 && rows == 0)
    throw Exception(NothingStoredMessage());
}

void TLobImporter::SetTypeParam(TRegularFile& file) {
  const QByteArray head = file.Head(TContentType::HeadSize);
  Param(FSlots.Type, FParams.Type)
      .SetAsString(TContentType::Detect(head, file.Size() > head.size()).Name);
}

void TLobImporter::LoadLobParam(TRegularFile& file) {
  TPgParam& lob = Param(FSlots.Lob, FParams.Lob);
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
