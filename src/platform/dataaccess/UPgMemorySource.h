#pragma once

#include <QByteArray>
#include <memory>

#include "UPgRowSource.h"

class TPgBindings;
class TPgConnection;

// Every row of a result, read at once and held in memory.
class TPgMemorySource : public TPgRowSource {
public:
  explicit TPgMemorySource(TPgResultPtr result, std::vector<TPgColumn> columns);
  // Runs the statement and keeps all of its rows.
  static std::unique_ptr<TPgMemorySource> Run(TPgConnection& conn, const QByteArray& sql,
                                              TPgBindings& b);

  qint64 RowCount() const override;
  bool FetchedAll() const override { return true; }
  int Fetch(int) override { return 0; }
  TPgValue Value(qint64 row, int column) const override;

private:
  TPgResultPtr FResult;
};
