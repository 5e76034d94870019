/*
 * Reads Boolean entries of table descriptions; a missing name reads false.
 */
#include "UTableInfo.h"

#include "UStringUtils.h"

bool TTableInfo::IsTrue(const TStringList& list, const QString& name) {
  return StrToBoolDef(list.Value(name), false);
}
