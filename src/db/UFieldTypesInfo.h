#pragma once

#include <QList>
#include <QStringList>

#include "UFieldType.h"
#include "UObject.h"

// The column names of a table or query split into large-object columns and
// the others; every dialog that offers columns fills its choices from here.
class TFieldTypesInfo : public TObject {
public:
  QStringList AllFields;
  QStringList LobFields;
  QStringList OtherFields;
  // Each column's kind and server type, in the order of AllFields, so a
  // dialog can offer a column where its values fit.
  struct TColumn {
    TFieldType Kind = ftUnknown;
    quint32 TypeOid = 0;
  };
  QList<TColumn> Columns;

  void Clear();
};
