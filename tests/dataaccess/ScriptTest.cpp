/*
 * Tests TPgScript, which splits a SQL text into statements and runs them one by one on a
 * connection. Splitting must respect comments, dollar-quoted bodies and string literals. On a
 * failure, OnError decides whether to stop or go on, and a transaction the failure aborted is
 * rolled back. The rows of the last statement can go to an attached TPgQuery. AfterStatement and
 * the query's AfterExecute report each statement as it runs.
 */
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include "PgTest.h"
#include "TestEnv.h"
#include "UPgConnection.h"
#include "UPgError.h"
#include "UPgQuery.h"
#include "UPgScript.h"

TEST(PgScript, RunsBodiesStringsAndCommentsWhole) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  FreshSchema(*c, "script_body");
  TPgScript script(c.get());
  // Semicolons inside the line comment, the block comment, the $$ body, and strings with doubled
  // quotes or E'' escapes must not split statements. Four real statements remain: create table,
  // create function, select and insert.
  script.SetSQL("create table script_body.t (v text); -- a comment; with a semicolon\n"
                "/* block; comment */\n"
                "create function script_body.add(x text) returns void language plpgsql as $$\n"
                "begin insert into script_body.t values (x); insert into script_body.t values (x "
                "|| '!'); end;\n"
                "$$;\n"
                "select script_body.add('a;b');\n"
                "insert into script_body.t values ('c;''d'''), (E'e\\';f');");
  QStringList ran;
  script.AfterStatement = [&](TPgScript&, const QString& statement, qint64) { ran << statement; };
  script.Execute();
  EXPECT_EQ(ran.size(), 4) << qPrintable(ran.join("\n----\n"));
  // Ordered by v: the function inserted a;b and a;b!, and the insert added c;'d' and e';f.
  EXPECT_EQ(TTestEnv::Psql("select string_agg(v, '|' order by v) from script_body.t"),
            "a;b|a;b!|c;'d'|e';f");
}

TEST(PgScript, StopsAtTheFirstFailureAndKeepsWhatRan) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  FreshSchema(*c, "script_fail");
  c->ExecSQL("create table script_fail.t (id int primary key)");
  TPgScript script(c.get());
  script.SetSQL("insert into script_fail.t values (1); insert into script_fail.t values (1); "
                "insert into script_fail.t values (3)");
  QString failed;
  // OnError sees the failing statement without its semicolon. Leaving the action as it is makes
  // Execute rethrow; 23505 is the SQLSTATE for a unique violation.
  script.OnError = [&](TPgScript&, const EPgError& e, const QString& statement, TErrorAction&) {
    failed = statement;
    EXPECT_EQ(e.SqlState(), "23505");
  };
  try {
    script.Execute();
    FAIL() << "the duplicate key must fail";
  } catch (const EPgError& e) {
    EXPECT_EQ(e.Message(), "duplicate key value violates unique constraint \"t_pkey\"");
  }
  EXPECT_EQ(failed, "insert into script_fail.t values (1)");
  // Only the first insert stays; the third never ran.
  EXPECT_EQ(TTestEnv::Psql("select string_agg(id::text, ',') from script_fail.t"), "1");

  // Going on past a failure, or stopping quietly.
  for (TErrorAction action : {eaContinue, eaAbort}) {
    c->ExecSQL("truncate script_fail.t");
    script.OnError = [&](TPgScript&, const EPgError&, const QString&, TErrorAction& a) {
      a = action;
    };
    script.Execute();
    EXPECT_EQ(TTestEnv::Psql("select string_agg(id::text, ',' order by id) from script_fail.t"),
              action == eaContinue ? "1,3" : "1");
  }
}

// A failure inside BEGIN leaves an aborted transaction; the shared
// connection must not stay stuck in it.
TEST(PgScript, RollsBackATransactionAFailureAborted) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  FreshSchema(*c, "script_tx");
  c->ExecSQL("create table script_tx.t (v int)");
  TPgScript script(c.get());
  script.SetSQL("begin; insert into script_tx.t values (1); select 1/0; commit");
  // The script throws at the division; the insert made after begin is gone and the connection is
  // idle, not left in the aborted transaction.
  EXPECT_THROW(script.Execute(), EPgError);
  EXPECT_EQ(PQtransactionStatus(c->Handle()), PQTRANS_IDLE);
  EXPECT_EQ(c->SelectValue("select count(*) from script_tx.t").toInt(), 0);
  // A transaction the script leaves open on purpose stays the user's.
  script.SetSQL("begin; insert into script_tx.t values (2)");
  script.Execute();
  EXPECT_EQ(PQtransactionStatus(c->Handle()), PQTRANS_INTRANS);
  // Rolled back by hand, since the script left this transaction open.
  c->ExecSQL("rollback");
}

TEST(PgScript, HandsTheLastRowsToItsDataSet) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  FreshSchema(*c, "script_rows");
  TPgQuery rows(c.get());
  QList<qint64> affected;
  // AfterExecute receives the row count each statement reports.
  rows.AfterExecute = [&](TPgQuery&, qint64 n) { affected << n; };
  TPgScript script(c.get());
  // Statements run through rows, so AfterExecute fires for each one and the final select leaves
  // rows open.
  script.SetDataSet(&rows);
  script.SetSQL("create table script_rows.t (id int primary key, v text); "
                "insert into script_rows.t select i, 'v' || i from generate_series(1, 3) i; "
                "update script_rows.t set v = upper(v); "
                "select id, v from script_rows.t order by id");
  script.Execute();
  EXPECT_TRUE(script.LastStatementReturnedRows());
  // create table and select report 0; the insert and the update report 3 each.
  EXPECT_EQ(affected, QList<qint64>({0, 3, 3, 0}));
  ASSERT_TRUE(rows.Active());
  EXPECT_EQ(rows.RecordCount(), 3);
  rows.Last();
  EXPECT_EQ(rows.FieldByName("v")->AsString(), "V3");
  EXPECT_TRUE(rows.CanModify()) << "rows of one table with a key can be edited";

  // Only the last statement decides, so the update after the select means no rows.
  script.SetSQL("select 1; update script_rows.t set v = v");
  script.Execute();
  EXPECT_FALSE(script.LastStatementReturnedRows());
}
