/*
 * Covers two things. The first is TPgRowMap, which keeps each row's position as rows are inserted,
 * removed and fetched. The second is TPgQuery's row writing against a real table: insert, post,
 * cancel, delete and refresh, plus the refusal to write over a row that has changed since it was
 * read. OpenRows opens a query that fetches two rows at a time, either on demand for browsing or
 * all at once. Column reads one column of every row as text, spelling out NULL.
 */
#include <gtest/gtest.h>

#include "PgTest.h"
#include "TestEnv.h"
#include "UException.h"
#include "UPgConnection.h"
#include "UPgQuery.h"
#include "UPgRowMap.h"
#include "UPgRowWriter.h"

namespace {

std::unique_ptr<TPgQuery> OpenRows(TPgConnection& c, const QString& sql, bool browse = true) {
  auto q = std::make_unique<TPgQuery>(&c);
  q->SetFetchAll(!browse);
  q->SetFetchRows(2);
  q->SetSQL(sql);
  q->Open();
  return q;
}

// Row numbers run from 1 to RecordCount.
QStringList Column(TPgQuery& q, int column) {
  QStringList values;
  for (qint64 r = 1; r <= q.RecordCount(); ++r)
    values << (q.CellIsNull(r, column) ? QStringLiteral("NULL") : q.CellText(r, column));
  return values;
}

// Ids of inserted rows start at N, while source rows keep their index from 0 as their id.
constexpr qint64 N = TPgRowMap::InsertedBase;

} // namespace

TEST(PgRowMap, KeepsRowsInPlaceAsRowsComeAndGo) {
  // Each step acts on the map and then shows the ids in order.
  const struct {
    const char* step;
    char op; // i: insert at position, r: remove at position, g: the source grows to position
    qint64 position;
    std::vector<qint64> ids;
  } cases[] = {
      {"insert before the third row", 'i', 2, {0, 1, N, 2, 3}},
      {"insert before the inserted row", 'i', 2, {0, 1, N + 1, N, 2, 3}},
      {"delete the first source row", 'r', 0, {1, N + 1, N, 2, 3}},
      {"insert at the end", 'i', 5, {1, N + 1, N, 2, 3, N + 2}},
      {"more rows arrive after it", 'g', 6, {1, N + 1, N, 2, 3, N + 2, 4, 5}},
      {"drop an inserted row", 'r', 1, {1, N, 2, 3, N + 2, 4, 5}},
      {"delete the row after an inserted one", 'r', 2, {1, N, 3, N + 2, 4, 5}},
  };
  TPgRowMap map;
  // The source starts with four rows, ids 0 to 3.
  qint64 sourceRows = 4;
  for (const auto& c : cases) {
    if (c.op == 'i')
      map.Insert(c.position, sourceRows);
    else if (c.op == 'r')
      map.Remove(c.position);
    else
      sourceRows = c.position;
    ASSERT_EQ(map.Count(sourceRows), qint64(c.ids.size())) << c.step;
    for (size_t p = 0; p < c.ids.size(); ++p) {
      EXPECT_EQ(map.IdAt(qint64(p)), c.ids[p]) << c.step << " at " << p;
      EXPECT_EQ(map.PositionOf(c.ids[p]), qint64(p)) << c.step << " id " << c.ids[p];
    }
  }
  // Id 0 was removed in the third step, so it has no position.
  EXPECT_EQ(map.PositionOf(0), -1) << "a deleted row is nowhere";
}

TEST(PgRowWrite, InsertsPostsCancelsAndDeletes) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  FreshSchema(*c, "row_write");
  c->ExecSQL("create table row_write.docs (id serial primary key, name varchar(20) unique, "
             "body bytea, stamp timestamp default '2025-01-02 03:04:05')");
  c->ExecSQL("insert into row_write.docs (name) select 'n' || i from generate_series(1, 5) i");
  // Two rows per fetch, so only n1 and n2 are loaded at first; FetchMore later adds n3 and n4.
  auto q = OpenRows(*c, "select * from row_write.docs order by id");
  q->Next();
  // Insert after Next puts the new row at the current place, in front of n2.
  q->Insert();
  EXPECT_EQ(q->State(), dsInsert);
  EXPECT_EQ(q->RecNo(), 2) << "the new row stands before the current one";
  EXPECT_TRUE(q->FieldByName("name")->IsNull());
  q->FieldByName("name")->SetAsString("new");
  q->FieldByName("body")->SetAsBytes(QByteArray("\0\1\2", 3));
  q->Post();
  EXPECT_EQ(q->State(), dsBrowse);
  EXPECT_EQ(q->RecNo(), 2);
  // The serial gives 6 after the five rows inserted above; the value is read back from the table.
  EXPECT_EQ(q->FieldByName("id")->AsInteger(), 6) << "the row as the table made it";
  EXPECT_EQ(q->FieldByName("stamp")->AsString(), "2025-01-02 03:04:05") << "defaults came back";
  EXPECT_EQ(Column(*q, 1), QStringList({"n1", "new", "n2"})) << "inserted in place";
  q->FetchMore();
  EXPECT_EQ(Column(*q, 1), QStringList({"n1", "new", "n2", "n3", "n4"}))
      << "rows read later follow";
  EXPECT_EQ(TTestEnv::Psql("select encode(body, 'hex') from row_write.docs where name = 'new'"),
            "000102");

  // A failed insert keeps the new row and what was typed.
  q->Insert();
  q->FieldByName("name")->SetAsString("n1");
  // n1 already exists, so the unique constraint on name rejects the post.
  EXPECT_THROW(q->Post(), Exception);
  EXPECT_EQ(q->State(), dsInsert);
  EXPECT_EQ(q->FieldByName("name")->AsString(), "n1");
  q->Cancel();
  EXPECT_EQ(q->State(), dsBrowse);
  EXPECT_EQ(Column(*q, 1), QStringList({"n1", "new", "n2", "n3", "n4"})) << "cancel dropped it";

  // Delete: the row goes from the table, the next row takes its place.
  q->SetRecNo(3);
  q->Delete();
  EXPECT_EQ(TTestEnv::Psql("select count(*) from row_write.docs where name = 'n2'"), "0");
  EXPECT_EQ(q->FieldByName("name")->AsString(), "n3");
  q->Last();
  EXPECT_EQ(Column(*q, 1), QStringList({"n1", "new", "n3", "n4", "n5"}));
  q->Delete();
  EXPECT_EQ(q->FieldByName("name")->AsString(), "n4") << "the last row's place goes back";
  // Two deletes take the six rows down to four.
  EXPECT_EQ(q->RecordCount(), 4);

  // Refresh reads the table again and keeps the row number.
  c->ExecSQL("update row_write.docs set name = 'changed' where name = 'n4'");
  q->SetRecNo(3);
  // The update came from outside the query; Refresh picks it up without moving off row 3.
  q->Refresh();
  EXPECT_EQ(q->RecNo(), 3);
  EXPECT_EQ(q->FieldByName("name")->AsString(), "changed");
}

TEST(PgRowWrite, ARowChangedElsewhereIsNotOverwritten) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  FreshSchema(*c, "row_opt");
  // The columns span text, json, xml, point, interval and numeric, so the unchanged-row check is
  // run across many column types.
  c->ExecSQL("create table row_opt.t (id int primary key, name varchar(20), note text, "
             "doc json, x xml, p point, span interval, amount numeric)");
  const char* fill = "insert into row_opt.t values (1, 'a', 'note', '{\"k\": 1}', '<a/>', "
                     "'(1,2)', '1 day', 1.50)";
  // Each change by another session, made after the rows were read.
  const struct {
    const char* change;
  } changes[] = {
      {"update row_opt.t set name = 'b'"},
      {"update row_opt.t set note = 'longer note'"}, // only its length is read
      {"update row_opt.t set doc = '{\"k\": 22}'"},
      {"update row_opt.t set p = '(2,2)'"},
      {"update row_opt.t set amount = 2"},
      {"delete from row_opt.t"},
  };
  // Each change is tried with rows read on demand and with rows read all at once.
  for (bool browse : {true, false}) {
    for (const auto& k : changes) {
      // Reset to the same single row before every change.
      c->ExecSQL("truncate row_opt.t");
      c->ExecSQL(fill);
      auto q = OpenRows(*c, "select * from row_opt.t", browse);
      q->Edit();
      q->FieldByName("name")->SetAsString("mine");
      // The change is made through the connection, outside the query, after the row was read and
      // the edit begun.
      c->ExecSQL(k.change);
      // The row as the server holds it, to show that the refused Post and Delete leave it
      // untouched.
      const QString before = TTestEnv::Psql("select t::text from row_opt.t");
      try {
        q->Post();
        ADD_FAILURE() << k.change << " browse=" << browse << ": posted over it";
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), TPgRowWriter::ChangedElsewhere) << k.change;
      }
      EXPECT_EQ(q->State(), dsEdit) << "the edit is kept";
      EXPECT_EQ(TTestEnv::Psql("select t::text from row_opt.t"), before) << k.change;
      q->Cancel();
      // Delete is refused too, since the row still differs from what was read.
      EXPECT_THROW(q->Delete(), Exception) << k.change;
      EXPECT_EQ(TTestEnv::Psql("select t::text from row_opt.t"), before) << k.change;
    }
    // Unchanged since read: every kind of column matches, the write goes.
    c->ExecSQL("truncate row_opt.t");
    c->ExecSQL(fill);
    auto q = OpenRows(*c, "select * from row_opt.t", browse);
    q->Edit();
    q->FieldByName("name")->SetAsString("mine");
    q->Post();
    q->Edit();
    q->FieldByName("amount")->SetAsString("3");
    q->Post() /* matches the row as the first post left it */;
    EXPECT_EQ(TTestEnv::Psql("select name || ' ' || amount from row_opt.t"), "mine 3");
    q->Delete();
    EXPECT_EQ(TTestEnv::Psql("select count(*) from row_opt.t"), "0");
  }
}
