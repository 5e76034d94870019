/*
 * Checks the PostgreSQL dialect helper's quoting and fixed SQL texts, and the defaults a dialect
 * gets from TDBHelper when it overrides little. It also checks how a provider name becomes a
 * registered class name, and how TDBObjectFactory builds a helper from that name.
 */
#include <gtest/gtest.h>

#include "UDBHelper.h"
#include "UDBObjectFactory.h"
#include "UDBTypeNames.h"
#include "UException.h"
#include "UPostgresDBHelper.h"
#include "URttiUtil.h"

TEST(DBHelper, PostgresQuoting) {
  TPostgresDBHelper h;
  EXPECT_EQ(h.QuoteName("docs"), "\"docs\"");
  EXPECT_EQ(h.QuoteName("MyTable"), "\"MyTable\"");
  // Input that is already a whole quoted identifier, with its inner quotes doubled, passes
  // unchanged.
  EXPECT_EQ(h.QuoteName("\"docs\""), "\"docs\"") << "quoting twice is harmless";
  EXPECT_EQ(h.QuoteName("\"a\"\"b\""), "\"a\"\"b\"");
  // A quote inside a name is doubled: the name cannot end the identifier.
  EXPECT_EQ(h.QuoteName("a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(h.QuoteName("x\"; drop table t; --"), "\"x\"\"; drop table t; --\"");
  // A lone leading quote, or a single quote between outer ones, does not make a quoted identifier.
  // Every quote in such a name is doubled and the whole name is wrapped again.
  EXPECT_EQ(h.QuoteName("\"open"), "\"\"\"open\"");
  EXPECT_EQ(h.QuoteName("\"a\"b\""), "\"\"\"a\"\"b\"\"\"");
  EXPECT_EQ(h.QualifiedName("public", "docs"), "\"public\".\"docs\"");
  // Schema and table are trimmed, and a blank schema leaves the table name alone.
  EXPECT_EQ(h.QualifiedName("  ", " docs\t"), "\"docs\"");
  EXPECT_EQ(h.QualifiedName("", "docs"), "\"docs\"");
  // Single quotes are doubled, but no outer quotes are added; the caller supplies them.
  EXPECT_EQ(h.QuoteString("it's 'x'"), "it''s ''x''");
  EXPECT_EQ(h.QuoteString("'''"), "''''''");
  EXPECT_EQ(h.QuoteTableName("t"), "\"t\"");
  EXPECT_EQ(h.QuoteFieldName("f", "ignored"), "\"f\"");
  EXPECT_EQ(h.GetParamMarker("id"), ":id");
  EXPECT_EQ(h.AddRowLimit("select 1", 10), "select 1 limit 10");
  EXPECT_EQ(h.GetCurrentTimeSql(), "select now()");
  EXPECT_EQ(h.GetStringToDateFunction(), "to_timestamp");
  EXPECT_EQ(h.GetBlobTypeName(), "BYTEA");
  EXPECT_EQ(h.GetClobTypeName(), "TEXT");
  EXPECT_EQ(h.GetNClobTypeName(), "TEXT");
}

TEST(DBHelper, Upsert) {
  TPostgresDBHelper h;
  // The UPDATE sets every column but the key and finds the row by the key's value; the INSERT adds
  // the row only when that update returned nothing. Values go in as the SQL text given, so a
  // literal and a parameter marker mix freely.
  EXPECT_EQ(h.BuildUpsertSql("public", "docs", "id", {"id", "name", "body"}, {"1", "'a'", ":body"}),
            "WITH upsert AS (UPDATE \"public\".\"docs\" SET \"name\"='a',\"body\"=:body WHERE "
            "\"id\"=1 RETURNING *)\r\nINSERT INTO \"public\".\"docs\" (\"id\",\"name\",\"body\") "
            "SELECT 1,'a',:body WHERE NOT EXISTS (SELECT * FROM upsert)");
}

namespace {
// A dialect that needs a conversion function but names none.
class TBrokenHelper : public TDBHelper {
public:
  // Everything but these two members comes from TDBHelper, so the test sees the base class's
  // defaults.
  QString BuildUpsertSql(const QString&, const QString&, const QString&, const QStringList&,
                         const QStringList&) const override {
    return {};
  }
  // Saying a conversion function is needed makes the base GetStringToDateFunction throw instead of
  // returning a name.
  bool NeedsStringToDateFunction() const override { return true; }
};
class TNotAHelper : public TObject {};
} // namespace

TEST(DBHelper, BaseDialect) {
  TBrokenHelper h;
  // The base quotes nothing, adds no row limit and has no time query.
  EXPECT_EQ(h.QuoteName("x"), "x");
  EXPECT_EQ(h.AddRowLimit("s", 5), "s");
  EXPECT_EQ(h.GetCurrentTimeSql(), "");
  EXPECT_EQ(h.GetBlobTypeName(), "BLOB");
  EXPECT_EQ(h.GetNClobTypeName(), "CLOB");
  EXPECT_EQ(h.QualifiedName("s", "t"), "s.t");
  try {
    h.GetStringToDateFunction();
    FAIL() << "expected an exception";
  } catch (const Exception& e) {
    // The message names the class by its runtime type, anonymous namespace included.
    EXPECT_EQ(
        e.Message(),
        "Class: (anonymous namespace)::TBrokenHelper Should implement GetStringToDateFunction");
  }
}

// ShortDBName finds a known database name anywhere in the text, ignoring case, so "MyPOSTGRESdb"
// maps to Postgres. A name it does not know, such as "Oracle", passes through unchanged.
TEST(DBObjectFactory, TypeNameRules) {
  struct {
    const char* name;
    const char* shortName;
  } cases[] = {{"PostgreSQL", "Postgres"}, {"postgres", "Postgres"}, {"MyPOSTGRESdb", "Postgres"},
               {"SQL Server", "MsSql"},    {"MySQL", "Mysql"},       {"SQLite", "Sqlite"},
               {"dBase DBF", "DBF"},       {"Oracle", "Oracle"}};
  for (auto& c : cases)
    EXPECT_EQ(ShortDBName(c.name), c.shortName) << c.name;
  EXPECT_EQ(ProviderNameOf("Postgres"), "PostgreSQL");
  EXPECT_EQ(ProviderNameOf("MsSql"), "SQL Server");
  EXPECT_EQ(ProviderNameOf("Mysql"), "MySQL");
  EXPECT_EQ(ProviderNameOf("Sqlite"), "SQLite");
  EXPECT_EQ(ProviderNameOf("postgres"), "postgres") << "the match is case-sensitive";
  // The class name is "U" plus the short name and role, a dot, then "T" plus the short name and
  // role.
  EXPECT_EQ(BuildClassName("PostgreSQL", "DBHelper"), "UPostgresDBHelper.TPostgresDBHelper");
  EXPECT_EQ(BuildClassName("Oracle", "DBHelper"), "UOracleDBHelper.TOracleDBHelper");
}

TEST(DBObjectFactory, RolesAreFoundByName) {
  // The factory finds a class only by the name it was registered under, built as above from the
  // provider name.
  TRttiUtil::RegisterClassType<TPostgresDBHelper>("UPostgresDBHelper.TPostgresDBHelper");
  auto helper = TDBObjectFactory::CreateDBHelper("PostgreSQL");
  ASSERT_NE(helper, nullptr);
  EXPECT_EQ(helper->ClassName(), "TPostgresDBHelper");

  try {
    TDBObjectFactory::CreateDBHelper("Oracle");
    FAIL() << "expected an exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Can not find class type: UOracleDBHelper.TOracleDBHelper");
  }

  // A class registered under a helper's name but not derived from TDBHelper is found, then fails
  // the cast.
  TRttiUtil::RegisterClassType<TNotAHelper>("UMysqlDBHelper.TMysqlDBHelper");
  try {
    TDBObjectFactory::CreateDBHelper("MySQL");
    FAIL() << "expected an exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              "Cast Error: TObject to TDBHelper, Real type: (anonymous namespace)::TNotAHelper");
  }
}
