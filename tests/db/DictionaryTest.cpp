/*
 * Runs the PostgreSQL catalog reader TDBDictionary against real tables whose schema, table and
 * column names need quoting. It checks what the reader reports on columns, keys, indexes,
 * listings, the current schema, row counts and the connection text. Each test first builds its own
 * schema through the open connection CatalogTest gives.
 */
#include <QSet>
#include <gtest/gtest.h>

#include "CatalogFixture.h"
#include "PgTest.h"
#include "TestEnv.h"
#include "UDBDictionary.h"
#include "UPgConnection.h"
#include "UPostgresDBDictionary.h"
#include "UTableInfo.h"

namespace {

// A table whose schema, table and column names have capitals and single
// quotes; each test gets a schema of its own (tests run in parallel).
const QString Table = "Tab'Le";

// Dropping with cascade first lets a rerun start from an empty schema even when an earlier run
// left tables behind.
void CreateCatalogTable(TPgConnection& c, const QString& schema) {
  const QString s = "\"" + schema + "\"";
  c.ExecSQL("drop schema if exists " + s + " cascade");
  c.ExecSQL("create schema " + s);
  // The columns cover the type forms the reader reports: character(10) comes back without its
  // length, varchar(30) and numeric(10,2) with theirs, and varchar and numeric bare. id is not
  // declared not null, yet it is reported so because it is part of the primary key.
  c.ExecSQL("create table " + s +
            ".\"Tab'Le\" (id int, \"Code\" character(10) not null, "
            "\"Na'me\" character varying(30) default 'n', amount numeric(10,2), free numeric, "
            "vc varchar, data bytea, body text, primary key (id, \"Code\"))");
  // There are three indexes besides the key's: a one-column unique one, a two-column plain one and
  // a two-column unique one, so each rule of the listings below has a case.
  c.ExecSQL("create unique index \"U_name\" on " + s + ".\"Tab'Le\" (\"Na'me\")");
  c.ExecSQL("create index ix_multi on " + s + ".\"Tab'Le\" (amount, body)");
  c.ExecSQL("create unique index u_two on " + s + ".\"Tab'Le\" (amount, id)");
  // plain gives a table whose name needs no quoting, and the view gives an object that is not a
  // table.
  c.ExecSQL("create table " + s + ".plain (x int)");
  c.ExecSQL("create view " + s + ".\"View'S\" as select 1 as one");
}

} // namespace

TEST_F(CatalogTest, DescribesATableWithAwkwardNames) {
  const QString Schema = "Sch'Ema";
  CreateCatalogTable(*Factory->GetConnection(), Schema);
  TDBDictionary* d = Factory->GetDictionary();
  std::unique_ptr<TTableInfo> info = d->GetTableInfo(Schema, Table);
  EXPECT_EQ(info->SchemaName, Schema);
  EXPECT_EQ(info->TableName, Table);
  const QStringList names = info->FieldNames.Lines();
  EXPECT_EQ(QSet<QString>(names.begin(), names.end()),
            QSet<QString>({"id", "Code", "Na'me", "amount", "free", "vc", "data", "body"}));
  struct {
    const char* column;
    const char* type;
    const char* notNull;
  } columns[] = {
      {"id", "integer", "-1"},
      {"Code", "character", "-1"},
      {"Na'me", "character varying(30)", "0"},
      {"amount", "numeric(10,2)", "0"},
      {"free", "numeric", "0"},
      {"vc", "character varying", "0"},
      {"data", "bytea", "0"},
      {"body", "text", "0"},
  };
  for (const auto& c : columns) {
    EXPECT_EQ(info->FieldTypes.Value(c.column), c.type) << c.column;
    // Not null is reported as "-1" for true and "0" for false.
    EXPECT_EQ(info->NotNull.Value(c.column), c.notNull) << c.column;
  }
  // The default comes back as the server's expression text, cast included.
  EXPECT_EQ(info->DefaultValues.Value("Na'me"), "'n'::character varying");
  EXPECT_EQ(info->DefaultValues.Value("id"), "");
  EXPECT_EQ(info->PrimaryKey.Lines(), QStringList({"id=-1", "Code=-1"}))
      << "both key columns, in any order the catalog gives";
  EXPECT_EQ(info->IndexColumns.Value("U_name"), "Na'me");
  EXPECT_EQ(info->IndexColumns.Value("ix_multi"), "amount,body");
  EXPECT_EQ(info->IndexKinds.Value("U_name"), "UNIQUE");
  EXPECT_EQ(info->IndexKinds.Value("ix_multi"), "NON_UNIQUE");
  EXPECT_EQ(info->IndexKinds.Value("u_two"), "UNIQUE");
  // The three entries are U_name, ix_multi and u_two; the key's own index is left out.
  EXPECT_EQ(info->IndexColumns.Count(), 3) << "the primary-key index is not listed";
  EXPECT_TRUE(info->AutoIncrement.IsEmpty());

  // A table that does not exist gives an empty description rather than an error.
  std::unique_ptr<TTableInfo> missing = d->GetTableInfo(Schema, "no such table");
  EXPECT_TRUE(missing->FieldNames.IsEmpty());
  EXPECT_TRUE(missing->IndexColumns.IsEmpty());

  // Types come back in the order the table declares its columns.
  EXPECT_EQ(d->GetFieldTypes(Schema, Table).Lines(),
            QStringList({"id=integer", "Code=character", "Na'me=character varying(30)",
                         "amount=numeric(10,2)", "free=numeric", "vc=character varying",
                         "data=bytea", "body=text"}));
  // u_two is unique but spans two columns, so only U_name qualifies.
  EXPECT_EQ(d->GetUniqueIndexColumns(Schema, Table), QStringList({"Na'me"}))
      << "single-column unique indexes only";
}

TEST_F(CatalogTest, ListsObjectsOfMixedCaseSchemas) {
  const QString Schema = "Lis'Ts";
  CreateCatalogTable(*Factory->GetConnection(), Schema);
  TDBDictionary* d = Factory->GetDictionary();
  // A lower-case name with no special characters stays bare; the mixed-case name with a quote is
  // double-quoted.
  EXPECT_EQ(d->NormalizeName("plain"), "plain");
  EXPECT_EQ(d->NormalizeName(Schema), "\"Lis'Ts\"");
  // Only tables are listed here; the view appears only through GetViews.
  EXPECT_EQ(d->GetTables(Schema), QStringList({"Tab'Le", "plain"}));
  EXPECT_EQ(d->GetViews(Schema), QStringList({"View'S"}));
  EXPECT_TRUE(d->GetSchemas().contains(Schema));
  EXPECT_TRUE(d->GetSchemas().contains("pg_catalog")) << "system schemas included";
  auto* pg = dynamic_cast<TPostgresDBDictionary*>(d);
  ASSERT_NE(pg, nullptr);
  EXPECT_TRUE(pg->GetDatabases().contains("postgres"));
  // template0 is left out of the database list, while postgres is in it.
  EXPECT_FALSE(pg->GetDatabases().contains("template0"));
}

TEST_F(CatalogTest, CurrentSchemaAndRowCounts) {
  TPgConnection* c = Factory->GetConnection();
  TDBDictionary* d = Factory->GetDictionary();
  FreshSchema(*c, "dict_count");
  c->ExecSQL("create table dict_count.t as select generate_series(1, 7) as i");
  EXPECT_EQ(d->GetCurrentSchema(), "public");
  // The table has seven rows, and i > 2 keeps 3 to 7, so the count is 5.
  EXPECT_EQ(d->GetRowCount("select * from dict_count.t where i > 2"), 5);
  // A statement the server rejects counts 0 rather than throwing.
  EXPECT_EQ(d->GetRowCount("selec * from dict_count.t"), 0) << "a bad statement counts 0";
  EXPECT_EQ(d->GetRowCount("select * from dict_count.missing"), 0);
  // The connection still answers after the rejected statements.
  EXPECT_EQ(c->SelectValue("select 'usable'").toString(), "usable");
  c->ExecSQL("set search_path = ''");
  // With an empty search path the server has no current schema, and the reader gives an empty
  // text.
  EXPECT_EQ(d->GetCurrentSchema(), "") << "no schema on the search path";
  c->Close();
  // The closed connection makes the query fail, and the reader falls back to "public".
  EXPECT_EQ(d->GetCurrentSchema(), "public") << "a failing query leaves the default";
}

TEST_F(CatalogTest, NamesAndFixedStatements) {
  TDBDictionary* d = Factory->GetDictionary();
  TPgConnection* c = Factory->GetConnection();
  EXPECT_EQ(d->GetProviderName(), "PostgreSQL");
  EXPECT_TRUE(d->IsServerDatabase());
  EXPECT_EQ(d->GetDatabaseName(), TTestEnv::PgDatabase());
  EXPECT_EQ(d->GetSelectAllSql("public", "Docs"), "select * from \"public\".\"Docs\"");
  // An empty schema leaves the bare table name.
  EXPECT_EQ(d->GetDropTableSql("", "docs"), "drop table \"docs\"");
  // The description is user@host:port:database. An empty user, a port of 0 and an empty database
  // drop out along with their separators, as the checks below show.
  EXPECT_EQ(d->GetConnectionDescription(), QString("%1@%2:%3:%4")
                                               .arg(TTestEnv::PgUser(), TTestEnv::PgHost())
                                               .arg(TTestEnv::PgPort())
                                               .arg(TTestEnv::PgDatabase()));
  c->SetUsername("");
  c->SetServer("db1");
  c->SetPort(0);
  c->SetDatabase("x");
  EXPECT_EQ(d->GetConnectionDescription(), "db1:x");
  c->SetDatabase("");
  EXPECT_EQ(d->GetConnectionDescription(), "db1");
}
