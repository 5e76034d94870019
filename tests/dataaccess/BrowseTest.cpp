/*
 * Tests the browsing mode of TPgQuery, where SetFetchAll(false) reads rows in batches through a
 * cursor on a private connection and fetches more as navigation needs them. Browse opens such a
 * query and fills a :last parameter when the SQL has one. The tests cover moving through rows, and
 * keeping the shared connection out of transactions. They also cover deferring large values until
 * a field is read, writing edits back by key, giving the reason a result cannot be modified, and
 * running statements that cannot stand in a cursor just once.
 */
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include "ByteCountingRelay.h"
#include "PgTest.h"
#include "TestEnv.h"
#include "UPgColumn.h"
#include "UPgConnection.h"
#include "UPgError.h"
#include "UPgQuery.h"

namespace {

// Opens a browsing query; "last" is the value of a :last marker, if any.
std::unique_ptr<TPgQuery> Browse(TPgConnection& c, const QString& sql, int fetchRows = 25,
                                 int last = 0) {
  auto q = std::make_unique<TPgQuery>(&c);
  q->SetFetchAll(false);
  q->SetFetchRows(fetchRows);
  q->SetSQL(sql);
  // FindParam gives null when the SQL has no :last marker, so only SQL that uses one gets a value.
  if (TPgParam* p = q->Params().FindParam("last"))
    p->SetAsInteger(last);
  q->Open();
  return q;
}

} // namespace

TEST(PgBrowse, NavigatesAndFetchesOnDemand) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  auto q = Browse(*c, "select i from generate_series(1, :last) i", 2, 5);
  // With batches of 2, Open reads only rows 1 and 2 of the 5.
  EXPECT_EQ(q->RecordCount(), 2) << "first batch only";
  EXPECT_TRUE(q->CanFetchMore());
  EXPECT_TRUE(q->Bof());
  EXPECT_EQ(q->RecNo(), 1);
  // Prior on the first row stays there with Bof still set.
  q->Prior();
  EXPECT_TRUE(q->Bof());
  EXPECT_EQ(q->RecNo(), 1);
  q->Next();
  q->Next();
  // Row 3 lies beyond the first batch, so moving to it fetches the second batch and brings the
  // count to 4.
  EXPECT_EQ(q->Fields(0)->AsInteger(), 3) << "moving on fetches the next batch";
  EXPECT_EQ(q->RecordCount(), 4);
  // Last reads every remaining row, after which CanFetchMore is false because the cursor is
  // exhausted.
  q->Last();
  EXPECT_EQ(q->RecNo(), 5);
  EXPECT_TRUE(q->Eof());
  EXPECT_FALSE(q->CanFetchMore());
  q->Prior();
  EXPECT_FALSE(q->Eof());
  q->Next();
  EXPECT_FALSE(q->Eof()) << "on the last row, Next does not set Eof yet";
  EXPECT_EQ(q->RecNo(), 5);
  q->Next();
  EXPECT_TRUE(q->Eof());
  EXPECT_EQ(q->RecNo(), 5) << "and stays there";
  EXPECT_EQ(q->Fields(0)->AsInteger(), 5);
  q->SetRecNo(2);
  EXPECT_EQ(q->Fields(0)->AsInteger(), 2);
  // The record number is 1-based and the column 0-based, so this reads the fourth row's value
  // while the current row stays at 2.
  EXPECT_EQ(q->CellText(4, 0), "4") << "any fetched row, without moving";
  EXPECT_EQ(q->RecNo(), 2);
  q->First();
  EXPECT_TRUE(q->Bof());
  EXPECT_EQ(q->Fields(0)->AsInteger(), 1);

  auto counted = std::make_unique<TPgQuery>(c.get());
  counted->SetFetchAll(false);
  counted->SetFetchRows(2);
  // With the record count asked for, RecordCount is the full 5 at once, though only 2 rows were
  // fetched.
  counted->SetQueryRecCount(true);
  counted->SetSQL("select i from generate_series(1, 5) i");
  counted->Open();
  EXPECT_EQ(counted->RecordCount(), 5);

  auto empty = Browse(*c, "select 1 as x where false");
  EXPECT_TRUE(empty->IsEmpty());
  EXPECT_TRUE(empty->Bof() && empty->Eof());
  // An empty result has no current record: RecNo is 0, Bof and Eof both hold, and fields read as
  // null.
  EXPECT_EQ(empty->RecNo(), 0);
  EXPECT_TRUE(empty->Fields(0)->IsNull());
}

// The browsing connection is the result's own: the shared one stays idle
// and outside any transaction, and the private one goes with the result.
// Its backend is told apart from those of tests running alongside by the
// fetch size in its last statement.
TEST(PgBrowse, KeepsTheSharedConnectionOutOfTransactions) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  // The test's own backend is left out of the count. The fetch size of 17 marks this query's
  // private backend.
  const QString ownPid = c->SelectValue("select pg_backend_pid()").toString();
  const QString browsing = "select count(*) from pg_stat_activity where state = 'idle in "
                           "transaction' and query = 'fetch forward 17 from sv_rows' and pid <> " +
                           ownPid;
  EXPECT_EQ(TTestEnv::Psql(browsing), "0");
  auto q = Browse(*c, "select i from generate_series(1, 100) i", 17);
  // The cursor's transaction lives on the private backend, so the shared connection stays idle.
  EXPECT_EQ(PQtransactionStatus(c->Handle()), PQTRANS_IDLE);
  EXPECT_EQ(TTestEnv::Psql(browsing), "1");
  EXPECT_EQ(c->SelectValue("select 'shared is free'").toString(), "shared is free");
  q->Close();
  // Closing the query ends the private backend's open transaction.
  EXPECT_EQ(TTestEnv::Psql(browsing), "0");
}

// A grid over a table of large values reads them only when asked, by key
// when the table has one and by position otherwise. The connections run
// through a relay that counts what the server sent.
TEST(PgBrowse, ReadsLargeValuesOnlyWhenAsked) {
  SV_REQUIRE_PG();
  auto setup = OpenTestConnection();
  FreshSchema(*setup, "browse_lazy");
  TByteCountingRelay relay(TTestEnv::PgPort());
  TPgConnection c;
  OpenAtLoopbackPort(c, relay.Port());
  // 12 rows of 2 MiB make about 24 MiB per table, far above the 64 KiB the listing may read.
  constexpr int rows = 12, mib = 1 << 20;
  for (const char* table : {"keyed", "heap"}) {
    setup->ExecSQL(QString("create table browse_lazy.%1 (id int %2, name text, data bytea)")
                       .arg(table, QString(table) == "keyed" ? "primary key" : ""));
    // External storage keeps values out of line and uncompressed in PostgreSQL, so a leading part
    // of a value can be read without the whole.
    setup->ExecSQL(
        QString("alter table browse_lazy.%1 alter column data set storage external").arg(table));
    // Each value repeats one byte equal to the row's id: lpad gives two hex digits, repeated 2 Mi
    // times and decoded. Row 3 thus holds 2 MiB of byte 3.
    setup->ExecSQL(QString("insert into browse_lazy.%1 select i, 'doc ' || i, "
                           "decode(repeat(lpad(to_hex(i), 2, '0'), %2), 'hex') "
                           "from generate_series(1, %3) i")
                       .arg(table)
                       .arg(2 * mib)
                       .arg(rows));
    SCOPED_TRACE(table);
    const qint64 start = relay.BytesFromServer();
    auto q =
        Browse(c, QString("select * from browse_lazy.%1 where id <= :last order by id").arg(table),
               5, rows);
    q->Last();
    EXPECT_EQ(q->RecordCount(), rows);
    // Listing all 12 rows must stay under 64 KiB, so none of the values came along.
    EXPECT_LT(relay.BytesFromServer() - start, 64 * 1024) << "all rows listed without their values";
    EXPECT_EQ(q->CellSize(3, 2), 2 * mib) << "sizes are known without the values";
    EXPECT_FALSE(q->CellIsNull(3, 2));
    EXPECT_EQ(q->CellText(3, 1), "") << "text columns are large objects too";
    // The first bytes of a bytea value, which tell its type, come with the
    // row: cut on the server, with no further round trip.
    const qint64 listed = relay.BytesFromServer();
    EXPECT_EQ(q->CellHead(3, 2), QByteArray(TPgColumn::HeadBytes, char(3)));
    EXPECT_EQ(q->CellHead(3, 1), "doc 3");
    EXPECT_EQ(relay.BytesFromServer(), listed);

    // Rows are visited out of order, so each read must serve only the current row.
    for (int recNo : {7, 2, 12}) {
      q->SetRecNo(recNo);
      qint64 before = relay.BytesFromServer();
      EXPECT_EQ(q->FieldByName("name")->AsString(), QString("doc %1").arg(recNo));
      EXPECT_EQ(q->FieldByName("data")->AsBytes(), QByteArray(2 * mib, char(recNo)));
      const qint64 read = relay.BytesFromServer() - before;
      // One row costs at least its 2 MiB value but less than another 64 KiB, so no other row's
      // value came with it.
      EXPECT_GE(read, 2 * mib);
      EXPECT_LT(read, 2 * mib + 64 * 1024) << "one value";
      before = relay.BytesFromServer();
      // DataSize and the second AsBytes are answered from the value already read.
      EXPECT_EQ(q->FieldByName("data")->DataSize(), 2 * mib);
      q->FieldByName("data")->AsBytes();
      EXPECT_LT(relay.BytesFromServer() - before, 1024)
          << "asked again on the same row: not read again";
    }
  }
}

TEST(PgBrowse, EditsAreWrittenBackByKey) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  FreshSchema(*c, "browse_edit");
  c->ExecSQL("create table browse_edit.\"Docs\" (\"Region\" text, no int, title varchar(40), "
             "body bytea, done bool, due date, primary key (\"Region\", no))");
  // Region values are r' followed by 0 or 1, so the key holds a quote, and the column name needs
  // quoting, when the edit is written back.
  c->ExecSQL("insert into browse_edit.\"Docs\" select 'r''' || (i % 2), i, 'title ' || i, "
             "'old'::bytea from generate_series(1, 4) i");
  QTemporaryDir dir;
  QFile f(dir.filePath("new.bin"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The bytes include a zero and a 0xff, so they must pass through the file load and the update
  // unaltered.
  f.write(QByteArray("\x00new\xff", 5));
  f.close();

  // The same edit runs once while browsing and once with all rows fetched. The update at the end
  // of the loop restores the titles between passes.
  for (bool fetchAll : {false, true}) {
    SCOPED_TRACE(fetchAll ? "fetch all" : "browse");
    TPgQuery q(c.get());
    q.SetFetchAll(fetchAll);
    q.SetSQL("select no, \"Region\", upper(title) as shout, title, body, done, due "
             "from browse_edit.\"Docs\" order by no");
    q.Open();
    EXPECT_TRUE(q.CanModify()) << qPrintable(q.ReadOnlyReason());
    // shout comes from upper(), with no table column to write to, so it is read-only.
    EXPECT_TRUE(q.FieldByName("shout")->ReadOnly());
    EXPECT_FALSE(q.FieldByName("title")->ReadOnly());
    EXPECT_THROW(q.FieldByName("title")->SetAsString("x"), Exception) << "not in edit mode";
    q.SetRecNo(3);
    q.Edit();
    EXPECT_THROW(q.FieldByName("shout")->SetAsString("x"), Exception);
    const QString title = QString("edited %1").arg(fetchAll);
    q.FieldByName("title")->SetAsString(title);
    q.FieldByName("body")->LoadFromFile(dir.filePath("new.bin"));
    // A boolean field accepts the text True and gives it back in that form from AsString.
    q.FieldByName("done")->SetAsString("True");
    q.FieldByName("due")->SetAsDateTime(QDateTime(QDate(2025, 3, 31), QTime(0, 0)));
    EXPECT_EQ(q.FieldByName("title")->AsString(), title) << "the edit shows before the post";
    EXPECT_TRUE(q.FieldByName("done")->AsBoolean());
    EXPECT_EQ(q.FieldByName("done")->AsString(), "True");
    q.Post();
    EXPECT_EQ(q.State(), dsBrowse);
    EXPECT_EQ(q.FieldByName("title")->AsString(), title);
    EXPECT_EQ(q.FieldByName("body")->AsBytes(), QByteArray("\x00new\xff", 5));
    EXPECT_EQ(q.FieldByName("shout")->AsString(), "TITLE 3") << "computed values stay as read";
    // The hex of body, t for the boolean and the date text show that each type was stored as set.
    EXPECT_EQ(TTestEnv::Psql("select concat_ws(':', title, encode(body, 'hex'), done, due) "
                             "from browse_edit.\"Docs\" where no = 3"),
              title + ":006e6577ff:t:2025-03-31");
    EXPECT_EQ(q.FieldByName("due")->AsString(), "2025-03-31");
    EXPECT_EQ(
        TTestEnv::Psql("select count(*) from browse_edit.\"Docs\" where title like 'edited%'"), "1")
        << "only the row of the key changed";
    c->ExecSQL("update browse_edit.\"Docs\" set title = 'title ' || no");
  }

  // A row deleted meanwhile: the post fails and says so, or is dropped.
  auto q = Browse(*c, "select * from browse_edit.\"Docs\" order by no");
  q->Edit();
  q->FieldByName("title")->SetAsString("lost");
  c->ExecSQL("delete from browse_edit.\"Docs\" where no = 1");
  // The deleted row matches no key, so Post throws and the query stays in edit mode.
  EXPECT_THROW(q->Post(), Exception);
  EXPECT_EQ(q->State(), dsEdit);
  // With the handler choosing uaAbort, the next Post drops the change and returns to browsing with
  // the row as it was read.
  q->OnUpdateError = [](TPgQuery&, const Exception& e, TUpdateAction& action) {
    EXPECT_EQ(e.Message(), "the row was changed or deleted by another session; refresh to see it");
    action = uaAbort;
  };
  q->Post();
  EXPECT_EQ(q->State(), dsBrowse);
  EXPECT_EQ(q->FieldByName("title")->AsString(), "title 1");
}

TEST(PgBrowse, SaysWhyAResultCannotBeModified) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  FreshSchema(*c, "browse_ro");
  c->ExecSQL("create table browse_ro.heap (a int, b text)");
  c->ExecSQL("create table browse_ro.keyed (id int primary key, b text)");
  c->ExecSQL("create table browse_ro.uniq (code text not null unique, b text)");
  c->ExecSQL("create view browse_ro.v as select * from browse_ro.keyed");
  c->ExecSQL(
      "insert into browse_ro.heap values (1, 'x'); insert into browse_ro.keyed values (1, 'x'); "
      "insert into browse_ro.uniq values ('c', 'x')");
  // A view counts as a table without a key, though its base table has one. A unique index on a
  // not-null column serves as a key, shown by its empty reason.
  struct {
    const char* sql;
    const char* reason;
  } cases[] = {
      {"select * from browse_ro.heap",
       "The result cannot be modified: its table has no primary key and no unique index on "
       "not-null columns."},
      {"select * from browse_ro.keyed k join browse_ro.heap h on h.a = k.id",
       "The result cannot be modified: its columns come from several tables."},
      {"select 1 as one", "The result cannot be modified: it is not read from a table."},
      {"select b from browse_ro.keyed", "The result cannot be modified: it does not include the "
                                        "columns of its table's primary key."},
      {"select * from browse_ro.v",
       "The result cannot be modified: its table has no primary key and no unique index on "
       "not-null columns."},
      {"select * from browse_ro.uniq", ""},
  };
  for (const auto& k : cases) {
    auto q = Browse(*c, k.sql);
    EXPECT_EQ(q->ReadOnlyReason(), k.reason) << k.sql;
    // An empty reason means the result is editable, so that case writes a change through the
    // unique column instead.
    if (*k.reason) {
      try {
        q->Edit();
        ADD_FAILURE() << k.sql << " must refuse editing";
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), k.reason);
      }
    } else {
      q->Edit();
      q->FieldByName("b")->SetAsString("by unique index");
      q->Post();
      EXPECT_EQ(TTestEnv::Psql("select b from browse_ro.uniq"), "by unique index");
    }
  }
  auto q = Browse(*c, "select * from browse_ro.keyed");
  // SetReadOnly gives its own reason, though the table has a primary key.
  q->SetReadOnly(true);
  EXPECT_EQ(q->ReadOnlyReason(), "The result is read-only.");
}

// Statements that cannot stand inside a cursor run once, plainly.
TEST(PgBrowse, RunsOtherStatementsOnce) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  FreshSchema(*c, "browse_plain");
  c->ExecSQL("create table browse_plain.t (id serial primary key, v text)");
  // An insert with returning runs once: it yields its 2 rows and the table holds exactly 2, with
  // none inserted again by a cursor.
  auto q = Browse(*c, "insert into browse_plain.t (v) values ('a'), ('b') returning id, v;");
  EXPECT_EQ(q->RecordCount(), 2);
  EXPECT_EQ(q->FieldByName("v")->AsString(), "a");
  EXPECT_EQ(TTestEnv::Psql("select count(*) from browse_plain.t"), "2");
  // show is another statement that cannot stand in a cursor. Its value is checked against the
  // version the connection reports.
  auto show = Browse(*c, "show server_version");
  EXPECT_EQ(show->Fields(0)->AsString(), c->ServerVersion());
}
