/*
 * Exercises TPgConnection against a live PostgreSQL server. It covers opening and closing, the
 * values the connection reports once open, errors that carry the server's message and SQLSTATE,
 * bind parameters, the client encoding, and the size limit on Bind messages. Every test first
 * calls SV_REQUIRE_PG. Each then builds a connection either with ApplyTestLogon and Open, or with
 * OpenTestConnection. The last test routes the connection through a TByteCountingRelay so it can
 * count the bytes that actually reach the server.
 */
#include <gtest/gtest.h>

#include "ByteCountingRelay.h"
#include "PgTest.h"
#include "TestEnv.h"
#include "UPgConnection.h"
#include "UPgError.h"
#include "UPgQuery.h"

TEST(PgConnection, OpensReportsAndCloses) {
  SV_REQUIRE_PG();
  TPgConnection c;
  ApplyTestLogon(c);
  c.SetUseUnicode(true);
  int hookRuns = 0;
  // The hook is set before Open. The counter then proves it fires once for the real open and not
  // for the second Open further down.
  c.AfterConnect = [&](TPgConnection& opened) {
    ++hookRuns;
    EXPECT_TRUE(opened.IsOpen()) << "the hook runs on the open connection";
  };
  EXPECT_FALSE(c.IsOpen());
  // ProviderName is read while closed, so its answer does not depend on reaching a server.
  EXPECT_EQ(c.ProviderName(), "PostgreSQL");
  c.Open();
  EXPECT_TRUE(c.IsOpen());
  EXPECT_EQ(hookRuns, 1);
  EXPECT_EQ(c.ServerVersion(), TTestEnv::Psql("show server_version"));
  EXPECT_GE(c.ServerVersionNumber(), 150000);
  // SetUseUnicode(true) is what asks for UTF8 here; the encoding test below shows LATIN1 when it
  // is off.
  EXPECT_EQ(c.ClientEncoding(), "UTF8");
  c.Open();
  EXPECT_EQ(hookRuns, 1) << "opening an open connection does nothing";
  c.Close();
  EXPECT_FALSE(c.IsOpen());
  // Close clears the reported server version as well as the open state.
  EXPECT_EQ(c.ServerVersion(), "");
  // Running a statement on a closed connection must throw, with exactly this message.
  try {
    c.ExecSQL("select 1");
    FAIL() << "a closed connection runs nothing";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "The connection is not open.");
  }
}

TEST(PgConnection, EmptyDatabaseMeansTheMaintenanceDatabase) {
  SV_REQUIRE_PG();
  TPgConnection c;
  ApplyTestLogon(c);
  // An empty database name is not sent through as is; the connection lands in the postgres
  // database.
  c.SetDatabase("");
  c.Open();
  EXPECT_EQ(c.SelectValue("select current_database()").toString(), "postgres");
}

TEST(PgConnection, ErrorsCarryTheServersMessage) {
  SV_REQUIRE_PG();
  TPgConnection bad;
  ApplyTestLogon(bad);
  // Only the password differs from the working logon, so the failure comes from authentication.
  bad.SetPassword("wrong");
  try {
    bad.Open();
    FAIL() << "a wrong password must fail";
  } catch (const EPgError& e) {
    EXPECT_TRUE(e.Message().contains("password authentication failed")) << qPrintable(e.Message());
    // The server's text is kept, but without the trailing newline that libpq error messages end
    // with.
    EXPECT_FALSE(e.Message().endsWith('\n'));
    EXPECT_FALSE(bad.IsOpen());
  }

  // Each failing statement is tried through both paths, a uni-directional query and ExecSQL. Both
  // must give the server's primary message alone plus its SQLSTATE code.
  auto c = OpenTestConnection();
  struct {
    const char* sql;
    const char* message;
    const char* state;
  } cases[] = {
      {"select 1/0", "division by zero", "22012"},
      {"select * from no_such_table", "relation \"no_such_table\" does not exist", "42P01"},
      {"selec 1", "syntax error at or near \"selec\"", "42601"},
  };
  for (const auto& k : cases) {
    for (bool uni : {true, false}) {
      try {
        if (uni) {
          TPgQuery q(c.get());
          q.SetUniDirectional(true);
          q.SetSQL(k.sql);
          q.Open();
        } else {
          c->ExecSQL(k.sql);
        }
        ADD_FAILURE() << k.sql << " must fail";
      } catch (const EPgError& e) {
        EXPECT_EQ(e.Message(), k.message) << k.sql;
        EXPECT_EQ(e.SqlState(), k.state) << k.sql;
      }
    }
  }
  // After six failures the same connection still answers, so an error leaves it usable.
  EXPECT_EQ(c->SelectValue("select 'still usable'").toString(), "still usable");
}

TEST(PgConnection, StatementsTakeBindParameters) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  const QString s = FreshSchema(*c, "conn_bind");
  c->ExecSQL("create table conn_bind.t (name text, data bytea, n int)");
  // The explicit length of 6 keeps the leading zero byte from ending the array early.
  const QByteArray bytes("\x00\x01'\\x\xff", 6);
  // Named (:name) and positional ($1) placeholders mix in one statement. The result is the count
  // of inserted rows, 2. The quote and semicolon in the text must survive, which shows values are
  // bound rather than pasted into the SQL.
  EXPECT_EQ(c->ExecSQL("insert into conn_bind.t values (:name, :data, :n), ($1, null, 2)",
                       {"it's; 'quoted'", bytes, 7}),
            2);
  // :n is bound to 7 and finds the row whose text kept its quotes and semicolon.
  EXPECT_EQ(c->SelectValue("select name from conn_bind.t where n = :n", {7}).toString(),
            "it's; 'quoted'");
  // Comparing hex on both sides checks that the bytea value came through byte for byte.
  EXPECT_EQ(c->SelectValue("select encode(data, 'hex') from conn_bind.t where n = 7").toString(),
            bytes.toHex());
  // A SQL NULL and an empty result both come back as an invalid QVariant.
  EXPECT_FALSE(c->SelectValue("select data from conn_bind.t where n = 2").isValid());
  EXPECT_FALSE(c->SelectValue("select 1 where false").isValid());
}

TEST(PgConnection, TextFollowsTheClientEncoding) {
  SV_REQUIRE_PG();
  auto admin = OpenTestConnection();
  // Dropping first lets create succeed even if the database is left over.
  admin->ExecSQL("drop database if exists sv_latin1");
  // A database whose encoding differs from the default template has to be built from template0.
  // The C locale suits LATIN1.
  admin->ExecSQL("create database sv_latin1 encoding 'LATIN1' template template0 "
                 "lc_collate 'C' lc_ctype 'C'");
  // Without Unicode the client encoding follows the database, LATIN1; with it, UTF8.
  for (bool unicode : {false, true}) {
    TPgConnection c;
    ApplyTestLogon(c);
    c.SetDatabase("sv_latin1");
    c.SetUseUnicode(unicode);
    c.Open();
    EXPECT_EQ(c.ClientEncoding(), unicode ? "UTF8" : "LATIN1");
    TPgQuery q(&c);
    q.SetSQL("select :v::text as v, convert_to(:v, 'LATIN1') as raw");
    // The same QString is sent in both passes; the connection converts it to the client encoding.
    q.ParamByName("v").SetAsString(QString::fromUtf8("Grüße ÿ"));
    q.Open();
    EXPECT_EQ(q.FieldByName("v")->AsString(), QString::fromUtf8("Grüße ÿ")) << unicode;
    // AsBytes gives the bytes as received, which differ by client encoding, while AsString decodes
    // both to the same text.
    EXPECT_EQ(q.FieldByName("v")->AsBytes(), unicode ? QByteArray("Gr\xc3\xbc\xc3\x9f"
                                                                  "e \xc3\xbf")
                                                     : QByteArray("Gr\xfc\xdf"
                                                                  "e \xff"));
    // convert_to runs on the server, so its bytes are LATIN1 whatever the client encoding is.
    EXPECT_EQ(q.FieldByName("raw")->AsBytes(), QByteArray("Gr\xfc\xdf"
                                                          "e \xff"));
  }
  admin->ExecSQL("drop database sv_latin1");
}

// The server drops the connection for a Bind message over 0x3ffffffe bytes
// (its allocation limit less one). The length we work out must be the one
// libpq sends, and a longer message must never leave.
TEST(PgConnection, BindMessagesAreMeasuredExactlyAndOversizedOnesStayHome) {
  SV_REQUIRE_PG();
  // Every byte the client sends passes through the relay, which counts it before forwarding to the
  // real server port.
  TByteCountingRelay relay(TTestEnv::PgPort());
  TPgConnection c;
  OpenAtLoopbackPort(c, relay.Port());
  TPgQuery q(&c);
  q.SetSQL("select length(:a::bytea), :b::text, :c::int");
  // Prepared first, so the measured Execute sends Bind and what follows it, with no Parse in the
  // count.
  q.Prepare();
  q.ParamByName("a").SetAsBytes(QByteArray(1000, 'x'));
  q.ParamByName("b").SetAsString("Gr\u00fc\u00dfe");
  // Clear makes c a NULL parameter, which Bind carries as a length of -1 with no data.
  q.ParamByName("c").Clear();
  const long long before = relay.BytesToServer();
  q.Execute();
  // Bind ('B' and the message) is followed by Describe (7 bytes), Execute
  // (10) and Sync (5).
  EXPECT_EQ(relay.BytesToServer() - before, 1 + q.BindMessageLength() + 7 + 10 + 5);

  // Pages of a value never written are never touched: a value of 1 GB costs
  // nothing here.
  const QByteArray statement = "sv_stmt_1";
  // One empty binary value gives the fixed cost of a Bind for this statement name. A value of n
  // bytes must then add exactly n.
  TPgBindings probe;
  probe.AddBinary(QByteArray());
  const qint64 overhead = probe.BindMessageLength(statement);
  // The two sizes straddle the limit. The first gives a message of exactly MaxMessageLength and
  // passes; the second is one byte over and must throw.
  for (qint64 size :
       {TPgBindings::MaxMessageLength - overhead, TPgBindings::MaxMessageLength - overhead + 1}) {
    TPgBindings b;
    b.AddBinary(QByteArray(size, Qt::Uninitialized));
    EXPECT_EQ(b.BindMessageLength(statement), overhead + size);
    if (b.BindMessageLength(statement) <= TPgBindings::MaxMessageLength)
      EXPECT_NO_THROW(b.CheckMessageSize(statement));
    else
      EXPECT_THROW(b.CheckMessageSize(statement), Exception);
  }
  const long long sent = relay.BytesToServer();
  // A value of MaxMessageLength bytes plus the statement's fixed cost is over the limit, so
  // Execute must refuse it.
  q.ParamByName("a").SetAsBytes(QByteArray(TPgBindings::MaxMessageLength, Qt::Uninitialized));
  try {
    q.Execute();
    ADD_FAILURE() << "an oversized message was sent";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().startsWith("The value is too large to send: 1073741822 bytes; one "
                                       "statement can carry at most "))
        << qPrintable(e.Message());
  }
  // The relay count is unchanged, so no part of the refused message reached the server.
  EXPECT_EQ(relay.BytesToServer(), sent);
  q.ParamByName("a").SetAsBytes("ok");
  // A small value runs again on the same prepared query, showing that the refusal did not drop the
  // connection.
  EXPECT_EQ(q.Execute(), 0) << "the connection is still there";
  EXPECT_TRUE(c.IsOpen());
}
