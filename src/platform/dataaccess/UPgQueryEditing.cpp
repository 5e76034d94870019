/*
 * Decides whether the query's result may be changed and carries out edits, inserts and deletes
 * against the one table it came from. Origin resolves that table and its key once and caches them;
 * ReadOnlyReason, Edit, Insert and Delete all consult it. Edits collect in FEdits until Post calls
 * WriteRow, which issues the insert or update and stores the written row in FPosted under its row
 * id, so later reads see it. Failures go through UpdateFailed, whose OnUpdateError handler chooses
 * to fail, keep editing or cancel. LeaveEdit returns to browsing after Post or Cancel.
 */
#include "UPgQuery.h"

#include <QStringList>
#include <optional>

#include "UException.h"
#include "UFileUtils.h"
#include "UPgConnection.h"
#include "UPgError.h"
#include "UPgRowUpdater.h"
#include "UPgRowWriter.h"
#include "UPgTypeMap.h"

// Editing a row of the query: whether the result may be changed, the edit
// buffer, and posting it to the table the columns came from.

namespace {

const QString NotEditing = QStringLiteral("Dataset not in edit or insert mode");

} // namespace

const TPgResultOrigin& TPgQuery::Origin() {
  // The origin is created before resolving, so a failed resolution is cached too and not retried.
  // SourceNames is still filled with one empty name per column, so indexing by column stays valid.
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
  // The query's own flags are checked before the origin, so a read-only or forward-only result
  // does not resolve its table here.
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
  // A column with no source name, such as a computed expression, cannot be written.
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
  // Editing needs a current row that has values: either a posted row, or one held by the row
  // source that is not an unposted insert.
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

void TPgQuery::Post() {
  CheckActive();
  if (!Editing())
    throw Exception(NotEditing);
  Notify(deUpdateRecord);
  // A new row is inserted even with no value typed: the table's defaults
  // make it.
  if ((!FEdits.empty() || FState == dsInsert) && !WriteRow())
    return;
  // This is reached after a successful write or when nothing changed. A false WriteRow means the
  // failure handler already cancelled, which has left edit mode.
  LeaveEdit(AfterPost);
}

std::vector<TPgValue> TPgQuery::ReadValues(qint64 row) {
  std::vector<TPgValue> values;
  for (int i = 0; i < int(FColumns.size()); ++i)
    values.push_back(RowValue(row, i, false));
  return values;
}

// The whole owned row is built before FPosted is replaced, because RowValue and PreviewValue may
// still read the old posted copy for columns not taken from the table. Table columns come from row
// 0 of the write's result, whose columns line up with the query's, including the preview columns
// at their index.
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
      // Example: three columns with a preview at index 3 grow the row to four entries.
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
        // The new object's number, as decimal text of type oid, replaces the bytes. stored owns it
        // because changes holds only views.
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
      // The key comes from the row as read before the edit, since ReadValues does not consult
      // FEdits; those read values are passed along as well.
      const std::vector<TPgValue> read = ReadValues(FCurrent);
      std::vector<TPgValue> key;
      for (int k : origin.KeyColumns)
        key.push_back(read[k]);
      r = TPgRowUpdater::Update(*FConnection, origin, FColumns, key, changes, read);
    }
    if (scope)
      scope->Commit();
    // The row's cached large-object data is dropped, as its references may have changed.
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
  // EAbort passes through untouched. uaKeep throws EAbort to stay in edit mode, uaFail makes the
  // caller rethrow the error, and any other action cancels the edit and reports the failure as
  // handled.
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
  // Example: key columns id and code give "id = 5, code = A". New rows, empty results and
  // unmodifiable results give empty text.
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
  // Once the source has fetched every row, the shown count is exact and no count statement is run.
  if (FSQL.isEmpty() || FSource->FetchedAll())
    return ShownRows();
  TPgBindings b;
  b.AddParams(FParams, FConnection->Session());
  // If this explicit count fails, its error is thrown, and the error stored before it is put back.
  const QString before = FCountError;
  FCountError.clear();
  CountAndDescribe(EncodedSql(), b, false);
  if (!FCountError.isEmpty()) {
    const QString error = FCountError;
    FCountError = before;
    throw EPgError(error);
  }
  return FTotal + FRowMap.Growth();
}

void TPgQuery::Insert() {
  CheckActive();
  // A pending edit is posted or cancelled first. The new row goes at the current position, or at 0
  // when there is none.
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
  // Deleting an unposted insert only discards it. Otherwise a pending edit is cancelled first, so
  // the delete is matched against the row as stored.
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
    // A handled failure, where the handler chose to cancel, leaves the row in place.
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
  // Example: with five rows and the last one deleted, four remain. Reach(4) may fetch more rows;
  // if not, FCurrent becomes 3. An emptied result leaves FCurrent at -1 with both FBof and FEof
  // set.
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
  // The record number is kept across the reopen. When that place no longer exists and rows remain,
  // the last row becomes current.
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
  // The field object is rebuilt so that it follows the new blob type.
  FColumns[column].DataType = ftBlob;
  FFields[column] = std::make_unique<TPgField>(this, column, FColumns[column]);
}

void TPgQuery::Cancel() {
  // The placeholder row is taken out of the row map just as a deleted row is.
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
  // Shared by Post and Cancel. It clears the edits and the lazy cache, since lazy values may have
  // been read for edited columns.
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
  // Unchanged edits are cancelled rather than posted, so no write is issued.
  if (Modified())
    Post();
  else
    Cancel();
}
