/*
 * Exercises the factory's script executor and the classes that sort a table's or a query's columns
 * into large-object and other columns. It also checks that the factory gives its reader and
 * executor one connection, and logging off through TDBFacade. Results are checked with
 * TTestEnv::Psql, a separate client that sees only committed work.
 */
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include "CatalogFixture.h"
#include "PgTest.h"
#include "TestEnv.h"
#include "UDBDictionary.h"
#include "UDBFacade.h"
#include "UDBHelper.h"
#include "UException.h"
#include "UPgConnection.h"
#include "UPgError.h"
#include "UQueryFieldTypesInfo.h"
#include "UTableFieldTypesInfo.h"
#include "UUniSqlExecutor.h"

TEST_F(CatalogTest, ExecutorStopsAtTheFailingStatement) {
  TPgConnection* c = Factory->GetConnection();
  FreshSchema(*c, "exec_fail");
  TUniSqlExecutor* e = Factory->GetSqlExecutor();
  // Two statements separated by a semicolon run as one script.
  EXPECT_TRUE(e->Execute("create table exec_fail.t (id int primary key); "
                         "insert into exec_fail.t values (1)"));
  EXPECT_TRUE(e->Succeeded());
  try {
    // The statements run one after another: the second throws with the server's message, and the
    // third is never sent.
    e->Execute("insert into exec_fail.t values (2); insert into exec_fail.t values ('x'); "
               "insert into exec_fail.t values (3)");
    FAIL() << "the second statement must fail";
  } catch (const Exception& ex) {
    EXPECT_EQ(ex.Message(), "invalid input syntax for type integer: \"x\"");
  }
  EXPECT_FALSE(e->Succeeded());
  // The first insert was already committed on its own, so the failure does not undo it.
  EXPECT_EQ(TTestEnv::Psql("select string_agg(id::text, ',' order by id) from exec_fail.t"), "1,2")
      << "the first statement stays done, the third never ran";
}

// A script may commit its own transaction; one it leaves open is rolled
// back, so the shared connection never goes on inside it.
TEST_F(CatalogTest, ExecutorRollsBackATransactionTheScriptLeftOpen) {
  // Each case runs on the same connection, so a transaction one case left open would take in the
  // next.
  TPgConnection* c = Factory->GetConnection();
  FreshSchema(*c, "exec_tx");
  c->ExecSQL("create table exec_tx.t (id int)");
  TUniSqlExecutor* e = Factory->GetSqlExecutor();
  // A savepoint does not close the transaction, and end commits as commit does. In the case that
  // begins last, the insert was committed before the begin, so only the empty open transaction is
  // lost.
  struct {
    const char* script;
    bool fails;
  } cases[] = {
      {"begin; insert into exec_tx.t values (1)", true},
      {"begin; insert into exec_tx.t values (2); commit", false},
      {"start transaction; insert into exec_tx.t values (3); savepoint a", true},
      {"insert into exec_tx.t values (4); begin", true},
      {"begin; insert into exec_tx.t values (5); end;", false},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.script);
    try {
      EXPECT_TRUE(e->Execute(k.script));
      EXPECT_FALSE(k.fails) << "ran without a word";
    } catch (const Exception& ex) {
      EXPECT_TRUE(k.fails) << qPrintable(ex.Message());
      EXPECT_EQ(ex.Message(), "the script ended inside a transaction; its work was rolled back");
      EXPECT_FALSE(e->Succeeded());
    }
    // After every case, failed or not, the connection is idle, outside any transaction.
    EXPECT_EQ(PQtransactionStatus(c->Handle()), PQTRANS_IDLE);
  }
  EXPECT_EQ(TTestEnv::Psql("select string_agg(id::text, ',' order by id) from exec_tx.t"), "2,4,5")
      << "4 ran before the transaction began";

  // A transaction its owner opened before the script stays the owner's.
  c->ExecSimple("begin");
  // The executor leaves alone a transaction that was open before the script; the rollback below
  // then discards row 6.
  EXPECT_TRUE(e->Execute("insert into exec_tx.t values (6)"));
  EXPECT_EQ(PQtransactionStatus(c->Handle()), PQTRANS_INTRANS);
  c->ExecSimple("rollback");
}

TEST_F(CatalogTest, SplitsColumnsIntoLargeObjectsAndOthers) {
  TPgConnection* c = Factory->GetConnection();
  FreshSchema(*c, "kinds");
  c->ExecSQL("create table kinds.\"Mixed\" (data bytea, id integer, body text, name varchar(20))");
  TTableFieldTypesInfo table;
  table.SetFactory(Factory.get());
  // Columns are sorted by type, in table order: bytea and text go to LobFields, integer and
  // varchar to OtherFields.
  table.Load("kinds", "Mixed");
  EXPECT_EQ(table.AllFields, QStringList({"data", "id", "body", "name"}));
  EXPECT_EQ(table.LobFields, QStringList({"data", "body"}));
  EXPECT_EQ(table.OtherFields, QStringList({"id", "name"}));
  // Loading again clears the lists first, so the count stays 4 rather than 8.
  table.Load("kinds", "Mixed");
  EXPECT_EQ(table.AllFields.size(), 4) << "loading again starts afresh";
  try {
    // A missing table raises the server's own error as EPgError.
    table.Load("kinds", "missing");
    FAIL() << "a missing table is the server's error";
  } catch (const EPgError& e) {
    EXPECT_EQ(e.Message(), "relation \"kinds.missing\" does not exist");
  }

  TQueryFieldTypesInfo query;
  query.SetConnection(c);
  // Expressions of bytea and text type count as large objects, as stored columns of those types
  // do.
  query.LoadQuery(
      "select id, data || 'x'::bytea as more, upper(body) as loud from kinds.\"Mixed\"");
  EXPECT_EQ(query.LobFields, QStringList({"more", "loud"}));
  EXPECT_EQ(query.OtherFields, QStringList({"id"}));
  // Learning the columns runs nothing.
  query.LoadQuery("insert into kinds.\"Mixed\" (id) values (1) returning id, data");
  // The insert with returning gave its column names, yet the table still has no row.
  EXPECT_EQ(query.AllFields, QStringList({"id", "data"}));
  EXPECT_EQ(TTestEnv::Psql("select count(*) from kinds.\"Mixed\""), "0");
  // A statement the server cannot parse raises EPgError.
  EXPECT_THROW(query.LoadQuery("selec 1"), EPgError);

  // Columns that refer to large objects are offered with the others of
  // their kind; an oid column whose values name no objects is not.
  c->ExecSQL("create table kinds.refs (id int, doc oid, num oid)");
  // doc gets the oid of a large object made here; the value 4000000000 in num names none.
  c->ExecSQL("insert into kinds.refs values (1, lo_from_bytea(0, 'x'), 4000000000)");
  table.Load("kinds", "refs");
  EXPECT_EQ(table.LobFields, QStringList({"doc"}));
  EXPECT_EQ(table.OtherFields, QStringList({"id", "num"}));
  // computed holds the same oids as doc yet is not offered; only columns taken straight from doc
  // are.
  query.LoadQuery("select doc, doc as again, doc::int8::oid as computed from kinds.refs");
  EXPECT_EQ(query.LobFields, QStringList({"doc", "again"}));
  // Unlinking removes the large object, which dropping the table or its schema leaves in place.
  c->ExecSQL("select lo_unlink(doc) from kinds.refs");
}

TEST_F(CatalogTest, FactoryHoldsOneClosedConnection) {
  // A factory of its own, so its connection has not been opened yet.
  TDBObjectFactory fresh("PostgreSQL");
  TPgConnection* c = fresh.GetConnection();
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->IsOpen());
  EXPECT_FALSE(c->LoginPrompt());
  EXPECT_EQ(c->ProviderName(), "PostgreSQL");
  EXPECT_EQ(fresh.GetDBType(), "PostgreSQL");
  EXPECT_EQ(fresh.GetDictionary()->ClassName(), "TPostgresDBDictionary");
  // Reader and executor share the factory's one connection, and the reader's dialect is the
  // PostgreSQL helper.
  EXPECT_EQ(fresh.GetDictionary()->Connection(), c);
  EXPECT_EQ(fresh.GetSqlExecutor()->Connection(), c);
  EXPECT_EQ(fresh.GetDictionary()->Dialect()->ClassName(), "TPostgresDBHelper");
  ApplyTestLogon(*c);
  c->Open();
  EXPECT_EQ(fresh.GetConnection(), c) << "the same object for the factory's life";

  // The provider name decides which reader class is looked up, and none is registered for Oracle.
  c->SetProviderName("Oracle");
  try {
    TDBObjectFactory::CreateDictionary(c);
    FAIL() << "no Oracle catalog reader is registered";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Can not find class type: UOracleDBDictionary.TOracleDBDictionary");
  }
}

TEST_F(CatalogTest, FacadeLogsOff) {
  TDBFacade facade;
  facade.SetFactory(Factory.get());
  // The facade sees the fixture's open connection through the factory.
  EXPECT_TRUE(facade.IsConnected());
  EXPECT_TRUE(facade.Logoff());
  EXPECT_FALSE(facade.IsConnected());
  EXPECT_TRUE(facade.Logoff()) << "logging off a closed connection succeeds";
}
