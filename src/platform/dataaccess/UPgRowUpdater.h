#pragma once

#include <utility>
#include <vector>

#include "UPgColumn.h"
#include "UPgResult.h"
#include "UPgRowSource.h"
#include "UPgValue.h"
#include "UPgValueSlices.h"

class TPgConnection;
class TPgResultOrigin;

// Writes an edited row back and reads single values by key. Values go as
// bind parameters in the form they were read or edited (binary where they
// came binary), so nothing is lost on the way.
class TPgRowUpdater {
public:
  // Updates the changed columns of the row with this key and returns the
  // row as it now is, one value per result column in the form rows carry it
  // (NULL for columns not read from the table), then the starts of lazy
  // text values where the columns' PreviewIndex says. With read (the row's
  // values as the rows carry them) the row must still hold those values.
  // Throws TPgRowWriter::ChangedElsewhere when no row matches.
  static TPgResultPtr Update(TPgConnection& conn, const TPgResultOrigin& origin,
                             const std::vector<TPgColumn>& columns,
                             const std::vector<TPgValue>& key,
                             const std::vector<std::pair<int, TPgValue>>& changes,
                             const std::vector<TPgValue>& read = {});
  // The whole value of one column of the row with this key. A bytea value
  // longer than ReadSliceAbove bytes (length: its size as the row gave it,
  // or -1) is read in slices into one buffer of its size, in one snapshot,
  // so it is held once, and a Cancel is heard between two slices.
  static TPgLazyValue ReadColumn(TPgConnection& conn, const TPgResultOrigin& origin,
                                 const std::vector<TPgColumn>& columns,
                                 const std::vector<TPgValue>& key, int column, qint64 length = -1);
  // Bytea values longer than SliceAbove are also posted through COPY a
  // piece at a time, where the user may make temporary tables. Lowered by
  // tests.
  static inline qint64 SliceAbove = TPgValueSlices::DefaultThreshold;
  static inline qint64 SliceSize = TPgValueSlices::DefaultSliceSize;
  // Reading: slices of about ReadSliceTime milliseconds each.
  static inline qint64 ReadSliceAbove = TPgValueSlices::MinSliceSize;
  static inline int ReadSliceTime = 250;
};
