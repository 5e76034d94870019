/*
 * Fills the field lists from a statement's result columns using a server describe, without
 * fetching rows. The query object is created in the constructor and gets its connection from
 * SetConnection, which must run before LoadQuery. LoadQuery clears earlier results first, so one
 * object can be reused across statements.
 */
#include "UQueryFieldTypesInfo.h"

#include "ULargeObjectColumn.h"
#include "UPgField.h"
#include "UPgQuery.h"
#include "UPgTypeMap.h"

TQueryFieldTypesInfo::TQueryFieldTypesInfo() : FQuery(std::make_unique<TPgQuery>()) {
  // Forward-only with a single-row fetch, since only the column descriptions are needed.
  FQuery->SetUniDirectional(true);
  FQuery->SetFetchRows(1);
}

TQueryFieldTypesInfo::~TQueryFieldTypesInfo() = default;

void TQueryFieldTypesInfo::SetConnection(TPgConnection* connection) {
  FQuery->SetConnection(connection);
}

void TQueryFieldTypesInfo::LoadQuery(const QString& sql) {
  Clear();
  FQuery->SetSQL(sql);
  FQuery->Describe();
  for (int i = 0; i < FQuery->FieldCount(); ++i) {
    const TPgField* f = FQuery->Fields(i);
    AllFields << f->FieldName();
    // Appended in step with AllFields, so index i of both refers to the same column.
    Columns << TColumn{f->DataType(), f->TypeOid()};
    // A column straight from a table's column of large-object references
    // is one too (asked once here, when the columns are offered).
    const bool lob = f->IsBlob() || (f->TypeOid() == PgOid::Oid &&
                                     TLargeObjectColumn::Detect(*FQuery->Connection(),
                                                                f->TableOid(), f->TableColumn()));
    (lob ? LobFields : OtherFields) << f->FieldName();
  }
}
