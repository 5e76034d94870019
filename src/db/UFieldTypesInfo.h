#pragma once

#include <QStringList>

#include "UObject.h"

// The column names of a table or query split into large-object columns and
// the others; every dialog that offers columns fills its choices from here.
class TFieldTypesInfo : public TObject {
public:
  QStringList AllFields;
  QStringList LobFields;
  QStringList OtherFields;

  void Clear();
};
