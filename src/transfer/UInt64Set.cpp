#include "UInt64Set.h"

namespace {

// Spreads neighbouring numbers (inode numbers, say) over the table.
quint64 Mix(quint64 x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  x ^= x >> 33;
  return x;
}

} // namespace

size_t TInt64Set::Slot(quint64 value) const {
  // The high half of a 128-bit product maps the hash onto any table size.
  return size_t((unsigned __int128)Mix(value) * FSlots.size() >> 64);
}

bool TInt64Set::Contains(quint64 value) const {
  if (value == 0)
    return FHasZero;
  if (FSlots.empty())
    return false;
  for (size_t i = Slot(value);; i = i + 1 == FSlots.size() ? 0 : i + 1) {
    if (FSlots[i] == value)
      return true;
    if (FSlots[i] == 0)
      return false;
  }
}

bool TInt64Set::Insert(quint64 value) {
  if (value == 0) {
    const bool added = !FHasZero;
    FHasZero = true;
    return added;
  }
  // At most 7 of 8 slots taken, so probes stay short.
  if ((FSize + 1) * 8 > qsizetype(FSlots.size()) * 7)
    Grow();
  for (size_t i = Slot(value);; i = i + 1 == FSlots.size() ? 0 : i + 1) {
    if (FSlots[i] == value)
      return false;
    if (FSlots[i] == 0) {
      FSlots[i] = value;
      ++FSize;
      return true;
    }
  }
}

void TInt64Set::Grow() {
  std::vector<quint64> old;
  old.swap(FSlots);
  FSlots.assign(old.empty() ? 1024 : old.size() + old.size() / 2, 0);
  FSize = 0;
  for (quint64 v : old)
    if (v != 0)
      Insert(v);
}

void TInt64Set::Clear() {
  FSlots.clear();
  FSlots.shrink_to_fit();
  FSize = 0;
  FHasZero = false;
}
