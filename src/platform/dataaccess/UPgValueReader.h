#pragma once

#include <QByteArray>
#include <vector>

#include "UPgRowSource.h"

class TPgConnection;
class TPgQuery;

// The value of one column of a query's current row, read apart from the
// query and handed to it afterwards, so a large value can be read off the
// window's thread (TPgBackgroundRun) with progress and Cancel before a
// viewer asks the field for it. The constructor and Keep run on the
// window's thread, Read on any thread while nothing else uses the query.
class TPgValueReader {
public:
  TPgValueReader(TPgQuery& query, int column);

  // The value is not in memory: a value the rows carry only the length of
  // (read whole at the field's first use), or the object a large-object
  // cell names, not read yet.
  bool Needed() const { return FNeeded; }
  bool IsLargeObject() const { return FLargeObject; }
  // Its size in bytes, as the row or the object tells.
  qint64 Size() const { return FSize; }
  // The connections the reading uses (for TPgBackgroundRun::Start).
  std::vector<TPgConnection*> Connections() const;

  void Read();
  // The value becomes the field's, unless the query moved on meanwhile.
  void Keep();

private:
  TPgQuery& FQuery;
  int FColumn;
  qint64 FRow;
  bool FNeeded = false;
  bool FLargeObject = false;
  qint64 FSize = 0;
  quint32 FOid = 0;
  TPgValue FLight;
  TPgLazyValue FValue;
  QByteArray FBytes;
  bool FRead = false;
};
