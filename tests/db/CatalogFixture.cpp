#include "CatalogFixture.h"

#include "PgTest.h"
#include "TestEnv.h"
#include "UPgConnection.h"
#include "UPostgresDBClassInit.h"

void CatalogTest::SetUp() {
  // The factory builds the logon object, which needs every role class.
  RegisterPostgresClasses();
  SV_REQUIRE_PG();
  Factory = std::make_unique<TDBObjectFactory>("PostgreSQL");
  ApplyTestLogon(*Factory->GetConnection());
  Factory->GetConnection()->Open();
}
