#pragma once

#include <QtGlobal>
#include <set>
#include <utility>
#include <vector>

// The rows a query shows: the rows its source has read, less the ones
// deleted, plus rows inserted among them. A row keeps its id while rows
// come and go around it: a source row's id is its index in the source, an
// inserted row's id is InsertedBase or more. Positions are 0-based. Edits
// are few (one per user command), so the map walks them.
class TPgRowMap {
public:
  static constexpr qint64 InsertedBase = qint64(1) << 62;
  static bool IsInserted(qint64 id) { return id >= InsertedBase; }

  void Clear();
  bool IsEmpty() const { return FInserted.empty() && FDeleted.empty(); }
  // How many rows show when the source has read sourceRows.
  qint64 Count(qint64 sourceRows) const;
  // The id of the row at a position below Count.
  qint64 IdAt(qint64 position) const;
  // The position of a row shown; -1 for a row no longer there.
  qint64 PositionOf(qint64 id) const;
  // A new row at position (up to Count): it goes before the row there.
  qint64 Insert(qint64 position, qint64 sourceRows);
  // The row at position goes.
  void Remove(qint64 position);
  // Rows inserted, less source rows deleted.
  qint64 Growth() const { return qint64(FInserted.size()) - qint64(FDeleted.size()); }

private:
  // Inserted rows, ordered by the source row they stand before (then by
  // position among themselves): (anchor, id).
  std::vector<std::pair<qint64, qint64>> FInserted;
  std::set<qint64> FDeleted;
  qint64 FNextId = InsertedBase;
};
