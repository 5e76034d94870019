/*
 * Tests the query window against a live database. Each test opens one window through the fixture
 * and runs SQL, either with Run or by key presses and clicks followed by WaitForStatement. It then
 * checks what the window shows: the grid model's headers, cells, column kinds and edit flags, the
 * message pane and its error colour, the status panel and the caption. Psql reads the database
 * directly, which shows what a statement or a posted edit really changed. The fixture's docs table
 * holds three rows and counters holds five rows that start at zero, and the expected sums and
 * lists are worked out from those.
 */
#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest/QTest>

#include "MainWindowFixture.h"
#include "UDBNavigator.h"
#include "UDBObjectFactory.h"
#include "UDataGridDelegate.h"
#include "UDataSetGridModel.h"
#include "UGridFieldEditor.h"
#include "UHexView.h"
#include "UMainForm.h"
#include "UPgQuery.h"
#include "UQsci.h"
#include "USqlForm.h"

namespace {

// Adds helpers that read the form's GridModel and message pane, so each check compares plain
// string lists.
class SqlFormTest : public MainWindowTest {
protected:
  // Each test expects to start with exactly one query window, so indexes into QueryWindows and
  // captions stay predictable.
  TSqlForm* NewQueryWindow() {
    TSqlForm* f = OpenQueryWindow();
    EXPECT_EQ(QueryWindows().size(), 1);
    return f;
  }

  // Reads display text row by row up to rowCount, so only rows the model has fetched so far are
  // included.
  static QStringList Column(TSqlForm* form, int column) {
    QStringList values;
    for (int r = 0; r < form->GridModel->rowCount(); ++r)
      values << form->GridModel->index(r, column).data().toString();
    return values;
  }

  static QStringList Headers(TSqlForm* form) {
    QStringList names;
    for (int c = 0; c < form->GridModel->columnCount(); ++c)
      names << form->GridModel->headerData(c, Qt::Horizontal).toString();
    return names;
  }

  // Splits without trimming, so the pane's exact text, trailing spaces included, can be compared.
  static QStringList MessageLines(TSqlForm* form) { return form->MessageText().split('\n'); }
};

} // namespace

TEST_F(SqlFormTest, SelectsFillTheGrid) {
  TSqlForm* f = NewQueryWindow();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->windowTitle(), "Query");

  Run(f, "select id, name from docs order by id;");
  EXPECT_TRUE(f->GridShown());
  // The dataset gets the text without its last ';', while the caption checked below keeps the text
  // as typed.
  EXPECT_EQ(f->DataSetSql->SQL(), "select id, name from docs order by id")
      << "the final ';' is removed";
  EXPECT_EQ(Headers(f), QStringList({"id", "name"}));
  EXPECT_EQ(Column(f, 1), QStringList({"a.png", "empty", "nulls"}));
  EXPECT_EQ(f->windowTitle(), "Query - select id, name from docs order by id;");

  // Blanks before an upper-case SELECT: still a query.
  Run(f, "  \n SELECT 7 AS seven");
  EXPECT_TRUE(f->GridShown());
  EXPECT_EQ(Column(f, 0), QStringList{"7"});

  // Only the selection runs.
  In<QsciScintilla>(f, "edtSql")->setText("select 1 as a;\nselect 2 as b");
  In<QsciScintilla>(f, "edtSql")->setSelection(1, 0, 1, 13);
  In<QAction>(f, "actRunSql")->trigger();
  // The action is triggered directly rather than through Run, so the test waits for the statement
  // itself before reading headers.
  WaitForStatement(f);
  EXPECT_EQ(Headers(f), QStringList{"b"});

  // A failing query: its message in red, the grid hidden.
  Run(f, "select no_such_column from docs");
  EXPECT_FALSE(f->GridShown());
  EXPECT_TRUE(f->MessageIsError());
  EXPECT_TRUE(f->MessageText().contains("column \"no_such_column\" does not exist"))
      << qPrintable(f->MessageText());

  // F8 and F5, in that order, are the keys the typing tests below press.
  EXPECT_EQ(In<QAction>(f, "actRunSql")->shortcuts(),
            QList<QKeySequence>({QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)}));
}

// As a user types: statements typed over a Ctrl+A selection run, by F8 and by
// the Run button, and a selection made with the keyboard runs alone.
TEST_F(SqlFormTest, TypedStatementsRunAfterSelectAll) {
  TSqlForm* f = NewQueryWindow();
  ASSERT_NE(f, nullptr);
  // The frame must be the active window, or the simulated key presses never reach the focused
  // editor.
  Form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  auto* editor = In<QsciScintilla>(f, "edtSql");
  editor->setFocus();
  // Ctrl+A selects the whole text so the typed statement replaces it. The text check in the loop
  // confirms nothing of the old one is left.
  const auto typeOver = [&](const QString& statement) {
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, statement);
  };

  // The editor is still empty here, so this first statement is typed without selecting anything.
  QTest::keyClicks(editor, "select 1 as one");
  QTest::keyClick(editor, Qt::Key_F8);
  WaitForStatement(f);
  EXPECT_EQ(Headers(f), QStringList{"one"});

  // Alternates F8 and the Run button over the same typed-over text, expecting the header named in
  // each case.
  struct TCase {
    QString Typed;
    bool RunButton;
    QString Header;
  } cases[] = {{"select 2 as two", false, "two"},
               {"select 3 as three", true, "three"},
               {"select 4 as four", false, "four"}};
  for (const TCase& c : cases) {
    typeOver(c.Typed);
    EXPECT_EQ(editor->text(), c.Typed);
    if (c.RunButton)
      QTest::mouseClick(In<QToolButton>(f, "tbRun"), Qt::LeftButton);
    else
      QTest::keyClick(editor, Qt::Key_F8);
    WaitForStatement(f);
    EXPECT_TRUE(f->GridShown()) << qPrintable(c.Typed) << ": " << qPrintable(f->MessageText());
    EXPECT_EQ(Headers(f), QStringList{c.Header}) << qPrintable(c.Typed);
  }

  // A statement that is not a select, typed the same way, reports what it did.
  typeOver("update counters set n = 7 where id <= 2");
  QTest::keyClick(editor, Qt::Key_F5);
  WaitForStatement(f);
  // Only ids 1 and 2 change: 2 rows × 7 give the sum of 14, since the other rows are still 0.
  EXPECT_EQ(MessageLines(f).value(0), "2 Affected") << qPrintable(f->MessageText());
  EXPECT_EQ(Psql("select sum(n) from counters"), "14");

  // Shift+End over the second line selects it: only that line runs.
  typeOver("select 5 as five");
  // Return starts a second line. Home then goes to its start and Shift+End selects to its end, so
  // F8 runs only "select 6 as six".
  QTest::keyClick(editor, Qt::Key_Return);
  QTest::keyClicks(editor, "select 6 as six");
  QTest::keyClick(editor, Qt::Key_Home);
  QTest::keyClick(editor, Qt::Key_End, Qt::ShiftModifier);
  QTest::keyClick(editor, Qt::Key_F8);
  WaitForStatement(f);
  EXPECT_EQ(Headers(f), QStringList{"six"});
}

TEST_F(SqlFormTest, OtherStatementsReportInTheMessagePane) {
  TSqlForm* f = NewQueryWindow();
  ASSERT_NE(f, nullptr);
  Run(f, "update counters set n = n + 1 where id <= 3");
  EXPECT_FALSE(f->GridShown());
  EXPECT_FALSE(f->MessageIsError());
  const QStringList lines = MessageLines(f);
  // The pane holds the affected count, then the elapsed time.
  ASSERT_EQ(lines.size(), 2) << qPrintable(f->MessageText());
  EXPECT_EQ(lines[0], "3 Affected");
  EXPECT_TRUE(lines[1].endsWith(" seconds. ")) << qPrintable(lines[1]);
  bool ok = false;
  // chopped(10) removes " seconds. ", which is 10 characters, and the rest must parse as a number
  // in the system locale, decimal separator included.
  QLocale::system().toDouble(lines[1].chopped(10), &ok);
  EXPECT_TRUE(ok) << "elapsed seconds as a number: " << qPrintable(lines[1]);
  // Three rows raised by one from zero give 3.
  EXPECT_EQ(Psql("select sum(n) from counters"), "3");

  // A failure stops the script; what ran before stays done.
  Run(f, "update counters set n = 10 where id = 1;\n"
         "update counters set n = 1 / 0;\n"
         "update counters set n = 20 where id = 2");
  EXPECT_FALSE(f->GridShown());
  EXPECT_TRUE(f->MessageIsError());
  // The pane lists what finished, then the server's error, then a blank line.
  EXPECT_TRUE(f->MessageText().startsWith("1 Affected\ndivision by zero\n\n"))
      << qPrintable(f->MessageText());
  // Id 1 is 10 from the first statement; ids 2 and 3 keep the 1 from the earlier update, because
  // the third statement never ran.
  EXPECT_EQ(Psql("select string_agg(n::text, ',' order by id) from counters"), "10,1,1,0,0");

  // The next run starts black again.
  Run(f, "update counters set n = 0");
  EXPECT_FALSE(f->MessageIsError());
  // Every counters row matches, so the count is the table's five rows, shown in normal colour
  // again.
  EXPECT_EQ(MessageLines(f)[0], "5 Affected");
}

TEST_F(SqlFormTest, RowsOfAStatementThatChangesDataComeFromItsOneRun) {
  TSqlForm* f = NewQueryWindow();
  ASSERT_NE(f, nullptr);
  Run(f, "with d as (insert into cte_log (n) values (41), (42) returning n)\n"
         "select n from d order by n");
  EXPECT_TRUE(f->GridShown());
  EXPECT_EQ(Column(f, 0), QStringList({"41", "42"}));
  // Two rows after inserting two values shows the insert was not executed a second time to get the
  // rows.
  EXPECT_EQ(Psql("select count(*) from cte_log"), "2") << "the statement ran exactly once";
  // The statement spans two lines; the caption carries only the first.
  EXPECT_EQ(f->windowTitle(), "Query - with d as (insert into cte_log (n) values (41), (42) "
                              "returning n)");
}

TEST_F(SqlFormTest, SqlTextKeepsItsBrackets) {
  TSqlForm* f = NewQueryWindow();
  ASSERT_NE(f, nullptr);
  f->SetSql("select (array[1,2])[2]");
  EXPECT_EQ(f->Sql(), "select (array[1,2])[2]");

  // The fixture's file dialog answers the next request with q.sql holding this text.
  AnswerWithFile("q.sql", "select (array[1,2])[2] as second");
  In<QToolButton>(f, "tbLoad")->click();
  EXPECT_EQ(f->Sql(), "select (array[1,2])[2] as second");
  // The load asks the dialog for .sql files only.
  EXPECT_EQ(Boxes.FileRequests.last().Filter, "Sql file (*.sql)");
  In<QAction>(f, "actRunSql")->trigger();
  WaitForStatement(f);
  EXPECT_EQ(Column(f, 0), QStringList{"2"});

  In<QAction>(f, "actClear")->trigger();
  EXPECT_TRUE(f->Sql().isEmpty());
  // Each click flips wrapping between word wrap and none.
  In<QToolButton>(f, "btnWrap")->click();
  EXPECT_EQ(In<QsciScintilla>(f, "edtSql")->wrapMode(), QsciScintilla::WrapWord);
  In<QToolButton>(f, "btnWrap")->click();
  EXPECT_EQ(In<QsciScintilla>(f, "edtSql")->wrapMode(), QsciScintilla::WrapNone);
}

TEST_F(SqlFormTest, GridColumnKindsAndLargeObjectPictures) {
  TSqlForm* f = NewQueryWindow();
  ASSERT_NE(f, nullptr);
  Run(f, "select id, name, price, body, note, flag, qty from docs order by id");
  TDataSetGridModel* m = f->GridModel;
  // Expected kind per selected column: id, name, price, body, note, flag, qty.
  const TGridColumnKind kinds[] = {TGridColumnKind::Default, TGridColumnKind::Button,
                                   TGridColumnKind::Text,    TGridColumnKind::Image,
                                   TGridColumnKind::Image,   TGridColumnKind::Default,
                                   TGridColumnKind::Default};
  for (int c = 0; c < 7; ++c)
    EXPECT_EQ(m->ColumnKind(c), kinds[c]) << "column " << c;
  // Pictures: row 1 has values, row 2 empty ones, row 3 NULLs.
  EXPECT_EQ(m->LobImageIndex(0, 3), 1) << "binary";
  EXPECT_EQ(m->LobImageIndex(0, 4), 5) << "text";
  for (int row : {1, 2})
    for (int c : {3, 4})
      EXPECT_EQ(m->LobImageIndex(row, c), 0) << "row " << row << " column " << c;
  EXPECT_FALSE(m->index(0, 3).data(Qt::DecorationRole).value<QIcon>().isNull());
  // Binary values show their kind and size, told from their first bytes.
  EXPECT_EQ(m->index(0, 3).data(Qt::DisplayRole).toString(), "PNG image, 8 bytes");
  EXPECT_EQ(m->index(1, 3).data(Qt::DisplayRole).toString(), "0 bytes");
  EXPECT_EQ(m->index(2, 3).data(Qt::DisplayRole).toString(), "NULL") << "its own mark";
  EXPECT_EQ(m->index(0, 3).data(Qt::ToolTipRole).toString(), "8 bytes");
  // In-place editing: not for byte values, yes for short text and the others
  // of a keyed table; booleans by their check box.
  for (int c = 0; c < 7; ++c) {
    // Column 3 (bytes) is never edited in place. Column 5 (the boolean) is toggled by its check
    // box instead of an editor.
    EXPECT_EQ(bool(m->flags(m->index(0, c)) & Qt::ItemIsEditable), c != 3 && c != 5)
        << "column " << c;
    EXPECT_EQ(bool(m->flags(m->index(0, c)) & Qt::ItemIsUserCheckable), c == 5) << "column " << c;
  }

  // A result the program cannot write back says why and edits nothing.
  Run(f, "select d.id, d.name, c.n from docs d join counters c on c.id = d.id");
  // The model reads this join as spanning several tables, so cells are not editable and the status
  // panel says why.
  EXPECT_FALSE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
  EXPECT_TRUE(f->SqlStatusPanel->text().contains("several tables"))
      << qPrintable(f->SqlStatusPanel->text());
}

// Text large objects show the start of their first line beside the picture;
// binary ones the picture alone. The start comes with the rows: the value
// itself is read only when the field editor opens.
TEST_F(SqlFormTest, TextLargeObjectsShowTheStartOfTheirText) {
  // Rows cover one line, several lines, CRLF, long ASCII, two-byte and four-byte characters, text
  // over three million bytes, empty values and NULLs across the text-like columns.
  Psql(R"(
    create table lobs (id int primary key, note text, doc json, tree xml, bin jsonb,
                       body bytea, label varchar(10));
    insert into lobs values
      (1, 'hello', '{"a": 1}', '<a>b</a>', '{"b": 2}', '\x00ff', 'one'),
      (2, E'first line\nsecond line', E'{\n"x": 1}', null, null, '', 'two'),
      (3, E'crlf\r\nnext', null, null, null, null, 'three'),
      (4, repeat('x', 5000), null, null, null, null, 'four'),
      (5, repeat('é', 300), null, null, null, null, 'five'),
      (6, repeat('😀', 300), null, null, null, null, 'six'),
      (7, repeat('y', 3000000) || E'\nend', null, null, null, null, 'seven'),
      (8, '', '""', null, null, null, 'eight'),
      (9, null, null, null, null, null, 'nine');)");
  TSqlForm* f = NewQueryWindow();
  ASSERT_NE(f, nullptr);
  // The shown start is cut to 200 characters. For the emoji that means 200 whole surrogate pairs,
  // 400 UTF-16 units, so no pair is split.
  const QString x200(200, u'x');
  const QString e200(200, QChar(0xe9));
  QString smiles;
  for (int i = 0; i < 200; ++i)
    smiles += QString::fromUcs4(U"\U0001F600");
  struct TCase {
    int Row;
    // Texts[i] is the expected display of column i + 1.
    QStringList Texts; // note, doc, tree, bin; NULL shows its mark
  } cases[] = {
      {0, {"hello", "{\"a\": 1}", "<a>b</a>", "{\"b\": 2}"}},
      {1, {"first line", "{", "NULL", "NULL"}},
      {2, {"crlf", "NULL", "NULL", "NULL"}},
      {3, {x200, "NULL", "NULL", "NULL"}},
      {4, {e200, "NULL", "NULL", "NULL"}},
      {5, {smiles, "NULL", "NULL", "NULL"}},
      {6, {QString(200, u'y'), "NULL", "NULL", "NULL"}},
      {7, {"", "\"\"", "NULL", "NULL"}}, // empty is not NULL
      {8, {"NULL", "NULL", "NULL", "NULL"}},
  };
  // Read by key (the table's rows) and by position (a result of no table).
  for (const QString sql : {"select id, note, doc, tree, bin, body, label from lobs order by id",
                            "select id, note, doc, tree, bin, body, label from lobs "
                            "union all select null, null, null, null, null, null, null "
                            "where false order by 1"}) {
    // The first query reads a keyed table. The union with a branch that yields no rows gives a
    // result of no single table, so the same values must come by position.
    Run(f, sql);
    ASSERT_TRUE(f->GridShown()) << qPrintable(f->MessageText());
    TDataSetGridModel* m = f->GridModel;
    // Fetches every batch so all nine rows are present before checking them.
    while (m->canFetchMore(QModelIndex()))
      m->fetchMore(QModelIndex());
    ASSERT_EQ(m->rowCount(), 9);
    for (const TCase& c : cases)
      for (int col = 1; col <= 4; ++col) {
        const QModelIndex cell = m->index(c.Row, col);
        EXPECT_EQ(m->ColumnKind(col), TGridColumnKind::Image);
        // Only the first line is shown: "first line\nsecond line" shows "first line", and
        // "crlf\r\nnext" loses the \r too.
        EXPECT_EQ(cell.data(Qt::DisplayRole).toString(), c.Texts[col - 1])
            << "row " << c.Row << " column " << col;
        EXPECT_FALSE(cell.data(Qt::DecorationRole).value<QIcon>().isNull());
      }
    EXPECT_EQ(m->LobImageIndex(6, 1), 5) << "the picture of a text value stays";
    // The two bytes 00 ff match no known kind, so only the generic label and the size show.
    EXPECT_EQ(m->index(0, 5).data(Qt::DisplayRole).toString(), "Binary data, 2 bytes")
        << "bytea: its kind and size";
    // 3,000,000 'y' characters plus "\n" and "end" make 3,000,004 bytes, formatted with the
    // locale's digit grouping.
    EXPECT_EQ(m->index(6, 1).data(Qt::ToolTipRole).toString(),
              QLocale().toString(3000004) + " bytes");
  }

  // Rows a statement that changes data returned are held whole: the same
  // start is shown.
  Run(f, "update lobs set note = E'changed\nagain' where id = 2 returning id, note");
  ASSERT_TRUE(f->GridShown()) << qPrintable(f->MessageText());
  // Of the returned "changed\nagain", only the first line shows.
  EXPECT_EQ(f->GridModel->index(0, 1).data().toString(), "changed");

  // A row written back keeps showing its text; its "..." button opens the
  // editor (short text is edited in place).
  Form->show();
  Run(f, "select id, label, note from lobs order by id");
  TDataSetGridModel* m = f->GridModel;
  // Changing the label column leaves the note column's shown start as it was, for this row and for
  // the updated one.
  EXPECT_TRUE(m->setData(m->index(0, 1), "uno"));
  EXPECT_EQ(m->index(0, 2).data().toString(), "hello");
  EXPECT_EQ(m->index(1, 2).data().toString(), "changed");
  Settle();
  QTableView* grid = In<QTableView>(f, "grdData");
  QString caption;
  // Clicks the "..." button of row 0's note cell and records the caption of the modal that opens.
  ASSERT_TRUE(WithModal(
      [&] {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          TDataGridDelegate::ButtonRect(grid->visualRect(m->index(0, 2))).center());
      },
      [&](QWidget* w) { caption = w->windowTitle(); }));
  // The caption names the column, the row by its key and the size: "hello" is 5 bytes.
  EXPECT_EQ(caption, "Column: note  [id = 1]  5 bytes");
  EXPECT_EQ(Psql("select label from lobs where id = 1"), "uno")
      << "posted before the editor opened";
}

TEST_F(SqlFormTest, CellEditsArePostedAndUpdateErrorsShown) {
  TSqlForm* f = NewQueryWindow();
  ASSERT_NE(f, nullptr);
  Run(f, "select id, name, qty from docs order by id");
  TDataSetGridModel* m = f->GridModel;
  auto* navigator = In<TDBNavigator>(f, "dbnvgr1");
  // setData only holds the change in the row; PostRecord writes it.
  EXPECT_TRUE(m->setData(m->index(1, 1), "renamed"));
  EXPECT_EQ(Psql("select name from docs where id = 2"), "empty") << "held until posted";
  navigator->PostRecord();
  EXPECT_EQ(Psql("select name from docs where id = 2"), "renamed");
  EXPECT_EQ(m->index(1, 1).data().toString(), "renamed");
  // For the numeric qty column, an empty string is posted as NULL.
  EXPECT_TRUE(m->setData(m->index(0, 2), "")) << "an emptied number is NULL";
  navigator->PostRecord();
  EXPECT_EQ(Psql("select qty is null from docs where id = 1"), "t");

  // The check constraint refuses: the message goes to the pane in red and
  // to the status bar; the row stays in edit with what was typed.
  m->setData(m->index(2, 2), "-5");
  navigator->PostRecord();
  EXPECT_TRUE(f->MessageIsError());
  EXPECT_TRUE(f->MessageText().contains("docs_qty_check")) << qPrintable(f->MessageText());
  EXPECT_TRUE(f->SqlStatusPanel->text().contains("docs_qty_check"));
  EXPECT_EQ(Psql("select qty from docs where id = 3"), "3");
  EXPECT_EQ(m->index(2, 2).data().toString(), "-5");
  // The failed post leaves the dataset in edit, so the typed value can be corrected and posted
  // again.
  EXPECT_EQ(f->DataSetSql->State(), dsEdit);
}

TEST_F(SqlFormTest, CellClicksOpenTheFieldEditors) {
  TSqlForm* f = NewQueryWindow();
  ASSERT_NE(f, nullptr);
  Form->show();
  Run(f, "select id, name, body from docs order by id");
  QTableView* grid = In<QTableView>(f, "grdData");
  Settle();

  struct TCase {
    int Row, Column;
    bool Button;
    QString Caption, Tab, Start;
  } cases[] = {
      // Only a PNG's signature: no picture, so its bytes.
      // The caption names the row by its key, and the value's size or NULL.
      {0, 2, false, "Column: body  [id = 1]  8 bytes", "Hex", "00000000  89 50 4E 47 0D 0A 1A 0A"},
      {2, 2, false, "Column: body  [id = 3]  NULL", "Hex", ""}, // the editor still opens
      {1, 1, true, "Column: name  [id = 2]  5 bytes", "Text", "empty"},
  };
  for (const TCase& c : cases) {
    const QModelIndex index = f->GridModel->index(c.Row, c.Column);
    QRect cell = grid->visualRect(index);
    // Button columns open only from their "..." rectangle, so those cases click its center; others
    // click the cell's center.
    const QPoint at = c.Button ? TDataGridDelegate::ButtonRect(cell).center() : cell.center();
    QString caption, tab, text;
    bool gridEnabled = true;
    const bool opened =
        WithModal([&] { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at); },
                  [&](QWidget* w) {
                    caption = w->windowTitle();
                    auto* pages = w->findChild<QTabWidget*>("pgcData");
                    tab = pages->tabText(pages->currentIndex());
                    QWidget* page = pages->currentWidget();
                    // The current tab holds either a hex view or a text memo; its first line or
                    // text is read.
                    if (auto* hex = page->findChild<THexView*>("HexEditor"))
                      text = hex->LineText(0);
                    else if (auto* memo = page->findChild<QPlainTextEdit*>("DBMemo"))
                      text = memo->toPlainText();
                    // Read while the modal is open: the grid is disabled for as long as the editor
                    // runs.
                    gridEnabled = grid->isEnabled();
                  });
    ASSERT_TRUE(opened) << "row " << c.Row << " column " << c.Column;
    EXPECT_EQ(caption, c.Caption);
    EXPECT_EQ(tab, c.Tab);
    EXPECT_TRUE(c.Start.isEmpty() ? text.isEmpty() : text.startsWith(c.Start))
        << "row " << c.Row << ": " << qPrintable(text);
    EXPECT_FALSE(gridEnabled) << "the grid waits while the editor runs";
    EXPECT_TRUE(grid->isEnabled());
    // RecNo counts from 1, so the clicked row r is record r + 1.
    EXPECT_EQ(f->DataSetSql->RecNo(), c.Row + 1);
    EXPECT_EQ(grid->currentIndex().row(), c.Row) << "the clicked row is selected again";
    EXPECT_EQ(f->LobFieldEditor->DataSource(), nullptr) << "unbound afterwards";
  }
  // A click into the text part of a "..." cell opens nothing.
  const QRect nameCell = grid->visualRect(f->GridModel->index(0, 1));
  // A point 3 pixels inside the name cell's left edge lies on its text, not its button. Settle
  // runs inside the action, so a delayed open would still be caught.
  EXPECT_FALSE(WithModal(
      [&] {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          QPoint(nameCell.left() + 3, nameCell.center().y()));
        Settle();
      },
      [](QWidget*) {}));

  // Read-only results open their editors read-only.
  Run(f, "select id, body from v_docs join docs using (id)");
  QString caption;
  // Calls the click handler directly, without a visible grid, to open the editor for the view's
  // body column.
  WithModal([&] { f->grdDataCellClick(f->GridModel->index(0, 1)); },
            [&](QWidget* w) { caption = w->windowTitle(); });
  // Without a key the caption shows "(ReadOnly)" where the key would be.
  EXPECT_EQ(caption, "Column: body  (ReadOnly)  8 bytes") << "no key to show";
}

TEST_F(SqlFormTest, GridReadsRowsAsItScrolls) {
  Psql("create table many (id int primary key, v text);"
       "insert into many select i, repeat('x', i) from generate_series(1, 100) i");
  TSqlForm* f = NewQueryWindow();
  ASSERT_NE(f, nullptr);
  Run(f, "select * from many order by id");
  TDataSetGridModel* m = f->GridModel;
  // Batches of 15, as many as the grid has room for.
  const int first = m->rowCount();
  EXPECT_TRUE(first > 0 && first % 15 == 0 && first < 100) << first;
  ASSERT_TRUE(m->canFetchMore(QModelIndex()));
  m->fetchMore(QModelIndex());
  // One fetchMore adds one more batch of 15.
  EXPECT_EQ(m->rowCount(), first + 15);
  // The navigator's Last reads the rest, and the grid follows.
  In<TDBNavigator>(f, "dbnvgr1")->nbLast->click();
  // After Last the model holds all 100 rows and has nothing left to fetch.
  EXPECT_EQ(m->rowCount(), 100);
  EXPECT_FALSE(m->canFetchMore(QModelIndex()));
  EXPECT_EQ(In<QTableView>(f, "grdData")->currentIndex().row(), 99);
  // The vertical header marks the current row with this character.
  EXPECT_EQ(m->headerData(99, Qt::Vertical).toString(), "\u25B6") << "the row indicator";
  In<TDBNavigator>(f, "dbnvgr1")->nbFirst->click();
  EXPECT_EQ(f->DataSetSql->RecNo(), 1);
  // At the first record, Prior is disabled.
  EXPECT_FALSE(In<TDBNavigator>(f, "dbnvgr1")->nbPrior->isEnabled());
}

// The caption names the statement that ran last, typed and run with F5 as a
// user does: a selection, a statement under a comment, one that changes
// rows, one that fails.
TEST_F(SqlFormTest, TheCaptionFollowsTheStatementThatRan) {
  TSqlForm* f = NewQueryWindow();
  ASSERT_NE(f, nullptr);
  auto* editor = In<QsciScintilla>(f, "edtSql");
  // Each case types Text line by line, optionally selects one whole line, presses F5, and expects
  // the caption.
  const struct {
    QString Text;
    int SelectLine; // -1: no selection
    QString Caption;
  } cases[] = {
      {"select 1 as a;\nselect 2 as b", 1, "Query - select 2 as b"},
      {"select 1 as a;\nselect 2 as b", -1, "Query - select 1 as a;"},
      {"-- the counters\n\n  update counters set n = 1", -1, "Query - update counters set n = 1"},
      {"select no_such_column from docs", -1, "Query - select no_such_column from docs"},
  };
  for (const auto& c : cases) {
    editor->setFocus();
    // Ctrl+A then Delete empties the editor before typing.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    const QStringList lines = c.Text.split('\n');
    // Return is pressed between lines so the editor receives the text the way a user enters it.
    for (int i = 0; i < lines.size(); ++i) {
      if (i > 0)
        QTest::keyClick(editor, Qt::Key_Return);
      QTest::keyClicks(editor, lines[i]);
    }
    if (c.SelectLine >= 0)
      editor->setSelection(c.SelectLine, 0, c.SelectLine, editor->text(c.SelectLine).size());
    QTest::keyClick(editor, Qt::Key_F5);
    WaitForStatement(f);
    EXPECT_EQ(f->windowTitle(), c.Caption) << qPrintable(c.Text);
  }
}
