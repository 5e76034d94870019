/*
 * Checks that TPgDataLink ties a consumer's callbacks to one named field of a query, reached
 * through a TPgDataSource. The link shows the current row, starts and ends edits, and hands the
 * consumer's edited value over on Post. It also honours read-only and finds the field again by
 * name after the query is reopened.
 */
#include <gtest/gtest.h>

#include "PgTest.h"
#include "TestEnv.h"
#include "UPgConnection.h"
#include "UPgDataLink.h"
#include "UPgDataSource.h"
#include "UPgQuery.h"

TEST(PgDataLink, BindsAConsumerToOneField) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  FreshSchema(*c, "link");
  c->ExecSQL("create table link.t (id int primary key, note text)");
  c->ExecSQL("insert into link.t values (1, 'one'), (2, 'two')");
  TPgQuery q(c.get());
  // With FetchAll off, the query reads rows as it moves instead of all at Open.
  q.SetFetchAll(false);
  q.SetSQL("select * from link.t order by id");
  TPgDataSource ds(&q);
  TPgDataLink link;
  link.SetDataSource(&ds);
  link.SetFieldName("note");

  // The consumer: shows the field, keeps its own edited copy.
  QString shown, typed;
  int actives = 0, editingChanges = 0;
  // Field is null while the query is closed, hence the guard.
  link.OnDataChange = [&] { shown = link.Field() ? link.Field()->AsString() : QString(); };
  link.OnActiveChange = [&] { ++actives; };
  link.OnEditingChange = [&] { ++editingChanges; };
  // Post calls this before writing, which is how the typed copy reaches the field and then the
  // table.
  link.OnUpdateData = [&] { link.Field()->SetAsString(typed); };

  EXPECT_EQ(link.Field(), nullptr);
  q.Open();
  EXPECT_EQ(actives, 1);
  EXPECT_EQ(shown, "one");
  q.Next();
  EXPECT_EQ(shown, "two") << "moving shows the new row";

  EXPECT_TRUE(link.Edit());
  EXPECT_TRUE(link.Editing());
  EXPECT_EQ(editingChanges, 1);
  typed = "TWO";
  // Modified marks the consumer's copy as changed, which is what makes Post pull it in through
  // OnUpdateData.
  link.Modified();
  q.Post(); // asks the consumer for its copy first
  EXPECT_FALSE(link.Editing());
  EXPECT_EQ(editingChanges, 2);
  EXPECT_EQ(shown, "TWO");
  EXPECT_EQ(TTestEnv::Psql("select note from link.t where id = 2"), "TWO");

  link.SetReadOnly(true);
  EXPECT_FALSE(link.Edit());
  EXPECT_EQ(q.State(), dsBrowse) << "a read-only link never starts an edit";
  EXPECT_FALSE(link.CanModify());

  q.Close();
  // Closing fires OnActiveChange again and drops the field pointer.
  EXPECT_EQ(actives, 2);
  EXPECT_EQ(link.Field(), nullptr);
  q.Open();
  EXPECT_EQ(link.Field()->AsString(), "one") << "found again by name after reopening";
}
