#pragma once

#include <QString>
#include <map>
#include <utility>

class TPgQuery;

// What a binary large-object cell shows beside its picture: the value's
// kind and size ("PDF document, 1.2 MiB"), told from the first bytes the
// rows carry (the head of an object), never from the whole value. Each
// cell is told once; an edited row is told again.
class TLobCellKinds {
public:
  // row is 0-based; size is the value's length.
  QString Text(TPgQuery& dataSet, int row, int column, qint64 size);
  void Forget(int row);
  void Clear() { FTexts.clear(); }

private:
  std::map<std::pair<int, int>, QString> FTexts;
};
