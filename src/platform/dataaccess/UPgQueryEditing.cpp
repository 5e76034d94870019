#include "UPgQuery.h"

#include <optional>

#include "UException.h"
#include "UFileUtils.h"
#include "UPgRowUpdater.h"
#include "UPgTypeMap.h"

// Editing a row of the query: whether the result may be changed, the edit
// buffer, and posting it to the table the columns came from.

namespace {

const QString NotEditing = QStringLiteral("Dataset not in edit or insert mode");

} // namespace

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
  if (FState == dsEdit)
    return;
  const QString reason = ReadOnlyReason();
  if (!reason.isEmpty())
    throw Exception(reason);
  if (FCurrent < 0 || !FSource->Holds(FCurrent))
    throw Exception(QStringLiteral("Cannot modify an empty result."));
  FState = dsEdit;
  Notify(deUpdateState);
}

void TPgQuery::SetFieldValue(int column, TPgOwnedValue value) {
  if (FState != dsEdit)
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
  if (FState != dsEdit)
    throw Exception(NotEditing);
  Notify(deUpdateRecord);
  if (!FEdits.empty()) {
    try {
      const TPgResultOrigin& origin = Origin();
      std::vector<TPgValue> key;
      for (int k : origin.KeyColumns)
        key.push_back(RowValue(FCurrent, k, false));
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
      TPgResultPtr r = TPgRowUpdater::Update(*FConnection, origin, FColumns, key, changes);
      if (scope)
        scope->Commit();
      FLargeObjects.Forget(FCurrent);
      std::vector<TPgOwnedValue> row;
      for (int i = 0; i < int(FColumns.size()); ++i)
        row.push_back(TPgOwnedValue::Copy(origin.SourceNames[i].isEmpty()
                                              ? RowValue(FCurrent, i, false)
                                              : TPgValue::FromResult(r.get(), 0, i)));
      // The starts of lazy text values follow, as the row source holds them.
      for (int i = 0; i < int(FColumns.size()); ++i)
        if (const int at = FColumns[i].PreviewIndex; at >= 0) {
          row.resize(qMax(row.size(), size_t(at + 1)));
          row[at] = TPgOwnedValue::Copy(origin.SourceNames[i].isEmpty()
                                            ? PreviewValue(FCurrent, i)
                                            : TPgValue::FromResult(r.get(), 0, at));
        }
      FPosted[FCurrent] = std::move(row);
    } catch (const Exception& e) {
      TUpdateAction action = uaFail;
      if (OnUpdateError)
        OnUpdateError(*this, e, action);
      if (action == uaFail)
        throw;
      Cancel();
      return;
    }
  }
  LeaveEdit(AfterPost);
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
  if (FState != dsEdit)
    return;
  Notify(deUpdateRecord);
  if (Modified())
    Post();
  else
    Cancel();
}
