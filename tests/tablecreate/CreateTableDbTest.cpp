/*
 * Tests the create table dialog against a real PostgreSQL database: creating a table through the
 * execute window after its SQL was edited, a failed run that keeps the window open, showing an
 * existing table's structure read-only, and the create table command driving the whole dialog.
 * Each test starts from a fresh schema and checks the outcome with psql queries as well as the
 * dialog's state and message boxes.
 */
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "CellEditor.h"
#include "PgTest.h"
#include "TableDlgFixture.h"
#include "UDBDictionary.h"
#include "UNewTableCreator.h"
#include "UPgConnection.h"
#include "USqlEditor.h"
#include "UTableCreateExecuteForm.h"
#include "UTableInfo.h"

namespace {

// Types at the end of the execute window's text.
void AppendSql(QWidget* window, const QString& text) {
  auto* editor = window->findChild<QsciScintilla*>("edtSql");
  ASSERT_NE(editor, nullptr);
  // Clicking the viewport focuses the editor and Ctrl+End moves the caret to the end, so the typed
  // text comes after the generated SQL.
  QTest::mouseClick(editor->viewport(), Qt::LeftButton);
  QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(editor, text);
}

} // namespace

TEST_F(TableDlgTest, CreatesTheTableThroughTheExecuteWindowWithEditedSql) {
  LogOn();
  FreshSchema(*Factory->GetConnection(), "dlg_new");
  // Making the schema current before LoadSchemas lets the schema combo pick it, as the next check
  // shows.
  Factory->GetDictionary()->SetCurrentSchema("dlg_new");
  Dlg->LoadSchemas(Factory->GetDictionary());
  EXPECT_EQ(Find<QComboBox>("cbbSchema")->currentText(), "dlg_new");
  TypeInto(Find<QLineEdit>("edtTableName"), "Notes");
  QTableWidget* c = Columns();
  Click(Find<QToolButton>("btnInsertColumn"));
  TypeCell(c, 0, 0, "id");
  TypeCell(c, 0, 1, "integer");
  // The key tick on the id row is what later yields the constraint pk_Notes.
  ToggleCell(c, 0, TCreateTableDlg::clmPK);
  Click(Find<QToolButton>("btnInsertColumn"));
  TypeCell(c, 1, 0, "body");
  TypeCell(c, 1, 1, "text");
  // Column 2 is the default; its quote checks the escaping in the generated SQL, since inserting
  // only id later returns it's as body.
  TypeCell(c, 1, 2, "it's");
  auto* tabs = Find<QTabWidget>("pcTable");
  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
  Click(Find<QToolButton>("btnInsertIndex"));
  TypeCell(Indexes(), 0, 0, "ix_body");
  TypeCell(Indexes(), 0, 1, "body");
  ClickCell(Indexes(), 0, 2);
  // The kind cell opens a list editor; Down then Return moves the new index from its UNIQUE start
  // to NON_UNIQUE.
  QWidget* kind = OpenCellEditor(Indexes());
  ASSERT_NE(kind, nullptr) << "no editor opened";
  QTest::keyClick(kind, Qt::Key_Down);
  QTest::keyClick(kind, Qt::Key_Return);
  Settle();
  EXPECT_EQ(Cell(Indexes(), 0, 2), "NON_UNIQUE");

  // OK opens the execute window modally; the handler appends a comment statement and runs the text
  // with BitBtn1, so the comment exists only if the edited text is what ran.
  EXPECT_TRUE(WithModal([&] { Click(Find<QPushButton>("OKBtn")); },
                        [&](QWidget* w) {
                          AppendSql(w, "comment on table dlg_new.\"Notes\" is 'edited';");
                          Click(In<QPushButton>(w, "BitBtn1"));
                          EXPECT_FALSE(w->isVisible()) << "a successful run closes the window";
                        }));
  EXPECT_EQ(TakeBox(), "Table Notes created.");
  EXPECT_TRUE(Dlg->Created());
  EXPECT_FALSE(Dlg->isVisible());
  EXPECT_EQ(TTestEnv::Psql("select obj_description('dlg_new.\"Notes\"'::regclass)"), "edited");
  EXPECT_EQ(TTestEnv::Psql("insert into dlg_new.\"Notes\" (id) values (1) returning body"), "it's");
  // Key and index names get the table name appended: pk_Notes for the key and ix_body_Notes for
  // ix_body.
  EXPECT_EQ(TTestEnv::Psql("select count(*) from pg_constraint where conname = 'pk_Notes'"), "1");
  EXPECT_EQ(TTestEnv::Psql("select indexdef from pg_indexes where indexname = 'ix_body_Notes'"),
            "CREATE INDEX \"ix_body_Notes\" ON dlg_new.\"Notes\" USING btree (body)");
}

TEST_F(TableDlgTest, AFailingExecutionKeepsTheWindowOpen) {
  LogOn();
  FreshSchema(*Factory->GetConnection(), "dlg_fail");
  Factory->GetDictionary()->SetCurrentSchema("dlg_fail");
  Dlg->LoadSchemas(Factory->GetDictionary());
  TypeInto(Find<QLineEdit>("edtTableName"), "t");
  Click(Find<QToolButton>("btnInsertColumn"));
  TypeCell(Columns(), 0, 0, "a");
  TypeCell(Columns(), 0, 1, "integer");

  EXPECT_TRUE(WithModal([&] { Click(Find<QPushButton>("OKBtn")); },
                        [&](QWidget* w) {
                          // The appended statement names a missing table, so the whole text fails,
                          // create table included.
                          AppendSql(w, "create index on dlg_fail.nosuch (a);");
                          Click(In<QPushButton>(w, "BitBtn1"));
                          EXPECT_TRUE(w->isVisible());
                          EXPECT_EQ(TakeBox(), "relation \"dlg_fail.nosuch\" does not exist");
                          // Result() gives the execute window's outcome: failed here, canceled
                          // after BitBtn2, empty when nothing ran.
                          EXPECT_EQ(Dlg->ExecuteForm()->Result(), "failed");
                          // Closed without a choice: the result stays "failed".
                          QTest::keyClick(w, Qt::Key_Escape);
                        }));
  EXPECT_EQ(TakeBox(), "Table t create failed.");
  EXPECT_TRUE(Dlg->isVisible());
  EXPECT_FALSE(Dlg->Created());
  EXPECT_EQ(TTestEnv::Psql("select count(*) from pg_tables where schemaname = 'dlg_fail'"), "0")
      << "the table of the failed text was not left behind";
}

TEST_F(TableDlgTest, ViewTableStructShowsKeyIndexesAndDefaults) {
  LogOn();
  TPgConnection* conn = Factory->GetConnection();
  FreshSchema(*conn, "dlg_view");
  // The key spans two columns, note and made have defaults, and two more indexes follow: a unique
  // one, and one over two columns with one name quoted.
  conn->ExecSQL("create table dlg_view.\"Orders\" (a int, b int, note varchar(30) default 'x', "
                "made timestamp default now(), primary key (a, b))");
  conn->ExecSQL("create unique index ux_note on dlg_view.\"Orders\" (note)");
  conn->ExecSQL("create index ix_made on dlg_view.\"Orders\" (made, \"note\")");
  std::unique_ptr<TTableInfo> info = Factory->GetDictionary()->GetTableInfo("dlg_view", "Orders");
  Dlg->SetViewOnly(true);
  Dlg->LoadSchemas(Factory->GetDictionary());
  Dlg->LoadTableInfo(*info);

  EXPECT_EQ(Find<QComboBox>("cbbSchema")->currentText(), "dlg_view");
  // The name shows in lower case although the table was created with a quoted mixed-case name.
  EXPECT_EQ(Find<QLineEdit>("edtTableName")->text(), "orders");
  QTableWidget* c = Columns();
  ASSERT_EQ(c->rowCount(), 4);
  QMap<QString, QString> rows;
  for (int row = 0; row < 4; ++row)
    rows[Cell(c, row, 0)] = Cell(c, row, 1) + '|' + Cell(c, row, 2) + '|' +
                            (IsChecked(c, row, TCreateTableDlg::clmNotNull) ? "NN" : "") + '|' +
                            (IsChecked(c, row, TCreateTableDlg::clmPK) ? "PK" : "");
  EXPECT_EQ(rows["a"], "integer||NN|PK");
  EXPECT_EQ(rows["b"], "integer||NN|PK");
  EXPECT_EQ(rows["note"], "character varying(30)|'x'::character varying||");
  EXPECT_EQ(rows["made"], "timestamp without time zone|now()||");
  QTableWidget* x = Indexes();
  ASSERT_EQ(x->rowCount(), 2) << "the key's own index is not listed";
  QMap<QString, QString> indexes;
  for (int row = 0; row < 2; ++row) {
    // Sorting the columns keeps the check independent of the order the dialog lists them in.
    QStringList columns = Cell(x, row, 1).split(',');
    columns.sort();
    indexes[Cell(x, row, 0)] = columns.join(',') + '|' + Cell(x, row, 2);
  }
  EXPECT_EQ(indexes["ux_note"], "note|UNIQUE");
  EXPECT_EQ(indexes["ix_made"], "made,note|NON_UNIQUE");
  for (const char* b : {"btnInsertColumn", "btnDeleteColumn", "btnInsertIndex", "btnDeleteIndex"})
    EXPECT_FALSE(Find<QToolButton>(b)->isVisible()) << b;

  ChooseView("pmiViewSQL");
  EXPECT_TRUE(Find<QsciScintilla>("synSql")->text().contains(
      "CONSTRAINT \"pk_orders\" PRIMARY KEY(\"a\",\"b\")"));
  ChooseView("pmiViewForm");

  // OK only closes: nothing runs.
  EXPECT_FALSE(WithModal([&] { Click(Find<QPushButton>("OKBtn")); }, [](QWidget*) {}));
  EXPECT_FALSE(Dlg->isVisible());
  EXPECT_EQ(Dlg->ExecuteForm()->Result(), "");
  EXPECT_EQ(TakeBox(), "");
}

TEST_F(TableDlgTest, CreateTableCommandRunsTheWholeAction) {
  LogOn();
  Dlg->hide();
  FreshSchema(*Factory->GetConnection(), "dlg_cmd");
  Factory->GetDictionary()->SetCurrentSchema("dlg_cmd");
  // Execute opens the dialog itself, so the outer WithModal fills in that dialog and the inner one
  // runs its execute window; Execute then returns true and TableName gives the new name.
  TNewTableCreator command;
  bool created = false;
  EXPECT_TRUE(WithModal([&] { created = command.Execute(Factory.get()); },
                        [&](QWidget* dlg) {
                          TypeInto(In<QLineEdit>(dlg, "edtTableName"), "made_here");
                          auto* c = In<QTableWidget>(dlg, "grdColumns");
                          Click(In<QToolButton>(dlg, "btnInsertColumn"));
                          TypeCell(c, 0, 0, "id");
                          TypeCell(c, 0, 1, "bigint");
                          EXPECT_TRUE(
                              WithModal([&] { Click(In<QPushButton>(dlg, "OKBtn")); },
                                        [&](QWidget* w) { Click(In<QPushButton>(w, "BitBtn1")); }));
                        }));
  EXPECT_TRUE(created);
  EXPECT_EQ(command.TableName(), "made_here");
  EXPECT_EQ(TakeBox(), "Table made_here created.");
  EXPECT_EQ(TTestEnv::Psql("select data_type from information_schema.columns where "
                           "table_schema = 'dlg_cmd' and table_name = 'made_here'"),
            "bigint");
}
