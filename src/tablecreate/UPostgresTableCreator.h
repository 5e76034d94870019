#pragma once

#include "UTableCreator.h"

// The PostgreSQL dialect of table creation.
class TPostgresTableCreator : public TTableCreator {
public:
  TPostgresTableCreator();

  std::unique_ptr<TDBHelper> CreateDialectHelper() const override;
  // A default is always a literal, except that date and timestamp columns
  // may ask for the current time.
  QString DefaultClause(const TFieldInfo& field) const override;
  QString AutoIncrementClause() const override { return QString(); }
  bool KeepIndexNames() const override { return false; }
  void FillTypeList() override;
  void FillNoKeyTypes() override;
  QString NormalizeCase(const QString& name) const override { return name.toLower(); }
  int MaxFieldNameLength() const override { return 63; }
  bool ShowAutoIncrement() const override { return false; }
};
