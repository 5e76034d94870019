/*
 * Registers the four PostgreSQL classes that need no window with TRttiUtil. Each is registered
 * under a unit.class name string, which is how code that holds only a name finds the class.
 */
#include "UPostgresDBClassInit.h"

#include "UPostgreSQLUniProvider.h"
#include "UPostgresDBDictionary.h"
#include "UPostgresDBHelper.h"
#include "UPostgresDBLogonOption.h"
#include "URttiUtil.h"

void RegisterPostgresClasses() {
  TRttiUtil::RegisterClassType<TPostgreSQLUniProvider>(
      QStringLiteral("PostgreSQLUniProvider.TPostgreSQLUniProvider"));
  TRttiUtil::RegisterClassType<TPostgresDBLogonOption>(
      QStringLiteral("UPostgresDBLogonOption.TPostgresDBLogonOption"));
  TRttiUtil::RegisterClassType<TPostgresDBHelper>(
      QStringLiteral("UPostgresDBHelper.TPostgresDBHelper"));
  TRttiUtil::RegisterClassType<TPostgresDBDictionary>(
      QStringLiteral("UPostgresDBDictionary.TPostgresDBDictionary"));
}
