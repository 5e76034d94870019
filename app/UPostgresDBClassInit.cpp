#include "UPostgresDBClassInit.h"

#include "UPostgresDBHelper.h"
#include "URttiUtil.h"

void RegisterPostgresClasses() {
  TRttiUtil::RegisterClassType<TPostgresDBHelper>(
      QStringLiteral("UPostgresDBHelper.TPostgresDBHelper"));
}
