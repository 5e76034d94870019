#include "CatalogFixture.h"

#include "PgTest.h"
#include "TestEnv.h"
#include "UPgConnection.h"
#include "UPostgresDBDictionary.h"
#include "UPostgresDBHelper.h"
#include "URttiUtil.h"

void CatalogTest::SetUp() {
  TRttiUtil::RegisterClassType<TPostgresDBHelper>("UPostgresDBHelper.TPostgresDBHelper");
  TRttiUtil::RegisterClassType<TPostgresDBDictionary>(
      "UPostgresDBDictionary.TPostgresDBDictionary");
  SV_REQUIRE_PG();
  Factory = std::make_unique<TDBObjectFactory>("PostgreSQL");
  ApplyTestLogon(*Factory->GetConnection());
  Factory->GetConnection()->Open();
}
