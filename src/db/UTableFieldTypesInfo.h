#pragma once

#include <QString>

#include "UFieldTypesInfo.h"

class TDBObjectFactory;

// The column kinds of a table, read through "select ... where 1=0".
class TTableFieldTypesInfo : public TFieldTypesInfo {
public:
  void SetFactory(TDBObjectFactory* factory) { FDBObjectFactory = factory; }
  virtual void Load(const QString& schema, const QString& table);

private:
  TDBObjectFactory* FDBObjectFactory = nullptr;
};
