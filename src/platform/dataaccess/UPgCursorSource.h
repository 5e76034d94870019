#pragma once

#include <QByteArray>
#include <memory>

#include "UPgResultOrigin.h"
#include "UPgRowSource.h"

class TPgConnection;
class TPgParams;

// Rows for browsing: read through a cursor on a connection of the result's
// own (so the shared connection never idles in a transaction), a batch at a
// time as the grid asks. Large-object columns are read as their length only;
// a value is fetched when a cell or an editor asks for it, by the row's key
// when the table has one, else by the row's position in a scrollable cursor
// of the same snapshot.
class TPgCursorSource : public TPgRowSource {
public:
  ~TPgCursorSource() override;
  // Null when the statement cannot be read through a cursor (it is not a
  // query, for example INSERT ... RETURNING); the caller then runs it plainly.
  // With countRows, the rows of the whole result are counted first, in the
  // same snapshot.
  static std::unique_ptr<TPgCursorSource> Open(TPgConnection& shared, const QByteArray& sql,
                                               const TPgParams& params, bool countRows);

  const TPgResultOrigin& Origin() const { return FOrigin; }
  qint64 RowCount() const override { return qint64(FRows.size()); }
  bool FetchedAll() const override { return FDone; }
  int Fetch(int count) override;
  TPgValue Value(qint64 row, int column) const override;
  TPgLazyValue ReadLazy(qint64 row, int column) override;
  TPgConnection* OwnConnection() const override { return FConn.get(); }
  // The count taken at open, or -1.
  qint64 TotalRows() const { return FTotal; }

private:
  TPgCursorSource() = default;

  std::unique_ptr<TPgConnection> FConn;
  qint64 FTotal = -1;
  std::vector<TPgResultPtr> FBatches;
  std::vector<std::pair<const PGresult*, int>> FRows;
  bool FDone = false;
  TPgResultOrigin FOrigin;
  std::vector<int> FPositional; // per column: read by position (its own cursor), or -1
};
