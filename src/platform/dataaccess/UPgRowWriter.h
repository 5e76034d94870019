#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "UPgColumn.h"
#include "UPgResult.h"
#include "UPgValue.h"

class TPgBindings;
class TPgConnection;
class TPgResultOrigin;

// Adds and deletes rows of an editable result, and builds what updates
// share with them. A row is found again by its key and by the values it was
// read with (optimistic checking): a row someone else changed or deleted
// since matches nothing, and nothing is overwritten.
class TPgRowWriter {
public:
  // What a write that matched no row says.
  static const QString ChangedElsewhere;

  // Inserts a row with these values (other columns take their defaults) and
  // returns it as it now is, in the form TPgRowUpdater::Update returns.
  static TPgResultPtr Insert(TPgConnection& conn, const TPgResultOrigin& origin,
                             const std::vector<TPgColumn>& columns,
                             const std::vector<std::pair<int, TPgValue>>& values);
  // Deletes the row read with these values (one per result column, as the
  // rows carry them). Throws ChangedElsewhere when it is no longer there as
  // read.
  static void Delete(TPgConnection& conn, const TPgResultOrigin& origin,
                     const std::vector<TPgColumn>& columns, const std::vector<TPgValue>& read);

  // "key = $n and column is not distinct from $m ..." over the row as read;
  // binds its values.
  static QString MatchCondition(const TPgResultOrigin& origin,
                                const std::vector<TPgColumn>& columns,
                                const std::vector<TPgValue>& read, TPgBindings& b);
  // The select list that gives a written row back in the form rows carry
  // it: every result column (NULL for those not read from the table), then
  // the starts of lazy text values where the columns' PreviewIndex says.
  static QString ReturningList(const TPgResultOrigin& origin,
                               const std::vector<TPgColumn>& columns);
};
