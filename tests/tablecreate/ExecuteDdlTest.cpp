/*
 * Runs the PostgreSQL table creator's generated DDL against a live test database and checks the
 * outcome with catalog queries sent through psql. Each test builds a TTableInfo, calls
 * BuildStatements, then passes GetSqlText to ExecuteDdl. The tests cover a table with a key, an
 * index and defaults, identifiers that hold quotes and statement text, and a script whose failing
 * second statement must leave no objects behind and the connection idle.
 */
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include "PgTest.h"
#include "TestEnv.h"
#include "UPgConnection.h"
#include "UPostgresTableCreator.h"
#include "UTableInfo.h"
#include "UUniSqlExecutor.h"

namespace {

class ExecuteDdlTest : public ::testing::Test {
protected:
  // The creator reaches the database only through these raw pointers. Members are destroyed in
  // reverse order, so Creator goes first, then Executor, then Connection, and each pointer stays
  // valid while the object holding it lives.
  void SetUp() override {
    SV_REQUIRE_PG();
    Connection = OpenTestConnection();
    Executor.SetConnection(Connection.get());
    Creator.SetExecutor(&Executor);
  }
  std::unique_ptr<TPgConnection> Connection;
  TUniSqlExecutor Executor;
  TPostgresTableCreator Creator;
};

} // namespace

TEST_F(ExecuteDdlTest, CreatesTheTableWithKeyIndexesAndDefaults) {
  FreshSchema(*Connection, "ddl_ok");
  TTableInfo t;
  t.SchemaName = "ddl_ok";
  t.TableName = "Docs";
  for (const char* n : {"id", "title", "made"})
    t.FieldNames.Add(n);
  t.FieldTypes.SetValue("id", "integer");
  t.FieldTypes.SetValue("title", "varchar(255)");
  t.FieldTypes.SetValue("made", "timestamp");
  // A value of "-1" marks the column as part of the primary key, the same flag form Describe in
  // the generator tests writes.
  t.PrimaryKey.SetValue("id", "-1");
  // The apostrophe checks that the default is written as a quoted literal and reaches the table
  // unchanged.
  t.DefaultValues.SetValue("title", "O'Brien");
  t.DefaultValues.SetValue("made", "now()");
  t.IndexColumns.SetValue("ix", "title");
  t.IndexKinds.SetValue("ix", "UNIQUE");
  Creator.BuildStatements(&t);
  ASSERT_TRUE(Creator.ExecuteDdl(Creator.GetSqlText())) << qPrintable(Creator.LastError());
  // Only id is inserted, so the returned "O'Brien|t" shows that both the literal default and the
  // now() default were applied.
  EXPECT_EQ(TTestEnv::Psql("insert into ddl_ok.\"Docs\" (id) values (1) returning title, "
                           "made is not null"),
            "O'Brien|t");
  // The index names carry the table name as a suffix: ix becomes ix_Docs and the key constraint
  // becomes pk_Docs.
  EXPECT_EQ(TTestEnv::Psql("select string_agg(indexname, ',' order by indexname) from pg_indexes "
                           "where schemaname='ddl_ok'"),
            "ix_Docs,pk_Docs");
  // title was never flagged NotNull. A UNIQUE index on a single column makes the creator mark it
  // not null.
  EXPECT_EQ(TTestEnv::Psql("select is_nullable from information_schema.columns where "
                           "table_schema='ddl_ok' and column_name='title'"),
            "NO");
}

// Names typed by a user only ever name things.
TEST_F(ExecuteDdlTest, HostileNamesStayNames) {
  FreshSchema(*Connection, "ddl_names");
  Connection->ExecSQL("create table ddl_names.victim (x int)");
  TTableInfo t;
  t.SchemaName = "ddl_names";
  // The table name holds a double quote and a second statement. It is expected to be created
  // verbatim as one identifier.
  t.TableName = "t\" (x int); drop table ddl_names.victim; --";
  t.FieldNames.Add("a\"b");
  t.FieldTypes.SetValue("a\"b", "integer");
  t.PrimaryKey.SetValue("a\"b", "-1");
  t.FieldNames.Add("c");
  t.IndexColumns.SetValue("i\"; drop table ddl_names.victim; --", "c");
  t.IndexKinds.SetValue("i\"; drop table ddl_names.victim; --", "NON_UNIQUE");
  Creator.BuildStatements(&t);
  ASSERT_TRUE(Creator.ExecuteDdl(Creator.GetSqlText()))
      << qPrintable(Creator.LastError()) << qPrintable(Creator.GetSqlText());
  // Both names must be listed. This shows the quoted name became a table and victim still exists.
  EXPECT_EQ(TTestEnv::Psql("select string_agg(table_name, '|' order by table_name) from "
                           "information_schema.tables where table_schema='ddl_names'"),
            "t\" (x int); drop table ddl_names.victim; --|victim");
  EXPECT_EQ(TTestEnv::Psql("select string_agg(column_name, ',' order by ordinal_position) from "
                           "information_schema.columns where table_schema='ddl_names' and "
                           "table_name <> 'victim'"),
            "a\"b,c");
}

// A failing statement leaves nothing half made, so the corrected text runs.
TEST_F(ExecuteDdlTest, AFailingStatementUndoesTheWholeText) {
  FreshSchema(*Connection, "ddl_fail");
  // The "\r\n;\r\n" separators match the text the generator produces. The create table runs first
  // and the index on a missing column fails after it.
  const QString bad = "create table ddl_fail.t (a integer)\r\n;\r\n"
                      "create index ix_t on ddl_fail.t (nosuch)\r\n";
  EXPECT_FALSE(Creator.ExecuteDdl(bad));
  // LastError carries the server's message text without any prefix.
  EXPECT_EQ(Creator.LastError(), "column \"nosuch\" does not exist");
  // A count of 0 shows the already-run create table was rolled back together with the failing
  // statement.
  EXPECT_EQ(TTestEnv::Psql("select count(*) from information_schema.tables where "
                           "table_schema='ddl_fail'"),
            "0");
  QString fixed = bad;
  fixed.replace("nosuch", "a");
  // The text ends with a comment line that has no line break after it, and it must still run.
  EXPECT_TRUE(Creator.ExecuteDdl(fixed + "-- last line is a comment"))
      << qPrintable(Creator.LastError());
  EXPECT_EQ(TTestEnv::Psql("select count(*) from pg_indexes where schemaname='ddl_fail'"), "1");
  // PQTRANS_IDLE shows that ExecuteDdl leaves no transaction open on the shared connection after
  // it succeeds.
  EXPECT_EQ(PQtransactionStatus(Connection->Handle()), PQTRANS_IDLE);
}
