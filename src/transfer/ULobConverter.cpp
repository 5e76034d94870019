#include "ULobConverter.h"

#include "UDBDictionary.h"
#include "UDBObjectFactory.h"
#include "UException.h"
#include "ULog.h"
#include "ULogger.h"
#include "UPgConnection.h"
#include "UPgQuery.h"
#include "UPgSnapshot.h"
#include "UStorage.h"
#include "UTaskSession.h"

#include <QFile>

TLobConverter::TLobConverter(TDBObjectFactory* factory)
    : FFactory(factory ? factory : SourceDBObjectFactory),
      FDBQuery(std::make_unique<TPgQuery>(FFactory ? FFactory->GetConnection() : nullptr)) {}

TLobConverter::~TLobConverter() {
  // The rows first: the connection must be free to end the transaction.
  FDBQuery->Close();
  FSnapshot.reset();
}

TDBDictionary* TLobConverter::Catalog() const {
  if (!FFactory || !FFactory->GetDictionary())
    throw Exception(QStringLiteral("There is no database connection."));
  return FFactory->GetDictionary();
}

void TLobConverter::SaveRecentSession() {
  if (!Session || !KeepRecentSession)
    return;
  TLogger* log = TLog::GetGlobalLogger();
  log->Debug(QStringLiteral("Session Desc: ") + Session->GetTitle());
  const QString path = GetProductDataFolder() + QStringLiteral("recent.") + Session->DefaultExt;
  Session->WriteToFile(path);
  QFile f(path);
  if (f.open(QIODevice::ReadOnly))
    log->Debug(QString::fromUtf8(f.readAll()));
}

void TLobConverter::BeginSnapshot(bool readOnly, QString* snapshotId) {
  if (FSnapshot) {
    if (snapshotId)
      *snapshotId = FSnapshot->Export();
    return;
  }
  if (!FDBQuery->Connection())
    throw Exception(QStringLiteral("There is no database connection."));
  FSnapshot = std::make_unique<TPgSnapshot>(*FDBQuery->Connection(), readOnly, snapshotId);
  FSnapshotReadOnly = readOnly;
  if (snapshotId)
    *snapshotId = FSnapshot->Export();
}

void TLobConverter::BeginSnapshot(bool readOnly, TPgBatch& batch) {
  if (FSnapshot)
    return;
  FSnapshot = std::make_unique<TPgSnapshot>(*FDBQuery->Connection(), readOnly, batch);
  FSnapshotReadOnly = readOnly;
}

void TLobConverter::SnapshotBegun(TPgBatch& batch) {
  if (FSnapshot)
    FSnapshot->Begun(batch);
}

bool TLobConverter::OwnsSnapshot() const {
  return FSnapshot && FSnapshot->Owned();
}

void TLobConverter::OpenStream(const QString& sql, bool readOnly, QString* snapshotId,
                               qint64 total) {
  FDBQuery->Close();
  FDBQuery->SetUniDirectional(true);
  FDBQuery->SetFetchRows(1);
  FKnownTotal = total;
  FDBQuery->SetQueryRecCount(total == CountRows);
  FDBQuery->SetSQL(sql);
  // Rows inserted by others during the run are neither counted nor read,
  // so the count is the number of rows that come.
  BeginSnapshot(readOnly, snapshotId);
  FDBQuery->Open();
}

bool TLobConverter::HasNext() {
  return FDBQuery->Active() && !FDBQuery->Eof();
}

void TLobConverter::Next() {
  FDBQuery->Next();
  ++RecordIndex;
}

void TLobConverter::CountTotal() {
  if (FKnownTotal != CountRows) {
    Status()->Total = FKnownTotal;
    return;
  }
  // The count runs before the rows stream; while they do, the connection is
  // busy, so a count that failed then cannot be asked for again. Reading
  // every row beats reading none.
  try {
    Status()->Total = FDBQuery->RecordCount();
  } catch (const std::exception& e) {
    Status()->Total = -1;
    TLog::GetGlobalLogger()->Info(QStringLiteral("Row count unknown: ") + ExceptionMessage(e));
  }
}

void TLobConverter::AfterRun() {
  FDBQuery->Close();
  // The shared connection never stays inside the run's transaction.
  std::unique_ptr<TPgSnapshot> snapshot = std::move(FSnapshot);
  if (!snapshot)
    return;
  if (RunFailed()) {
    snapshot->Rollback();
    return;
  }
  try {
    snapshot->Commit();
  } catch (const std::exception& e) {
    TPgConnection* c = FDBQuery->Connection();
    if (!c || !c->IsBroken())
      throw;
    // Every row was handled: a read-only transaction keeps nothing, so its
    // end takes nothing from the run. A user's statement may have changed
    // data, which the lost commit did not keep.
    if (FSnapshotReadOnly) {
      TLog::GetGlobalLogger()->Info(QStringLiteral("The connection was lost after the last row: ") +
                                    ExceptionMessage(e));
      return;
    }
    throw Exception(QStringLiteral("Every row was handled, but the connection was lost before "
                                   "the transaction of the statement was committed: changes the "
                                   "statement made are not kept (%1).")
                        .arg(ExceptionMessage(e)));
  }
}

void TLobConverter::ConvertOneRecord() {
  try {
    ConvertCurrentRecord();
  } catch (const std::exception& e) {
    if (RecordAbandoned())
      return;
    ++Status()->Errors;
    HandleError(ErrorContext(e), e);
  }
}

bool TLobConverter::StartsWithKeyword(const QString& text, QLatin1String keyword) {
  return text.startsWith(keyword, Qt::CaseInsensitive) &&
         (text.size() == keyword.size() || text[keyword.size()] <= u' ');
}

TPgField* TLobConverter::LobFieldByName(const QString& name) const {
  TPgField* f = FDBQuery->FieldByName(name);
  if (!f->IsBlob())
    throw Exception(QStringLiteral("Field '%1' is not a LOB field").arg(name));
  return f;
}
