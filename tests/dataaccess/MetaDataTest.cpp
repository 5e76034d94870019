/*
 * Checks that TPgMetaData answers catalog questions as rows filtered by named restrictions. The
 * kinds asked about are tables, columns, indexes, index columns, schemas and databases. Names with
 * a quote, a double quote and mixed case test how restriction values are matched: a value wrapped
 * in double quotes is read as a quoted identifier, and a bare value is taken as written. Column
 * walks an open result from First to Eof to collect one field as text.
 */
#include <gtest/gtest.h>

#include "PgTest.h"
#include "TestEnv.h"
#include "UPgConnection.h"
#include "UPgMetaData.h"

namespace {

// Rewinds with First, so it can be called several times on the same open result.
QStringList Column(TPgMetaData& md, const QString& name) {
  QStringList values;
  for (md.First(); !md.Eof(); md.Next())
    values << md.FieldByName(name)->AsString();
  return values;
}

} // namespace

TEST(PgMetaData, AnswersFromTheCatalogs) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  c->ExecSQL("drop schema if exists \"Meta'Data\" cascade");
  c->ExecSQL("create schema \"Meta'Data\"");
  c->ExecSQL(
      "create table \"Meta'Data\".\"Mixed\"\"Tab\" (id int primary key, \"Col'A\" varchar(30) "
      "not null default 'x', n numeric(10,2), b bytea)");
  // A descending first column and an ascending second give the index columns two sort orders to
  // report.
  c->ExecSQL("create index \"Ix\" on \"Meta'Data\".\"Mixed\"\"Tab\" (n desc, \"Col'A\")");
  c->ExecSQL("create view \"Meta'Data\".v as select 1 as one");

  TPgMetaData md(c.get());
  md.SetMetaDataKind("Tables");
  // Written as a quoted identifier, the value matches the schema Meta'Data.
  md.Restrictions().SetValue("TABLE_SCHEMA", "\"Meta'Data\"");
  md.Open();
  EXPECT_EQ(Column(md, "TABLE_NAME"), QStringList({"Mixed\"Tab", "v"}));
  EXPECT_EQ(Column(md, "TABLE_TYPE"), QStringList({"TABLE", "VIEW"}));
  md.Close();
  // Restrictions persist across Close and Open, so adding TABLE_TYPE leaves only the view.
  md.Restrictions().SetValue("TABLE_TYPE", "VIEW");
  md.Restrictions().SetValue("TABLE_SCHEMA", "Meta'Data"); // unquoted: taken as written
  md.Open();
  EXPECT_EQ(Column(md, "TABLE_NAME"), QStringList({"v"}));
  md.Close();

  md.SetMetaDataKind("Columns");
  // Clear removes the earlier restrictions, TABLE_TYPE included, before new ones are set.
  md.Restrictions().Clear();
  md.Restrictions().SetValue("TABLE_SCHEMA", "Meta'Data");
  md.Restrictions().SetValue("TABLE_NAME", "Mixed\"Tab");
  md.Open();
  EXPECT_EQ(Column(md, "COLUMN_NAME"), QStringList({"id", "Col'A", "n", "b"}));
  EXPECT_EQ(Column(md, "DATA_TYPE"), QStringList({"int4", "varchar", "numeric", "bytea"}));
  // Length, precision and scale read 0 where a type has none; only varchar(30) and numeric(10,2)
  // fill them.
  EXPECT_EQ(Column(md, "DATA_LENGTH"), QStringList({"0", "30", "0", "0"}));
  EXPECT_EQ(Column(md, "DATA_PRECISION"), QStringList({"0", "0", "10", "0"}));
  EXPECT_EQ(Column(md, "DATA_SCALE"), QStringList({"0", "0", "2", "0"}));
  // id is the primary key and Col'A is not null, so both read 0.
  EXPECT_EQ(Column(md, "NULLABLE"), QStringList({"0", "0", "1", "1"}));
  EXPECT_EQ(Column(md, "DEFAULT_VALUE"), QStringList({"", "'x'::character varying", "", ""}));
  md.Close();

  md.SetMetaDataKind("Indexes");
  // The restrictions still name the same table, so both of its indexes come back; the key's index
  // carries the name the server gave it.
  md.Open();
  EXPECT_EQ(Column(md, "INDEX_NAME"), QStringList({"Ix", "Mixed\"Tab_pkey"}));
  EXPECT_EQ(Column(md, "UNIQUE"), QStringList({"False", "True"}));
  md.Close();
  md.SetMetaDataKind("IndexColumns");
  md.Restrictions().SetValue("INDEX_NAME", "Ix");
  md.Open();
  EXPECT_EQ(Column(md, "COLUMN_NAME"), QStringList({"n", "Col'A"}));
  EXPECT_EQ(Column(md, "SORT_ORDER"), QStringList({"DESC", "ASC"}));
  md.Close();

  md.SetMetaDataKind("Schemas");
  md.Restrictions().Clear();
  md.Open();
  EXPECT_TRUE(Column(md, "SCHEMA_NAME").contains("Meta'Data"));
  md.Close();
  md.SetMetaDataKind("Databases");
  md.Open();
  EXPECT_TRUE(Column(md, "DATABASE_NAME").contains("postgres"));
  // template1 is not among the listed databases.
  EXPECT_FALSE(Column(md, "DATABASE_NAME").contains("template1"));
  md.Close();

  md.SetMetaDataKind("Procedures");
  try {
    // An unknown kind is refused when the query is opened, not when the kind is set.
    md.Open();
    FAIL() << "unknown kinds are refused";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unknown metadata kind: Procedures");
  }
  c->ExecSQL("drop schema \"Meta'Data\" cascade");
}
