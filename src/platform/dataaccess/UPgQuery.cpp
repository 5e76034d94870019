#include "UPgQuery.h"

#include <QIODevice>
#include <QStringList>
#include <optional>

#include "UException.h"
#include "UFileUtils.h"
#include "UPgBackgroundRun.h"
#include "UPgConnection.h"
#include "UPgCursorSource.h"
#include "UPgDataSource.h"
#include "UPgError.h"
#include "UPgMemorySource.h"
#include "UPgRowUpdater.h"
#include "UPgRowWriter.h"
#include "UPgSqlScanner.h"
#include "UPgStatementPlan.h"
#include "UPgStreamSource.h"
#include "UPgTypeMap.h"

namespace {

const QString NotEditing = QStringLiteral("Dataset not in edit or insert mode");

} // namespace

TPgQuery::TPgQuery(TPgConnection* connection) : FConnection(connection) {}

TPgQuery::~TPgQuery() {
  // Detach first: consumers hear nothing from a query being destroyed.
  for (TPgDataSource* source : FDataSources)
    source->DataSetDestroyed();
  FDataSources.clear();
  Close();
  Unprepare();
}

void TPgQuery::SetConnection(TPgConnection* connection) {
  Close();
  Unprepare();
  FConnection = connection;
}

void TPgQuery::SetSQL(const QString& sql) {
  Close();
  Unprepare();
  FSQL = sql;
  const TPgSqlScanner::TParsed parsed = TPgSqlScanner::ParseParams(sql);
  FParsedSql = parsed.Sql;
  FParams.Rebuild(parsed.ParamNames);
}

const TPgSession& TPgQuery::Session() const {
  static const TPgSession fallback;
  return FConnection ? FConnection->Session() : fallback;
}

QByteArray TPgQuery::EncodedSql() const {
  if (!FConnection)
    throw Exception(QStringLiteral("The query has no connection."));
  return FConnection->Session().EncodeText(FParsedSql);
}

void TPgQuery::Open() {
  if (Active())
    return;
  const QByteArray sql = EncodedSql();
  TPgConnection& conn = *FConnection;
  std::unique_ptr<TPgRowSource> source;
  FTotal = -1;
  FCountError.clear();
  if (FUniDirectional) {
    TPgBindings b;
    b.AddParams(FParams, conn.Session());
    if (FQueryRecCount)
      CountRows(sql, b);
    source = TPgStreamSource::Open(conn, sql, b);
    source->Fetch(1);
  } else if (!FFetchAll) {
    if (auto cursor = TPgCursorSource::Open(conn, sql, FParams, FQueryRecCount)) {
      FOrigin = std::make_unique<TPgResultOrigin>(cursor->Origin());
      FTotal = cursor->TotalRows();
      cursor->Fetch(FFetchRows);
      source = std::move(cursor);
    }
  }
  if (!source) {
    TPgBindings b;
    b.AddParams(FParams, conn.Session());
    source = TPgMemorySource::Run(conn, sql, b);
    FTotal = source->RowCount();
  }
  Activate(std::move(source));
}

void TPgQuery::CountRows(const QByteArray& sql, TPgBindings& b) {
  TPgConnection& conn = *FConnection;
  // A statement that cannot be counted must not end the caller's
  // transaction: inside one, the count runs under a savepoint.
  const bool inTransaction = PQtransactionStatus(conn.Handle()) == PQTRANS_INTRANS;
  if (inTransaction)
    conn.ExecSimple("savepoint sv_count_rows");
  try {
    TPgStatementPlan plan;
    plan.Source = sql;
    TPgResultPtr r = conn.Exec(plan.CountSql(), &b, 0);
    FTotal = QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong();
  } catch (const EPgError& e) {
    FCountError = e.Message();
    if (inTransaction)
      conn.ExecSimple("rollback to savepoint sv_count_rows");
  }
  if (inTransaction)
    conn.ExecSimple("release savepoint sv_count_rows");
}

void TPgQuery::AssignResult(TPgResultPtr result) {
  Close();
  std::vector<TPgColumn> columns =
      TPgColumn::FromDescription(result.get(), FConnection && FConnection->UseUnicode());
  auto source = std::make_unique<TPgMemorySource>(std::move(result), std::move(columns));
  FTotal = source->RowCount();
  Activate(std::move(source));
}

void TPgQuery::TakeOver(TPgQuery& opened) {
  Close();
  if (!opened.Active())
    return;
  FSQL = opened.FSQL;
  FParsedSql = opened.FParsedSql;
  std::swap(FParams, opened.FParams);
  FTotal = opened.FTotal;
  FCountError = opened.FCountError;
  FOrigin = std::move(opened.FOrigin);
  std::unique_ptr<TPgRowSource> source = std::move(opened.FSource);
  opened.Close();
  Activate(std::move(source));
}

void TPgQuery::Activate(std::unique_ptr<TPgRowSource> source) {
  FSource = std::move(source);
  CreateFields(FSource->Columns());
  FState = dsBrowse;
  FRowMap.Clear();
  FCurrent = FSource->RowCount() > 0 ? 0 : -1;
  FBof = true;
  FEof = FCurrent < 0;
  Notify(deDataSetChange);
  if (AfterOpen)
    AfterOpen(*this);
}

void TPgQuery::CreateFields(const std::vector<TPgColumn>& columns) {
  FColumns = columns;
  FLargeObjects.Clear();
  FFields.clear();
  for (int i = 0; i < int(columns.size()); ++i)
    FFields.push_back(std::make_unique<TPgField>(this, i, columns[i]));
}

void TPgQuery::Close() {
  if (!Active())
    return;
  FEdits.clear();
  FLazy.clear();
  FLazyRow = -1;
  FPosted.clear();
  FRowMap.Clear();
  FLargeObjects.Clear();
  FOrigin.reset();
  FSource.reset();
  FState = dsInactive;
  FCurrent = -1;
  FBof = FEof = true;
  Notify(deDataSetChange);
}

qint64 TPgQuery::Execute() {
  Close();
  if (!FConnection)
    throw Exception(QStringLiteral("The query has no connection."));
  TPgResultPtr r;
  // A prepared statement needs only its values: its text is not encoded
  // again for every run.
  if (Prepared()) {
    TPgBindings b;
    b.AddParams(FParams, FConnection->Session());
    r = FConnection->ExecPrepared(FPreparedName, &b, 1);
  } else if (FParams.Count() == 0) {
    r = FConnection->ExecSimple(FConnection->Session().EncodeText(FSQL));
  } else {
    TPgBindings b;
    b.AddParams(FParams, FConnection->Session());
    r = FConnection->Exec(EncodedSql(), &b, 1);
  }
  FRowsAffected = TPgConnection::RowsAffected(r.get());
  if (AfterExecute)
    AfterExecute(*this, FRowsAffected);
  return FRowsAffected;
}

void TPgQuery::Prepare() {
  Close();
  Unprepare();
  const QByteArray sql = EncodedSql();
  TPgBindings b;
  b.AddParams(FParams, FConnection->Session());
  FPreparedName = FConnection->Prepare(sql, &b);
}

qint64 TPgQuery::BindMessageLength() const {
  TPgBindings b;
  b.AddParams(FParams, Session());
  return b.BindMessageLength(FPreparedName);
}

void TPgQuery::Unprepare() {
  if (FConnection && Prepared())
    FConnection->Unprepare(FPreparedName);
  FPreparedName.clear();
}

void TPgQuery::Describe() {
  Close();
  const QByteArray sql = EncodedSql();
  TPgBindings b;
  b.AddParams(FParams, FConnection->Session());
  CreateFields(TPgStatementPlan::Describe(*FConnection, sql, b).Columns);
}

TPgField* TPgQuery::FindField(const QString& name) const {
  for (const auto& f : FFields)
    if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
      return f.get();
  return nullptr;
}

TPgField* TPgQuery::FieldByName(const QString& name) const {
  if (TPgField* f = FindField(name))
    return f;
  throw Exception(QStringLiteral("Field '%1' not found").arg(name));
}

void TPgQuery::CheckActive() const {
  if (!Active())
    throw Exception(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TPgQuery::CheckBidirectional() const {
  if (FUniDirectional)
    throw Exception(QStringLiteral("Operation not allowed on a unidirectional dataset"));
}

bool TPgQuery::IsEmpty() const {
  return !Active() || ShownRows() == 0;
}

bool TPgQuery::Reach(qint64 row) {
  while (row >= ShownRows() && !FSource->FetchedAll()) {
    if (FSource->Fetch(FUniDirectional ? 1 : FFetchRows) == 0)
      break;
  }
  return row < ShownRows();
}

void TPgQuery::MovedTo(qint64 row) {
  if (row != FCurrent) {
    FCurrent = row;
    FLazy.clear();
    FLazyRow = -1;
  }
  Notify(deDataSetScroll);
  if (AfterScroll)
    AfterScroll(*this);
}

void TPgQuery::First() {
  CheckActive();
  CheckBrowseMode();
  if (FUniDirectional && FCurrent > 0)
    CheckBidirectional();
  FBof = true;
  FEof = ShownRows() == 0;
  MovedTo(FEof ? -1 : 0);
}

void TPgQuery::Next() {
  CheckActive();
  CheckBrowseMode();
  if (FEof)
    return;
  if (Reach(FCurrent + 1)) {
    FBof = false;
    MovedTo(FCurrent + 1);
  } else {
    FEof = true;
    Notify(deDataSetScroll);
  }
}

void TPgQuery::Prior() {
  CheckActive();
  CheckBidirectional();
  CheckBrowseMode();
  if (FCurrent > 0) {
    FEof = false;
    MovedTo(FCurrent - 1);
  } else {
    FBof = true;
    Notify(deDataSetScroll);
  }
}

void TPgQuery::Last() {
  CheckActive();
  CheckBidirectional();
  CheckBrowseMode();
  FSource->Fetch(-1);
  FBof = false;
  FEof = true;
  MovedTo(ShownRows() - 1);
}

void TPgQuery::SetRecNo(qint64 recNo) {
  CheckActive();
  const qint64 row = recNo - 1;
  if (row == FCurrent)
    return;
  if (row < FCurrent)
    CheckBidirectional();
  CheckBrowseMode();
  if (row < 0 || !Reach(row))
    return;
  FBof = FEof = false;
  MovedTo(row);
}

qint64 TPgQuery::RecordCount() const {
  if (!Active())
    return 0;
  if (FQueryRecCount) {
    if (!FCountError.isEmpty())
      throw EPgError(FCountError);
    if (FTotal >= 0)
      return FTotal + FRowMap.Growth();
  }
  return ShownRows();
}

bool TPgQuery::CanFetchMore() const {
  return Active() && !FSource->FetchedAll();
}

bool TPgQuery::FetchBusy() const {
  const TPgConnection* c =
      FSource && FSource->OwnConnection() ? FSource->OwnConnection() : FConnection;
  const TPgBackgroundRun* run = c ? c->BackgroundRun() : nullptr;
  return run && run != TPgBackgroundRun::Current();
}

int TPgQuery::FetchMore() {
  if (!CanFetchMore())
    return 0;
  const int got = FSource->Fetch(FUniDirectional ? 1 : FFetchRows);
  if (got > 0)
    Notify(deDataSetChange);
  return got;
}

TPgValue TPgQuery::RowValue(qint64 position, int column, bool whole) {
  if (!Active() || position < 0 || position >= ShownRows())
    return TPgValue();
  // From here on the row is named by its id, which inserts and deletes
  // around it do not change.
  const qint64 row = FRowMap.IdAt(position);
  TPgValue v;
  auto posted = FPosted.find(row);
  if (posted != FPosted.end())
    v = posted->second[column].View();
  else if (!TPgRowMap::IsInserted(row) && FSource->Holds(row))
    v = FSource->Value(row, column);
  else
    return TPgValue();
  if (whole && !v.Null && FLargeObjects.Has(column)) {
    const QByteArray& bytes =
        FLargeObjects.Bytes(*FConnection, row, column, quint32(v.AsLargeInt(Session())));
    TPgValue b;
    b.Oid = PgOid::Bytea;
    b.Format = 1;
    b.Data = bytes.constData();
    b.Length = bytes.size();
    b.Null = false;
    return b;
  }
  if (!whole || !FColumns[column].Lazy || v.Null)
    return v;
  if (FLazyRow != row) {
    FLazy.clear();
    FLazyRow = row;
  }
  auto it = FLazy.find(column);
  if (it == FLazy.end())
    it = FLazy.emplace(column, ReadLazyValue(row, column, v)).first;
  return it->second.Value();
}

TPgLazyValue TPgQuery::ReadLazyValue(qint64 row, int column, const TPgValue& light) {
  const TPgResultOrigin& origin = Origin();
  auto posted = FPosted.find(row);
  if (posted != FPosted.end() && !origin.SourceNames[column].isEmpty()) {
    // A row written back is read as it now is, on the shared connection.
    std::vector<TPgValue> key;
    for (int k : origin.KeyColumns)
      key.push_back(posted->second[k].View());
    return TPgRowUpdater::ReadColumn(*FConnection, origin, FColumns, key, column,
                                     light.AsLargeInt(Session()));
  }
  return FSource->ReadLazy(row, column);
}

TPgValue TPgQuery::FieldValue(int column) {
  if (Editing()) {
    auto it = FEdits.find(column);
    if (it != FEdits.end())
      return it->second.View();
  }
  return RowValue(FCurrent, column, true);
}

bool TPgQuery::FieldIsNull(int column) {
  if (Editing()) {
    auto it = FEdits.find(column);
    if (it != FEdits.end())
      return it->second.Null;
  }
  return RowValue(FCurrent, column, false).Null;
}

qint64 TPgQuery::FieldSize(int column) {
  if (Editing()) {
    auto it = FEdits.find(column);
    if (it != FEdits.end())
      return it->second.Data.size();
  }
  return CellSize(FCurrent + 1, column);
}

bool TPgQuery::FieldIsLargeObject(int column) {
  if (!FLargeObjects.Has(column) || (Editing() && FEdits.count(column)))
    return false;
  return !RowValue(FCurrent, column, false).Null;
}

QByteArrayView TPgQuery::ValueBytes(const TPgValue& v, QByteArray& converted) const {
  const QByteArrayView raw = v.RawBytes();
  if (raw.data())
    return raw;
  converted = v.AsBytes(Session());
  return converted;
}

QByteArray TPgQuery::FieldRange(int column, qint64 offset, qint64 length) {
  if (offset < 0 || length <= 0)
    return QByteArray();
  if (FieldIsLargeObject(column)) {
    const TPgValue v = RowValue(FCurrent, column, false);
    return FLargeObjects.Range(*FConnection, quint32(v.AsLargeInt(Session())), offset, length);
  }
  QByteArray converted;
  const QByteArrayView bytes = ValueBytes(FieldValue(column), converted);
  if (offset >= bytes.size())
    return QByteArray();
  return bytes.sliced(offset, qMin(length, bytes.size() - offset)).toByteArray();
}

void TPgQuery::CopyField(int column, QIODevice* stream) {
  if (FieldIsLargeObject(column)) {
    const TPgValue v = RowValue(FCurrent, column, false);
    FLargeObjects.CopyTo(*FConnection, quint32(v.AsLargeInt(Session())), stream);
    return;
  }
  const TPgValue v = FieldValue(column);
  if (v.Null)
    return;
  QByteArray converted;
  const QByteArrayView bytes = ValueBytes(v, converted);
  WriteAllBytes(stream, bytes.data(), bytes.size());
}

QString TPgQuery::CellText(qint64 recNo, int column) {
  if (FColumns[column].Lazy)
    return QString();
  return RowValue(recNo - 1, column, false).AsString(Session());
}

bool TPgQuery::CellIsNull(qint64 recNo, int column) {
  return RowValue(recNo - 1, column, false).Null;
}

qint64 TPgQuery::CellSize(qint64 recNo, int column) {
  const TPgValue v = RowValue(recNo - 1, column, false);
  if (v.Null)
    return 0;
  if (FLargeObjects.Has(column)) {
    // A grid shows the rows below too: their objects' sizes come in the
    // same round trip.
    const qint64 id = FRowMap.IdAt(recNo - 1);
    if (!FLargeObjects.HasSize(id, column)) {
      std::vector<TPgLargeObjectCells::TCell> cells;
      for (qint64 row = recNo - 1; row < qMin(recNo - 1 + 64, ShownRows()); ++row)
        if (const TPgValue o = RowValue(row, column, false); !o.Null)
          cells.push_back({FRowMap.IdAt(row), column, quint32(o.AsLargeInt(Session()))});
      FLargeObjects.ReadSizes(*FConnection, cells);
    }
    return FLargeObjects.Size(*FConnection, id, column, quint32(v.AsLargeInt(Session())));
  }
  if (FColumns[column].Lazy)
    return v.AsLargeInt(Session());
  const QByteArrayView raw = v.RawBytes();
  return raw.data() ? raw.size() : v.Length;
}

TPgValue TPgQuery::PreviewValue(qint64 position, int column) {
  const int at = FColumns[column].PreviewIndex;
  if (at < 0 || !Active() || position < 0 || position >= ShownRows())
    return TPgValue();
  const qint64 row = FRowMap.IdAt(position);
  auto posted = FPosted.find(row);
  if (posted != FPosted.end())
    return at < int(posted->second.size()) ? posted->second[at].View() : TPgValue();
  return !TPgRowMap::IsInserted(row) && FSource->Holds(row) ? FSource->Value(row, at) : TPgValue();
}

QString TPgQuery::CellPreview(qint64 recNo, int column) {
  const qint64 row = recNo - 1;
  const TPgColumn& c = FColumns[column];
  if (!IsTextLobFieldType(c.DataType) && !IsStringFieldType(c.DataType))
    return QString();
  TPgValue v = RowValue(row, column, false);
  if (v.Null)
    return QString();
  if (c.Lazy) {
    v = PreviewValue(row, column);
    return v.Null ? QString() : v.AsString(Session());
  }
  // A value held whole: only its first bytes are decoded.
  const QByteArrayView raw = v.RawBytes();
  QString text =
      raw.data() ? Session().DecodeText(raw.data(),
                                        qMin<qint64>(raw.size(), 4 * TPgColumn::PreviewChars + 4))
                 : v.AsString(Session());
  int n = 0, i = 0;
  for (; i < text.size() && n < TPgColumn::PreviewChars; ++n)
    i += text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
  text.truncate(i);
  return text;
}

QByteArray TPgQuery::CellHead(qint64 recNo, int column) {
  const qint64 row = recNo - 1;
  TPgValue v = RowValue(row, column, false);
  if (v.Null)
    return QByteArray();
  if (FLargeObjects.Has(column))
    return FLargeObjects.Range(*FConnection, quint32(v.AsLargeInt(Session())), 0,
                               TPgColumn::HeadBytes);
  if (FColumns[column].Lazy)
    v = PreviewValue(row, column);
  const QByteArrayView raw = v.RawBytes();
  if (raw.data())
    return raw.first(qMin<qsizetype>(raw.size(), TPgColumn::HeadBytes)).toByteArray();
  return v.AsBytes(Session()).left(TPgColumn::HeadBytes);
}

const TPgResultOrigin& TPgQuery::Origin() {
  if (!FOrigin) {
    FOrigin = std::make_unique<TPgResultOrigin>();
    try {
      if (!FConnection)
        throw Exception(QStringLiteral("The result cannot be modified: it has no connection."));
      *FOrigin = TPgResultOrigin::Resolve(*FConnection, FColumns);
    } catch (const Exception& e) {
      FOrigin->ReadOnlyReason = e.Message();
      FOrigin->SourceNames = QStringList();
      for (size_t i = 0; i < FColumns.size(); ++i)
        FOrigin->SourceNames << QString();
    }
  }
  return *FOrigin;
}

QString TPgQuery::ReadOnlyReason() {
  CheckActive();
  if (FReadOnly)
    return QStringLiteral("The result is read-only.");
  if (FUniDirectional)
    return QStringLiteral("The result cannot be modified: it is read forward only.");
  return Origin().ReadOnlyReason;
}

bool TPgQuery::CanModify() {
  return Active() && ReadOnlyReason().isEmpty();
}

bool TPgQuery::IsFieldReadOnly(int column) {
  return !CanModify() || Origin().SourceNames[column].isEmpty();
}

void TPgQuery::Edit() {
  CheckActive();
  if (Editing())
    return;
  const QString reason = ReadOnlyReason();
  if (!reason.isEmpty())
    throw Exception(reason);
  const qint64 id = FCurrent < 0 || FCurrent >= ShownRows() ? -1 : FRowMap.IdAt(FCurrent);
  if (id < 0 || !(FPosted.count(id) || (!TPgRowMap::IsInserted(id) && FSource->Holds(id))))
    throw Exception(QStringLiteral("Cannot modify an empty result."));
  FState = dsEdit;
  Notify(deUpdateState);
}

void TPgQuery::SetFieldValue(int column, TPgOwnedValue value) {
  if (!Editing())
    throw Exception(NotEditing);
  if (IsFieldReadOnly(column))
    throw Exception(QStringLiteral("Field '%1' cannot be modified").arg(FColumns[column].Name));
  if (FLargeObjects.Has(column) && !value.Null) {
    // The object's new bytes; they become an object when the row is posted.
    value.Oid = PgOid::Bytea;
    value.Format = 1;
  }
  FEdits[column] = std::move(value);
  if (FLazyRow == FCurrent)
    FLazy.erase(column);
  Notify(deFieldChange, FFields[column].get());
}

std::vector<TPgValue> TPgQuery::ReadValues(qint64 row) {
  std::vector<TPgValue> values;
  for (int i = 0; i < int(FColumns.size()); ++i)
    values.push_back(RowValue(row, i, false));
  return values;
}

void TPgQuery::KeepPosted(qint64 id, const TPgResultOrigin& origin, const pg_result* r) {
  const qint64 position = FRowMap.PositionOf(id);
  std::vector<TPgOwnedValue> row;
  for (int i = 0; i < int(FColumns.size()); ++i)
    row.push_back(TPgOwnedValue::Copy(origin.SourceNames[i].isEmpty()
                                          ? RowValue(position, i, false)
                                          : TPgValue::FromResult(r, 0, i)));
  // The starts of lazy text values follow, as the row source holds them.
  for (int i = 0; i < int(FColumns.size()); ++i)
    if (const int at = FColumns[i].PreviewIndex; at >= 0) {
      row.resize(qMax(row.size(), size_t(at + 1)));
      row[at] =
          TPgOwnedValue::Copy(origin.SourceNames[i].isEmpty() ? PreviewValue(position, i)
                                                              : TPgValue::FromResult(r, 0, at));
    }
  FPosted[id] = std::move(row);
}

bool TPgQuery::WriteRow() {
  try {
    const TPgResultOrigin& origin = Origin();
    const qint64 id = FRowMap.IdAt(FCurrent);
    // New objects and the row that names them are one transaction.
    std::optional<TPgTransactionScope> scope;
    std::map<int, TPgOwnedValue> stored;
    std::vector<std::pair<int, TPgValue>> changes;
    for (const auto& [column, value] : FEdits) {
      if (FLargeObjects.Has(column) && !value.Null) {
        if (!scope)
          scope.emplace(*FConnection);
        TPgOwnedValue ref;
        ref.Null = false;
        ref.Oid = PgOid::Oid;
        ref.Data = QByteArray::number(TPgLargeObjectCells::WriteNew(*FConnection, value.Data));
        changes.emplace_back(column, stored.emplace(column, std::move(ref)).first->second.View());
      } else {
        changes.emplace_back(column, value.View());
      }
    }
    TPgResultPtr r;
    if (FState == dsInsert) {
      r = TPgRowWriter::Insert(*FConnection, origin, FColumns, changes);
    } else {
      const std::vector<TPgValue> read = ReadValues(FCurrent);
      std::vector<TPgValue> key;
      for (int k : origin.KeyColumns)
        key.push_back(read[k]);
      r = TPgRowUpdater::Update(*FConnection, origin, FColumns, key, changes, read);
    }
    if (scope)
      scope->Commit();
    FLargeObjects.Forget(id);
    KeepPosted(id, origin, r.get());
    return true;
  } catch (const Exception& e) {
    if (!UpdateFailed(e))
      throw;
    return false;
  }
}

bool TPgQuery::UpdateFailed(const Exception& e) {
  if (dynamic_cast<const EAbort*>(&e))
    return false;
  TUpdateAction action = uaFail;
  if (OnUpdateError)
    OnUpdateError(*this, e, action);
  if (action == uaKeep)
    throw EAbort();
  if (action == uaFail)
    return false;
  Cancel();
  return true;
}

QString TPgQuery::RowKeyText() {
  if (!CanModify() || FState == dsInsert || FCurrent < 0 || IsEmpty())
    return QString();
  QStringList parts;
  for (int k : Origin().KeyColumns)
    parts << FColumns[k].Name + QStringLiteral(" = ") +
                 RowValue(FCurrent, k, false).AsString(Session());
  return parts.join(QStringLiteral(", "));
}

qint64 TPgQuery::CountAllRows() {
  CheckActive();
  if (FSQL.isEmpty() || FSource->FetchedAll())
    return ShownRows();
  TPgBindings b;
  b.AddParams(FParams, FConnection->Session());
  const QString before = FCountError;
  FCountError.clear();
  CountRows(EncodedSql(), b);
  if (!FCountError.isEmpty()) {
    const QString error = FCountError;
    FCountError = before;
    throw EPgError(error);
  }
  return FTotal + FRowMap.Growth();
}

void TPgQuery::Post() {
  CheckActive();
  if (!Editing())
    throw Exception(NotEditing);
  Notify(deUpdateRecord);
  // A new row is inserted even with no value typed: the table's defaults
  // make it.
  if ((!FEdits.empty() || FState == dsInsert) && !WriteRow())
    return;
  LeaveEdit(AfterPost);
}

void TPgQuery::Insert() {
  CheckActive();
  CheckBrowseMode();
  const QString reason = ReadOnlyReason();
  if (!reason.isEmpty())
    throw Exception(reason);
  const qint64 at = qMax<qint64>(FCurrent, 0);
  FRowMap.Insert(at, FSource->RowCount());
  FEdits.clear();
  FState = dsInsert;
  FBof = FEof = false;
  FCurrent = at;
  FLazy.clear();
  FLazyRow = -1;
  Notify(deDataSetChange);
  Notify(deUpdateState);
}

void TPgQuery::Delete() {
  CheckActive();
  if (FState == dsInsert) {
    Cancel();
    return;
  }
  Cancel();
  const QString reason = ReadOnlyReason();
  if (!reason.isEmpty())
    throw Exception(reason);
  if (IsEmpty() || FCurrent < 0)
    throw Exception(QStringLiteral("Cannot perform this operation on an empty dataset"));
  try {
    TPgRowWriter::Delete(*FConnection, Origin(), FColumns, ReadValues(FCurrent));
  } catch (const Exception& e) {
    if (UpdateFailed(e))
      return;
    throw;
  }
  DropCurrent();
}

void TPgQuery::DropCurrent() {
  const qint64 id = FRowMap.IdAt(FCurrent);
  FRowMap.Remove(FCurrent);
  FPosted.erase(id);
  FLargeObjects.Forget(id);
  FLazy.clear();
  FLazyRow = -1;
  // The next row takes its place; the last row's place goes to the one
  // before it.
  if (FCurrent >= ShownRows())
    Reach(FCurrent);
  FCurrent = qMin(FCurrent, ShownRows() - 1);
  FBof = FCurrent <= 0;
  FEof = FCurrent < 0;
  Notify(deDataSetChange);
  if (AfterScroll)
    AfterScroll(*this);
}

void TPgQuery::Refresh() {
  CheckActive();
  CheckBidirectional();
  if (FSQL.isEmpty())
    throw Exception(QStringLiteral("The rows cannot be read again: no statement gave them."));
  Cancel();
  const qint64 recNo = RecNo();
  Close();
  Open();
  if (recNo > 1)
    SetRecNo(recNo);
  if (FCurrent < 0 && ShownRows() > 0)
    Last();
}

void TPgQuery::SetLargeObjectColumn(int column) {
  CheckActive();
  if (FLargeObjects.Has(column))
    return;
  FLargeObjects.Mark(column);
  FColumns[column].DataType = ftBlob;
  FFields[column] = std::make_unique<TPgField>(this, column, FColumns[column]);
}

void TPgQuery::Cancel() {
  if (FState == dsInsert) {
    // The new row was never written: it goes again.
    FEdits.clear();
    FState = dsBrowse;
    DropCurrent();
    Notify(deUpdateState);
    if (AfterCancel)
      AfterCancel(*this);
    return;
  }
  if (FState == dsEdit)
    LeaveEdit(AfterCancel);
}

void TPgQuery::LeaveEdit(const std::function<void(TPgQuery&)>& after) {
  FEdits.clear();
  FLazy.clear();
  FLazyRow = -1;
  FState = dsBrowse;
  Notify(deUpdateState);
  Notify(deRecordChange);
  if (after)
    after(*this);
}

void TPgQuery::CheckBrowseMode() {
  if (!Editing())
    return;
  Notify(deUpdateRecord);
  if (Modified())
    Post();
  else
    Cancel();
}

void TPgQuery::AddDataSource(TPgDataSource* source) {
  if (std::find(FDataSources.begin(), FDataSources.end(), source) == FDataSources.end())
    FDataSources.push_back(source);
}

void TPgQuery::RemoveDataSource(TPgDataSource* source) {
  FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), source),
                     FDataSources.end());
}

void TPgQuery::Notify(TDataEvent event, TPgField* field) {
  for (TPgDataSource* source : std::vector<TPgDataSource*>(FDataSources))
    source->DataEvent(event, field);
}
