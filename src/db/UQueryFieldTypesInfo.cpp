#include "UQueryFieldTypesInfo.h"

#include "UPgQuery.h"

TQueryFieldTypesInfo::TQueryFieldTypesInfo() : FQuery(std::make_unique<TPgQuery>()) {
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
    (f->IsBlob() ? LobFields : OtherFields) << f->FieldName();
  }
}
