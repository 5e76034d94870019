/*
 * Maps between the 0-based positions shown and stable row ids, from the count of source rows read
 * and two sorted edit lists: inserted rows anchored before a source index, and deleted source
 * indexes. IdAt and PositionOf walk both lists in source order, and Insert and Remove change them.
 */
#include "UPgRowMap.h"

#include <algorithm>
#include <limits>

namespace {

// Paired with an anchor, the largest id makes upper_bound land past every entry of that anchor.
constexpr qint64 Last = std::numeric_limits<qint64>::max();

} // namespace

void TPgRowMap::Clear() {
  FInserted.clear();
  FDeleted.clear();
}

qint64 TPgRowMap::Count(qint64 sourceRows) const {
  return sourceRows + Growth();
}

// Merges both lists in index order, taking inserts before a deletion of the same index. Example:
// inserted {(2, B)} and deleted {0}: position 0 gives source row 1, position 1 gives B, and
// position 2 gives source row 2.
qint64 TPgRowMap::IdAt(qint64 position) const {
  // shift: position minus source index for the source rows reached so far.
  qint64 shift = 0;
  auto ins = FInserted.begin();
  auto del = FDeleted.begin();
  for (;;) {
    const bool hasIns = ins != FInserted.end();
    const bool hasDel = del != FDeleted.end();
    if (!hasIns && !hasDel)
      return position - shift;
    const qint64 at = hasIns && (!hasDel || ins->first <= *del) ? ins->first : *del;
    if (position < at + shift)
      return position - shift;
    if (hasIns && ins->first == at) {
      // Inserted rows stand before the source row of their anchor.
      if (position == at + shift)
        return ins->second;
      ++shift;
      ++ins;
    } else {
      --shift;
      ++del;
    }
  }
}

qint64 TPgRowMap::PositionOf(qint64 id) const {
  if (IsInserted(id)) {
    for (size_t i = 0; i < FInserted.size(); ++i)
      if (FInserted[i].second == id) {
        const qint64 anchor = FInserted[i].first;
        // i counts the inserted rows standing before this one, all anchored no later.
        const auto deleted = qint64(std::distance(FDeleted.begin(), FDeleted.lower_bound(anchor)));
        return anchor - deleted + qint64(i);
      }
    return -1;
  }
  if (FDeleted.count(id))
    return -1;
  const auto deleted = qint64(std::distance(FDeleted.begin(), FDeleted.lower_bound(id)));
  // With the example above, id 2 gives 2 - 1 + 1 = 2.
  const auto inserted =
      qint64(std::upper_bound(FInserted.begin(), FInserted.end(), std::make_pair(id, Last)) -
             FInserted.begin());
  return id - deleted + inserted;
}

qint64 TPgRowMap::Insert(qint64 position, qint64 sourceRows) {
  const qint64 id = FNextId++;
  // Beyond the last row read: upper_bound puts the new row after every row already anchored there.
  qint64 anchor = sourceRows;
  auto where = FInserted.end();
  if (position < Count(sourceRows)) {
    const qint64 there = IdAt(position);
    if (IsInserted(there)) {
      where = std::find_if(FInserted.begin(), FInserted.end(),
                           [there](const auto& e) { return e.second == there; });
      anchor = where->first;
    } else {
      anchor = there;
      // After the rows already inserted before the same source row.
      where = std::upper_bound(FInserted.begin(), FInserted.end(), std::make_pair(anchor, Last));
    }
  } else {
    where = std::upper_bound(FInserted.begin(), FInserted.end(), std::make_pair(anchor, Last));
  }
  FInserted.insert(where, {anchor, id});
  return id;
}

void TPgRowMap::Remove(qint64 position) {
  const qint64 id = IdAt(position);
  if (IsInserted(id))
    FInserted.erase(std::find_if(FInserted.begin(), FInserted.end(),
                                 [id](const auto& e) { return e.second == id; }));
  else
    FDeleted.insert(id);
}
