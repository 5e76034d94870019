#include "UPostgresDBClassInit.h"

#include "UPostgreSQLUniProvider.h"
#include "UPostgresDBDictionary.h"
#include "UPostgresDBHelper.h"
#include "UPostgresDBLogonOption.h"
#include "UPostgresLogonForm.h"
#include "UPostgresTableCreator.h"
#include "URttiUtil.h"

void RegisterPostgresClasses() {
  TRttiUtil::RegisterClassType<TPostgreSQLUniProvider>(
      QStringLiteral("PostgreSQLUniProvider.TPostgreSQLUniProvider"));
  TRttiUtil::RegisterComponentType<TPostgresLogonForm>(
      QStringLiteral("UPostgresLogonForm.TPostgresLogonForm"));
  TRttiUtil::RegisterClassType<TPostgresDBLogonOption>(
      QStringLiteral("UPostgresDBLogonOption.TPostgresDBLogonOption"));
  TRttiUtil::RegisterClassType<TPostgresTableCreator>(
      QStringLiteral("UPostgresTableCreator.TPostgresTableCreator"));
  TRttiUtil::RegisterClassType<TPostgresDBHelper>(
      QStringLiteral("UPostgresDBHelper.TPostgresDBHelper"));
  TRttiUtil::RegisterClassType<TPostgresDBDictionary>(
      QStringLiteral("UPostgresDBDictionary.TPostgresDBDictionary"));
}
