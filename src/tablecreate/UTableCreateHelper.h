#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "UNativeFieldTypeMap.h"
#include "UStringList.h"

// What a new table starts from: a name and the columns, either as
// name=type entries or as bare names.
class TTableCreateHelper {
public:
  TTableCreateHelper();

  QString InitTableName;
  TStringList InitColumns;
  QStringList InitFieldNames;
  TNativeFieldTypeMap* FieldTypeMap() const { return FFieldTypeMap.get(); }

  // name=type entries from the bare names: an empty name becomes "Field_"
  // and its position, a repeated one gets the first free "_2", "_3", ...
  TStringList ColumnsFromFieldNames(const QString& defaultType) const;

private:
  std::unique_ptr<TNativeFieldTypeMap> FFieldTypeMap;
};
