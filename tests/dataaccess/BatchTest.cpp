#include <gtest/gtest.h>
#include <libpq-fe.h>

#include "PgTest.h"
#include "TestEnv.h"
#include "UPgBatch.h"
#include "UPgConnection.h"
#include "UPgError.h"
#include "UPgParam.h"

// Statements sent together: each gets its own result, an error skips the
// rest of its group only, and the connection is free again afterwards.
TEST(PgBatch, EachStatementGetsItsResultAndAnErrorStaysInItsGroup) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  TPgBindings two;
  two.AddText("2");
  TPgBatch batch(*c);
  const int one = batch.Add("select 1");
  const int failing = batch.Add("select 1/0");
  const int skipped = batch.Add("select 3");
  batch.EndGroup();
  const int param = batch.Add("select $1::int * 10", &two);
  const int prepared = batch.AddPrepare("sv_batch_test", "select $1::int + 1", &two);
  const int described = batch.AddDescribe("sv_batch_test");
  batch.Run();
  EXPECT_EQ(QByteArray(PQgetvalue(batch.Result(one).get(), 0, 0)), "1");
  for (const int i : {failing, skipped}) {
    try {
      batch.Result(i);
      ADD_FAILURE() << "statement " << i << " did not fail";
    } catch (const EPgError& e) {
      EXPECT_EQ(e.Message(), "division by zero") << "statement " << i;
    }
  }
  EXPECT_EQ(QByteArray(PQgetvalue(batch.Result(param).get(), 0, 0)), "20") << "the next group runs";
  EXPECT_FALSE(batch.Failed(prepared));
  EXPECT_EQ(PQnfields(batch.Result(described).get()), 1);
  EXPECT_EQ(PQpipelineStatus(c->Handle()), PQ_PIPELINE_OFF);
  EXPECT_EQ(c->SelectValue("select 5").toInt(), 5);
  c->ExecSQL("deallocate sv_batch_test");

  // The server going away is no statement's failure: Run throws.
  auto other = OpenTestConnection();
  TPgBatch lost(*c);
  lost.Add("select pg_sleep(0.2)");
  lost.Add("select 1");
  other->SelectValue("select pg_terminate_backend($1)", {PQbackendPID(c->Handle())});
  EXPECT_THROW(lost.Run(), EPgError);
  EXPECT_TRUE(c->IsBroken());
}
