/*
 * Checks both passes of TPgSqlScanner over tables of cases: ParseParams turns :name markers into
 * $n positions and collects the names, and SplitStatements cuts a script into statements. Each
 * case mixes markers or semicolons that count with ones inside quotes, dollar quotes, comments,
 * brackets, casts or bodies, so a case fails wherever the scanner reads such text as plain SQL.
 */
#include <gtest/gtest.h>

#include "UPgSqlScanner.h"

// A repeated name reuses its first number, so :a twice gives $1 both times and is listed once, and
// a name keeps its case (:B stays B). A :: cast and an a[1:2] slice are not markers. An existing
// $1 is left as is, and the later :z still becomes $1, because numbering counts only the names
// found.
TEST(SqlScanner, NamedMarkersBecomePositional) {
  struct {
    const char* sql;
    const char* expected;
    QStringList names;
  } cases[] = {
      {"select * from t where a = :a and b = :B and c = :a",
       "select * from t where a = $1 and b = $2 and c = $1",
       {"a", "B"}},
      {"select x::text, y::int from t where z = :z",
       "select x::text, y::int from t where z = $1",
       {"z"}},
      {"select ':no', \":no\", E'\\':no' from t where k=:k",
       "select ':no', \":no\", E'\\':no' from t where k=$1",
       {"k"}},
      {"select 'it''s :no' -- :no\n/* :no /* nested :no */ :no */ , :yes",
       "select 'it''s :no' -- :no\n/* :no /* nested :no */ :no */ , $1",
       {"yes"}},
      {"select $$ :no $$, $tag$ :no $$ :no $tag$, :p",
       "select $$ :no $$, $tag$ :no $$ :no $tag$, $1",
       {"p"}},
      {"select a[1:2], :_x1 from t", "select a[1:2], $1 from t", {"_x1"}},
      {"select e':no' || E'\\\\' || :v", "select e':no' || E'\\\\' || $1", {"v"}},
      {"select $1, x$y:z", "select $1, x$y$1", {"z"}},
      {"select * from t where d = :d::date + 1", "select * from t where d = $1::date + 1", {"d"}},
  };
  for (const auto& c : cases) {
    const auto parsed = TPgSqlScanner::ParseParams(QString::fromUtf8(c.sql));
    EXPECT_EQ(parsed.Sql, QString::fromUtf8(c.expected)) << c.sql;
    EXPECT_EQ(parsed.ParamNames, c.names) << c.sql;
  }
}

// The ;; and trailing blanks yield no empty statements. A comment before a statement stays with
// it, and one after the last semicolon yields nothing. Semicolons in a dollar-quoted body, a begin
// atomic block up to its own end, or parentheses do not split, but a plain begin; ... end; does.
TEST(SqlScanner, SplitsOnlyAtStatementEnds) {
  struct {
    const char* script;
    QStringList statements;
  } cases[] = {
      {"create table a(x int); insert into a values (1);;  ",
       {"create table a(x int)", "insert into a values (1)"}},
      {"insert into t values ('a;b'); select \"c;d\" from t",
       {"insert into t values ('a;b')", "select \"c;d\" from t"}},
      {"-- first; comment\nselect 1; /* block; comment */ select 2; -- trailing;",
       {"-- first; comment\nselect 1", "/* block; comment */ select 2"}},
      {"create function f() returns int language plpgsql as $$ begin perform 1; return 2; end $$; "
       "select f()",
       {"create function f() returns int language plpgsql as $$ begin perform 1; return 2; end $$",
        "select f()"}},
      {"create or replace procedure p() language sql begin atomic insert into t values (1); "
       "select case when true then 1 end; end; call p()",
       {"create or replace procedure p() language sql begin atomic insert into t values (1); "
        "select case when true then 1 end; end",
        "call p()"}},
      {"begin; select 'x'; end; commit", {"begin", "select 'x'", "end", "commit"}},
      {"create rule r as on insert to t do also (insert into u values (1); insert into u values "
       "(2)); select 1",
       {"create rule r as on insert to t do also (insert into u values (1); insert into u values "
        "(2))",
        "select 1"}},
      {"select E'a\\';b'; select 2", {"select E'a\\';b'", "select 2"}},
      {"-- only a comment", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TPgSqlScanner::SplitStatements(QString::fromUtf8(c.script)), c.statements)
        << c.script;
}
