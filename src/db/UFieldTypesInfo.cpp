/*
 * Empties all four lists together, keeping Columns aligned with AllFields.
 */
#include "UFieldTypesInfo.h"

void TFieldTypesInfo::Clear() {
  AllFields.clear();
  LobFields.clear();
  OtherFields.clear();
  Columns.clear();
}
