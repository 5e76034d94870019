#pragma once

#include <QtGlobal>
#include <vector>

// A set of 64-bit numbers in one flat array (open addressing), about 10 to
// 14 bytes per member: large runs keep millions of them.
class TInt64Set {
public:
  // True when the value was not there before.
  bool Insert(quint64 value);
  bool Contains(quint64 value) const;
  qsizetype Size() const { return FSize + (FHasZero ? 1 : 0); }
  void Clear();

private:
  size_t Slot(quint64 value) const;
  void Grow();

  std::vector<quint64> FSlots; // 0 marks a free slot
  qsizetype FSize = 0;
  bool FHasZero = false;
};
