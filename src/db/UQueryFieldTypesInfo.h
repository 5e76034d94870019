#pragma once

#include <QString>
#include <memory>

#include "UFieldTypesInfo.h"

class TPgConnection;
class TPgQuery;

// The column kinds of a statement's result.
class TQueryFieldTypesInfo : public TFieldTypesInfo {
public:
  TQueryFieldTypesInfo();
  ~TQueryFieldTypesInfo() override;

  void SetConnection(TPgConnection* connection);
  TPgQuery* Query() const { return FQuery.get(); }
  // Fills the lists from the columns the statement returns. The statement is
  // described by the server, not run, so no row is read and nothing it would
  // do happens; its errors (missing table, syntax) reach the caller. An oid
  // column read straight from a table counts with the large-object columns
  // when it refers to large objects.
  void LoadQuery(const QString& sql);

private:
  std::unique_ptr<TPgQuery> FQuery;
};
