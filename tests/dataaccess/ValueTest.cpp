/*
 * Compares what TPgQuery fields give with what the server itself shows. It covers the text forms
 * in each of the three read modes, the typed accessors, and the field type chosen for each column
 * type on plain and Unicode connections. ReadAsString opens a fresh single-column query for each
 * expression and mode on one shared connection.
 */
#include <gtest/gtest.h>

#include "PgTest.h"
#include "TestEnv.h"
#include "UPgConnection.h"
#include "UPgQuery.h"

namespace {

// Opens "select <expr> as v" in one of the three ways rows can be read.
enum class Mode { Stream, FetchAll, Browse };

// Only Stream sets uni-directional. FetchAll and Browse both leave it off and differ only by
// SetFetchAll, so the three modes cover the three ways the query reads rows. The string is taken
// from the field before q is destroyed.
QString ReadAsString(TPgConnection& c, const QString& expr, Mode mode) {
  TPgQuery q(&c);
  q.SetUniDirectional(mode == Mode::Stream);
  q.SetFetchAll(mode == Mode::FetchAll);
  q.SetSQL("select " + expr + " as v");
  q.Open();
  return q.Fields(0)->AsString();
}

} // namespace

// Values read in binary must show as the server itself writes them.
TEST(PgValue, TextFormsMatchTheServers) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  // The list covers the edges of each type: integer limits, numeric scale, NaN and infinities,
  // float rounding and negative zero, BC and infinite dates, fractional seconds, time zones, and
  // types such as inet, arrays and points. The expected text for each comes from psql, so every
  // mode must reproduce the server's output exactly.
  const char* exprs[] = {"1::int2",
                         "(-2147483648)::int4",
                         "9223372036854775807::int8",
                         "4294967295::oid",
                         "123.4500::numeric",
                         "-0.000012::numeric",
                         "1e20::numeric",
                         "0::numeric(10,3)",
                         "'NaN'::numeric",
                         "12345678901234567890.123456789::numeric",
                         "'-Infinity'::numeric",
                         "0.1::float8",
                         "1e20::float8",
                         "1.5e-7::float8",
                         "123456789012345.0::float8",
                         "1e15::float8",
                         "'-0'::float8",
                         "'Infinity'::float8",
                         "'NaN'::float8",
                         "0.1::float4",
                         "3.4e38::float4",
                         "1e-5::float4",
                         "100000::float4",
                         "'2024-02-29'::date",
                         "'0044-03-15 BC'::date",
                         "'infinity'::date",
                         "'13:45:01.5'::time",
                         "'00:00:00'::time",
                         "'2024-02-29 13:45:01.123456'::timestamp",
                         "'1900-01-01 00:00:00.5'::timestamp",
                         "'0001-01-01 10:00:00 BC'::timestamp",
                         "'2024-06-01 12:00:00+02'::timestamptz",
                         "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'::uuid",
                         "'{\"b\": [1, 2], \"a\": null}'::jsonb",
                         "'{\"x\":1}'::json",
                         "'<a>t</a>'::xml",
                         "'héllo'::text",
                         "'x'::\"char\"",
                         "'name'::name",
                         "'v'::varchar(3)",
                         "'1 day 02:03:04'::interval",
                         "'192.168.0.1/24'::inet",
                         "array[1,2,3]",
                         "'(1,2)'::point",
                         "'11:00+03'::timetz",
                         "null::int"};
  for (const char* e : exprs) {
    const QString expected = TTestEnv::Psql(QString("select ") + e);
    for (Mode m : {Mode::Stream, Mode::FetchAll, Mode::Browse})
      EXPECT_EQ(ReadAsString(*c, e, m), expected) << e << " mode " << int(m);
  }
  // Booleans read as the program's Boolean texts; bytea as its bytes.
  EXPECT_EQ(ReadAsString(*c, "true", Mode::Stream), "True");
  EXPECT_EQ(ReadAsString(*c, "false", Mode::Browse), "False");
  EXPECT_EQ(ReadAsString(*c, "'abc'::bytea", Mode::Stream), "abc");
  EXPECT_EQ(ReadAsString(*c, "'ab'::char(5)", Mode::Browse), "ab   ") << "char keeps its padding";

  // The session's time zone shapes timestamps with time zone.
  c->ExecSQL("set timezone = 'Asia/Kolkata'");
  // psql runs in its own session, so it sets the same zone before its select. Noon at +02 is 10:00
  // UTC, which Kolkata at +05:30 shows as 15:30, and the streamed field must match that form.
  const QString kolkata =
      TTestEnv::Psql("set timezone = 'Asia/Kolkata'; select '2024-06-01 12:00:00+02'::timestamptz");
  EXPECT_EQ(kolkata, "2024-06-01 15:30:00+05:30");
  EXPECT_EQ(ReadAsString(*c, "'2024-06-01 12:00:00+02'::timestamptz", Mode::Stream), kolkata);
}

// The accessors convert between types: numeric 12.75 gives 13 through AsLargeInt, and text '1'
// reads as true through AsBoolean. Timestamp milliseconds carry into QDateTime. Value for bytea
// equals a QVariant of the bytes, and for int2 it equals QVariant(42).
TEST(PgValue, TypedReads) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  TPgQuery q(c.get());
  q.SetUniDirectional(true);
  q.SetSQL("select 42::int2 a, 12.75::numeric b, 2.5::float4 c, 't'::bool d, "
           "'2024-02-29 13:45:01.250'::timestamp e, '2024-02-29'::date f, '1'::text g, "
           "'\\x00ff'::bytea h, '13:45:01'::time i");
  q.Open();
  EXPECT_EQ(q.FieldByName("a")->AsInteger(), 42);
  EXPECT_EQ(q.FieldByName("b")->AsFloat(), 12.75);
  EXPECT_EQ(q.FieldByName("b")->AsLargeInt(), 13);
  EXPECT_EQ(q.FieldByName("c")->AsFloat(), 2.5);
  EXPECT_TRUE(q.FieldByName("d")->AsBoolean());
  EXPECT_TRUE(q.FieldByName("g")->AsBoolean());
  EXPECT_EQ(q.FieldByName("e")->AsDateTime(), QDateTime(QDate(2024, 2, 29), QTime(13, 45, 1, 250)));
  EXPECT_EQ(q.FieldByName("f")->AsDate(), QDate(2024, 2, 29));
  EXPECT_EQ(q.FieldByName("i")->AsTime(), QTime(13, 45, 1));
  EXPECT_EQ(q.FieldByName("h")->AsBytes(), QByteArray("\x00\xff", 2));
  EXPECT_EQ(q.FieldByName("h")->Value(), QVariant(QByteArray("\x00\xff", 2)));
  EXPECT_EQ(q.FieldByName("a")->Value(), QVariant(42));
}

// Describe alone is enough to type the fields, with no Open. On a Unicode connection the text-like
// types take their Wide variants. IsBlob must hold exactly for ftBlob, ftMemo and ftWideMemo.
// IsLobFieldType is checked directly over a wider set of large-object types, and must be false for
// fixed-size, short binary and GUID types.
TEST(PgValue, FieldKinds) {
  SV_REQUIRE_PG();
  struct {
    const char* expr;
    TFieldType plain, unicode;
  } cases[] = {
      {"'x'::bytea", ftBlob, ftBlob},
      {"'x'::text", ftMemo, ftWideMemo},
      {"'{}'::json", ftMemo, ftWideMemo},
      {"'{}'::jsonb", ftMemo, ftWideMemo},
      {"'<a/>'::xml", ftMemo, ftWideMemo},
      {"'x'::varchar(5)", ftString, ftWideString},
      {"'x'::char(3)", ftFixedChar, ftFixedWideChar},
      {"1::int2", ftSmallint, ftSmallint},
      {"1::int4", ftInteger, ftInteger},
      {"1::int8", ftLargeint, ftLargeint},
      {"1::numeric(5,2)", ftFMTBcd, ftFMTBcd},
      {"1::float8", ftFloat, ftFloat},
      {"true", ftBoolean, ftBoolean},
      {"current_date", ftDate, ftDate},
      {"localtime", ftTime, ftTime},
      {"localtimestamp", ftDateTime, ftDateTime},
      {"now()", ftDateTime, ftDateTime},
      {"gen_random_uuid()", ftGuid, ftGuid},
  };
  for (bool unicode : {false, true}) {
    auto c = OpenTestConnection(unicode);
    for (const auto& k : cases) {
      TPgQuery q(c.get());
      q.SetSQL(QString("select ") + k.expr);
      q.Describe();
      const TFieldType expected = unicode ? k.unicode : k.plain;
      EXPECT_EQ(q.Fields(0)->DataType(), expected) << k.expr << " unicode " << unicode;
      EXPECT_EQ(q.Fields(0)->IsBlob(),
                expected == ftBlob || expected == ftMemo || expected == ftWideMemo)
          << k.expr;
    }
  }
  for (TFieldType t : {ftBlob, ftMemo, ftWideMemo, ftFmtMemo, ftGraphic, ftOraBlob, ftOraClob})
    EXPECT_TRUE(IsLobFieldType(t)) << qPrintable(FieldTypeName(t));
  for (TFieldType t : {ftString, ftWideString, ftFixedChar, ftBytes, ftVarBytes, ftInteger, ftGuid})
    EXPECT_FALSE(IsLobFieldType(t)) << qPrintable(FieldTypeName(t));
}
