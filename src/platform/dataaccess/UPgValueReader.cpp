#include "UPgValueReader.h"

#include "UPgConnection.h"
#include "UPgLargeObjectCells.h"
#include "UPgQuery.h"

TPgValueReader::TPgValueReader(TPgQuery& query, int column) : FQuery(query), FColumn(column) {
  FRow = query.FCurrent;
  if (!query.Active() || FRow < 0 || column < 0 || column >= int(query.FColumns.size()))
    return;
  if (query.FState == dsEdit && query.FEdits.count(column))
    return;
  FLight = query.RowValue(FRow, column, false);
  if (FLight.Null)
    return;
  if (query.FLargeObjects.Has(column)) {
    FLargeObject = true;
    FOid = quint32(FLight.AsLargeInt(query.Session()));
    FNeeded = !query.FLargeObjects.HasBytes(FRow, column);
    FSize = query.CellSize(FRow + 1, column);
    return;
  }
  if (!query.FColumns[column].Lazy)
    return;
  FSize = FLight.AsLargeInt(query.Session());
  FNeeded = !(query.FLazyRow == FRow && query.FLazy.count(column));
  // Resolved here, so the reading thread only looks at it.
  query.Origin();
}

std::vector<TPgConnection*> TPgValueReader::Connections() const {
  std::vector<TPgConnection*> all{FQuery.Connection()};
  if (FQuery.FSource)
    if (TPgConnection* own = FQuery.FSource->OwnConnection())
      all.push_back(own);
  return all;
}

void TPgValueReader::Read() {
  if (!FNeeded || FRead)
    return;
  if (FLargeObject)
    FBytes = TPgLargeObjectCells::ReadBytes(*FQuery.Connection(), FOid);
  else
    FValue = FQuery.ReadLazyValue(FRow, FColumn, FLight);
  FRead = true;
}

void TPgValueReader::Keep() {
  if (!FRead || FQuery.FCurrent != FRow || !FQuery.Active())
    return;
  FRead = false;
  if (FLargeObject) {
    FQuery.FLargeObjects.KeepBytes(FRow, FColumn, std::move(FBytes));
    return;
  }
  if (FQuery.FLazyRow != FRow) {
    FQuery.FLazy.clear();
    FQuery.FLazyRow = FRow;
  }
  FQuery.FLazy[FColumn] = std::move(FValue);
}
