/*
 * Checks the text the PostgreSQL table creator generates from a TTableInfo, with no database
 * involved, along with its name checks and name cleaning. Describe fills a TTableInfo from a
 * compact column list, and each test then calls BuildStatements and reads CreateText,
 * IndexStatements or GetSqlText. BuildStatements can also write back into the TTableInfo's NotNull
 * flags. Other tests cover the dialect's type list and limits, a default type read from the ini
 * file, lookup of a creator by its role name, and TTableCreateHelper's naming of bare columns.
 */
#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "UDBImportSettings.h"
#include "UException.h"
#include "UMyIniFile.h"
#include "UPostgresDBClassInit.h"
#include "UPostgresFormClassInit.h"
#include "UPostgresTableCreator.h"
#include "UStorage.h"
#include "UTableCreateHelper.h"
#include "UTableInfo.h"

namespace {

// One test column. Default, NotNull and Key may be left out, as in {"a", "integer"}.
struct TColumn {
  QString Name, Type, Default = {};
  bool NotNull = false, Key = false;
};

// Every column writes all five maps, so a missing default becomes an explicit empty string, and
// flags are written as "-1" or "0". Each index entry must have three elements (name, columns,
// kind), because ix[2] is read without a size check.
TTableInfo Describe(const QString& schema, const QString& table, const QList<TColumn>& columns,
                    const QList<QStringList>& indexes = {}) {
  TTableInfo t;
  t.SchemaName = schema;
  t.TableName = table;
  for (const TColumn& c : columns) {
    t.FieldNames.Add(c.Name);
    t.FieldTypes.SetValue(c.Name, c.Type);
    t.DefaultValues.SetValue(c.Name, c.Default);
    t.NotNull.SetValue(c.Name, c.NotNull ? "-1" : "0");
    t.PrimaryKey.SetValue(c.Name, c.Key ? "-1" : "0");
  }
  for (const QStringList& ix : indexes) { // name, columns, kind
    t.IndexColumns.SetValue(ix[0], ix[1]);
    t.IndexKinds.SetValue(ix[0], ix[2]);
  }
  return t;
}

} // namespace

TEST(TableCreator, PostgresDialectOffersItsTypesAndLimits) {
  TPostgresTableCreator c;
  // The dialect offers 31 types in a fixed order, and index 17 is the first parameterised bit
  // type.
  ASSERT_EQ(c.TypeList().size(), 31);
  EXPECT_EQ(c.TypeList().first(), "smallint");
  EXPECT_EQ(c.TypeList()[17], "bit(n)");
  EXPECT_EQ(c.TypeList().last(), "macaddr");
  EXPECT_EQ(c.DefaultType(), "varchar(255)");
  EXPECT_EQ(c.NoKeyTypes(), QStringList({"text", "bytea", "bit varying(n)"}));
  EXPECT_EQ(c.TypeModeList(), QStringList({"varchar(255)", "text"}));
  EXPECT_EQ(c.MaxTableNameLength(), 255);
  EXPECT_EQ(c.MaxFieldNameLength(), 63);
  EXPECT_EQ(c.NormalizeCase("MyTable"), "mytable");
  EXPECT_FALSE(c.ShowAutoIncrement());
  EXPECT_TRUE(c.ShowDefaultValue() && c.ShowNotNull() && c.ShowIndexes());
}

TEST(TableCreator, WritesTheTableWithItsKeyDefaultsAndIndexes) {
  TPostgresTableCreator c;
  // id is a key but not flagged NotNull. code has no type. ux2 lists its columns with a blank
  // after the comma. onkey includes the key column id.
  TTableInfo t = Describe("public", "docs",
                          {{"id", "integer", "", false, true},
                           {"Title", "varchar(255)", "it's new"},
                           {"made", "timestamp", "now()"},
                           {"due", "date", "2024-01-31"},
                           {"stamp", "timestamp without time zone", "CURRENT_TIMESTAMP"},
                           {"code", "", ""},
                           {"a", "integer", ""},
                           {"b", "integer", ""}},
                          {{"ix", "Title", "NON_UNIQUE"},
                           {"IX_DOCS", "made", "NON_UNIQUE"},
                           {"ux", "code", "UNIQUE"},
                           {"ux2", "a, b", "UNIQUE"},
                           {"onkey", "made,id", "NON_UNIQUE"}});
  c.BuildStatements(&t);
  // The key column gets "not null". code takes the default type and "not null" from its one-column
  // unique index. Text and date defaults are quoted with apostrophes doubled, now() stays bare,
  // CURRENT_TIMESTAMP becomes now(), and the last column before the constraint still ends with a
  // comma.
  EXPECT_EQ(c.CreateText(), "create table \"public\".\"docs\" (\r\n"
                            "\"id\" integer not null ,\r\n"
                            "\"Title\" varchar(255) DEFAULT 'it''s new' ,\r\n"
                            "\"made\" timestamp DEFAULT now() ,\r\n"
                            "\"due\" date DEFAULT '2024-01-31' ,\r\n"
                            "\"stamp\" timestamp without time zone DEFAULT now() ,\r\n"
                            "\"code\" varchar(255) not null ,\r\n"
                            "\"a\" integer,\r\n"
                            "\"b\" integer,\r\n"
                            "CONSTRAINT \"pk_docs\" PRIMARY KEY(\"id\")\r\n"
                            ")");
  // Index names gain the "_docs" suffix unless they already end with the table name in any case
  // (IX_DOCS is kept). "a, b" becomes two quoted columns, and onkey is dropped.
  EXPECT_EQ(c.IndexStatements(),
            QStringList({"create index \"ix_docs\" on \"public\".\"docs\" (\"Title\")",
                         "create index \"IX_DOCS\" on \"public\".\"docs\" (\"made\")",
                         "create unique index \"ux_docs\" on \"public\".\"docs\" (\"code\")",
                         "create unique index \"ux2_docs\" on \"public\".\"docs\" (\"a\",\"b\")"}))
      << "the index on the key column is left out";
  // The full script is the create text and each index statement, each followed by ";\r\n".
  EXPECT_EQ(c.GetSqlText(), c.CreateText() + ";\r\n" + c.IndexStatements().join(";\r\n") + ";\r\n");
}

TEST(TableCreator, NoKeyMeansNoConstraintAndNoTrailingComma) {
  TPostgresTableCreator c;
  // With an empty schema the table is named alone. With no key the last column line has no
  // trailing comma, and the closing parenthesis comes next.
  TTableInfo t = Describe("", "my-table x", {{"a", "text", "", true}, {"b", "bytea"}});
  c.BuildStatements(&t);
  EXPECT_EQ(c.CreateText(), "create table \"my-table x\" (\r\n"
                            "\"a\" text not null ,\r\n"
                            "\"b\" bytea\r\n"
                            ")");
  // The constraint name loses blanks and dashes.
  t.PrimaryKey.SetValue("a", "-1");
  c.BuildStatements(&t);
  // "my-table x" gives pk_my_tablex: the dash becomes an underscore and the blank is dropped.
  EXPECT_TRUE(c.CreateText().endsWith("CONSTRAINT \"pk_my_tablex\" PRIMARY KEY(\"a\")\r\n)"));
}

// A default that merely reads like a key declaration must not drop the key.
TEST(TableCreator, KeyConstraintIgnoresLookalikeText) {
  TPostgresTableCreator c;
  // The second column is literally named "primary key" and its default is the same words. Only the
  // flagged id may appear in the constraint.
  TTableInfo t =
      Describe("s", "t",
               {{"id", "integer", "", false, true}, {"primary key", "varchar(20)", "PRIMARY KEY"}});
  c.BuildStatements(&t);
  EXPECT_TRUE(c.CreateText().contains("CONSTRAINT \"pk_t\" PRIMARY KEY(\"id\")"))
      << qPrintable(c.CreateText());
}

TEST(TableCreator, RepeatedColumnNamesGetNumbersWithinTheLimit) {
  TPostgresTableCreator c;
  const QString long63 = QString(63, 'x');
  QList<TColumn> cols = {{"id", "integer"},
                         {"ID", "integer"},
                         {"Id", "integer"},
                         {long63 + "z", "integer"},
                         {long63, "integer"}};
  for (int i = 0; i < 10; ++i)
    cols << TColumn{"n", "integer"};
  TTableInfo t = Describe("", "t", cols);
  c.BuildStatements(&t);
  const QString text = c.CreateText();
  // Names that clash regardless of case are numbered from _2 in their order: id, ID_2, Id_3.
  EXPECT_TRUE(text.contains("\"id\" integer,\r\n\"ID_2\" integer,\r\n\"Id_3\" integer,"))
      << qPrintable(text);
  // The 64-character name is cut to 63 and keeps that form. The next 63-character name then
  // clashes, so it is cut to 61 to make room for "_2" within the limit of 63.
  EXPECT_TRUE(text.contains("\"" + long63 + "\" integer,\r\n\"" + QString(61, 'x') + "_2\""))
      << "cut to 63, then made unique within 63";
  // Ten columns named n become n, n_2 and so on up to n_10. A two-digit suffix is handled.
  EXPECT_TRUE(text.contains("\"n_9\" integer,\r\n\"n_10\" integer"));
}

TEST(TableCreator, ClashingIndexNamesGetARandomSuffix) {
  TPostgresTableCreator c;
  // A fixed seed makes the random suffixes repeatable. The check at the end depends on this.
  c.SetRandomSeed(7);
  TTableInfo t = Describe("", "docs", {{"a", "integer"}, {"b", "integer"}},
                          {{"ix", "a", "NON_UNIQUE"},
                           {"ix_docs", "b", "NON_UNIQUE"},
                           {"ix.docs", "a,b", "NON_UNIQUE"}});
  c.BuildStatements(&t);
  const QStringList s = c.IndexStatements();
  ASSERT_EQ(s.size(), 3);
  QStringList names;
  for (const QString& st : s)
    names << st.section('"', 1, 1);
  // The first index becomes ix_docs. The second, already named ix_docs, then clashes and gets a
  // shortened base with a random one- or two-digit suffix.
  EXPECT_EQ(names[0], "ix_docs");
  EXPECT_TRUE(QRegularExpression("^ix_d_\\d{1,2}$").match(names[1]).hasMatch())
      << qPrintable(names[1]);
  EXPECT_NE(names[2], "ix_docs");
  EXPECT_NE(names[2], names[1]);
  // The same seed gives the same names.
  TPostgresTableCreator again;
  again.SetRandomSeed(7);
  again.BuildStatements(&t);
  EXPECT_EQ(again.IndexStatements(), s);
}

TEST(TableCreator, UniqueIndexOnOneColumnMakesItNotNull) {
  TPostgresTableCreator c;
  TTableInfo t = Describe("", "t", {{"a", "integer"}, {"b", "integer"}, {"k", "integer"}},
                          {{"u1", "a", "UNIQUE"}, {"u2", "b,k", "UNIQUE"}});
  t.PrimaryKey.SetValue("k", "-1");
  c.BuildStatements(&t);
  // BuildStatements writes into t itself. a gains NotNull from its one-column unique index, b does
  // not because u2 spans two columns, and k is not null as the key.
  EXPECT_TRUE(TTableInfo::IsTrue(t.NotNull, "a"));
  EXPECT_FALSE(TTableInfo::IsTrue(t.NotNull, "b"));
  EXPECT_TRUE(TTableInfo::IsTrue(t.NotNull, "k"));
  EXPECT_TRUE(c.CreateText().contains("\"a\" integer not null ,"));
  EXPECT_TRUE(c.IndexStatements().size() == 1) << "u2 holds the key column";
}

TEST(TableCreator, NameChecksGiveTheirMessages) {
  TPostgresTableCreator c;
  struct {
    // A pointer to a member of the base class, called on the derived creator with .* below, so all
    // three checks share one table.
    QString (TTableCreator::*check)(const QString&) const;
    QString name, message;
  } cases[] = {
      {&TTableCreator::CheckTableName, "docs", ""},
      {&TTableCreator::CheckTableName, "my table", "Table Name can not contain char \"    \"."},
      {&TTableCreator::CheckTableName, QString(255, 't'), ""},
      {&TTableCreator::CheckTableName, QString(256, 't'), "Table Name length can not > 255."},
      {&TTableCreator::CheckFieldName, QString(63, 'f'), ""},
      {&TTableCreator::CheckFieldName, QString(64, 'f'), "Field Name length can not > 63."},
      {&TTableCreator::CheckFieldName, "a$b(c).d-e",
       "Field Name can not contain char \" ( ) $ . -  \"."},
      {&TTableCreator::CheckIndexName, "ix;x:y", "Index Name can not contain char \" ; :  \"."},
      {&TTableCreator::CheckIndexName, "Ix_Ok", ""},
  };
  for (auto& k : cases)
    EXPECT_EQ((c.*k.check)(k.name), k.message) << qPrintable(k.name);
}

TEST(TableCreator, CleaningMakesNamesUsable) {
  TPostgresTableCreator c;
  struct {
    QString in, table, field;
  } cases[] = {
      {" \"My Table\" ", "my_table", "my_table"},
      {"[dbo].[Docs]", "dbo_docs", "docs"},
      {"a.b.c", "a_b_c", "c"},
      {"books.book.title", "books_book_title", "title"},
      {"price($)#", "price", "price"},
      {"a|b/c,d;e:f+g\th", "a_b_c_d_e_f_g_h", "a_b_c_d_e_f_g_h"},
      {"x<br>y", "x_y", "x_y"},
      {QString::fromUtf8("名（前）"), QString::fromUtf8("名_前_"), QString::fromUtf8("名_前_")},
      {QString(64, 'F'), QString(64, 'f'), QString(63, 'f')},
  };
  for (auto& k : cases) {
    EXPECT_EQ(c.CleanTableName(k.in), k.table) << qPrintable(k.in);
    EXPECT_EQ(c.CleanFieldName(k.in), k.field) << qPrintable(k.in);
  }
}

TEST(TableCreator, ConfiguredDefaultTypeReplacesTheDialectDefault) {
  const QString ini = GetConfigIniFileName();
  QDir().mkpath(QFileInfo(ini).path());
  // The ini value is written and loaded before the creator is built. It is then cleared and the
  // file removed, so the checks below show the creator took the value at construction.
  TMyIniFile(ini).WriteString("DBImport", "DefaultFieldType", "varchar(100)");
  TDBImportSettings::Load();
  TPostgresTableCreator c;
  TDBImportSettings::DefaultFieldType.clear();
  QFile::remove(ini);
  EXPECT_EQ(c.DefaultType(), "varchar(100)");
  // The configured type replaces DefaultType only. TypeModeList keeps the dialect's own pair.
  EXPECT_EQ(c.TypeModeList(), QStringList({"varchar(255)", "text"}));
  TTableInfo t = Describe("", "t", {{"a", ""}});
  c.BuildStatements(&t);
  // A column with an empty type gets the configured varchar(100).
  EXPECT_TRUE(c.CreateText().contains("\"a\" varchar(100)"));
}

TEST(TableCreator, FoundByItsRoleName) {
  // Both registrations come before CreateFor. "Oracle" has no registered class, so CreateFor
  // throws an Exception naming the class it looked for.
  RegisterPostgresClasses();
  RegisterPostgresFormClasses();
  auto c = TTableCreator::CreateFor("PostgreSQL");
  EXPECT_NE(dynamic_cast<TPostgresTableCreator*>(c.get()), nullptr);
  try {
    TTableCreator::CreateFor("Oracle");
    FAIL() << "no creator is registered for Oracle";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Can not find class type: UOracleTableCreator.TOracleTableCreator");
  }
}

TEST(TableCreateHelper, BareNamesBecomeUniqueColumns) {
  TTableCreateHelper h;
  h.InitFieldNames = {"id", "", "ID", "name", "id", "id_2"};
  // Matching ignores case. The empty name becomes Field_1, ID becomes ID_2, and the second id
  // becomes id_3. The given "id_2" clashes with ID_2 and so becomes id_2_2.
  EXPECT_EQ(h.ColumnsFromFieldNames("text").Lines(),
            QStringList(
                {"id=text", "Field_1=text", "ID_2=text", "name=text", "id_3=text", "id_2_2=text"}));
  // The helper's type map turns the generic names blob and memo into bytea and text.
  EXPECT_EQ(h.FieldTypeMap()->TypeOf("blob"), "bytea");
  EXPECT_EQ(h.FieldTypeMap()->TypeOf("memo"), "text");
}
