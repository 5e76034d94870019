#pragma once

#include <vector>

#include "UException.h"
#include "UPgColumn.h"
#include "UPgResult.h"
#include "UPgValue.h"

class TPgConnection;

// The whole value of a lazily read column: the result that holds it, or,
// for a value read in slices, the bytes gathered from them.
struct TPgLazyValue {
  TPgResultPtr Result;
  int Column = 0;
  bool Sliced = false;
  TPgOwnedValue Owned;
  TPgValue Value() const {
    return Sliced ? Owned.View() : TPgValue::FromResult(Result.get(), 0, Column);
  }
};

// Where a query's rows come from: a stream, a result held in memory, or a
// cursor read on demand. Rows are numbered from 0 in arrival order.
class TPgRowSource {
public:
  virtual ~TPgRowSource() = default;
  const std::vector<TPgColumn>& Columns() const { return FColumns; }

  // Rows read so far (a stream of billions of rows counts them all).
  virtual qint64 RowCount() const = 0;
  virtual bool FetchedAll() const = 0;
  // Reads up to count more rows (all when count < 0); returns how many came.
  virtual int Fetch(int count) = 0;
  // Whether the values of this row can still be read.
  virtual bool Holds(qint64 row) const { return row >= 0 && row < RowCount(); }
  virtual TPgValue Value(qint64 row, int column) const = 0;
  // The connection of the source's own that ReadLazy and Fetch use, if any.
  virtual TPgConnection* OwnConnection() const { return nullptr; }
  // The whole value of a column the rows carry only the length of.
  virtual TPgLazyValue ReadLazy(qint64 row, int column) {
    throw Exception(QStringLiteral("The column is not read on demand."));
  }

protected:
  std::vector<TPgColumn> FColumns;
};
