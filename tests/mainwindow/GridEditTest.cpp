/*
 * Tests editing in the query window's data grid on MainWindowTest. Open runs a query and focuses
 * the grid, Type and Key drive it with key events each followed by Settle, and Cell reads a cell's
 * display text. Each step is checked three ways: against the dataset state (dsBrowse, dsEdit,
 * dsInsert), against the grid and navigator, and against what Psql reads from the server. Answers
 * appended to Boxes reply to the questions the grid asks. The docs table is expected to hold three
 * rows. The first has name a.png and a PNG body, the second empty values and the third NULLs.
 */
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "CellEditor.h"
#include "MainWindowFixture.h"
#include "UDBNavigator.h"
#include "UDataGridDelegate.h"
#include "UDataSetGridModel.h"
#include "UPgQuery.h"
#include "USqlForm.h"

namespace {

// The message pane and the status panel both show this text when a post or delete finds the row
// changed elsewhere.
const QString ChangedElsewhere =
    QStringLiteral("the row was changed or deleted by another session; refresh to see it");

// The query window's grid driven by keys and clicks, as a user works it.
class GridEditTest : public MainWindowTest {
protected:
  // Returns null when no query window opens; callers assert on that.
  TSqlForm* Open(const QString& sql) {
    TSqlForm* f = OpenQueryWindow();
    if (!f)
      return nullptr;
    Run(f, sql);
    EXPECT_TRUE(f->GridShown()) << qPrintable(f->MessageText());
    Grid = In<QTableView>(f, "grdData");
    // The grid gets focus so that Key's key events reach it.
    Grid->setFocus();
    Settle();
    return f;
  }
  // Goes to a cell and types a value into it (F2, all replaced, Enter).
  void Type(TSqlForm* f, int row, int column, const QString& text) {
    Grid->setCurrentIndex(f->GridModel->index(row, column));
    QWidget* editor = OpenCellEditor(Grid);
    ASSERT_NE(editor, nullptr) << "no cell editor at " << row << "," << column;
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A selects the old value so the typed text replaces it. Return commits only to the
    // dataset; the server sees nothing until the row posts.
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(Grid, key, modifiers);
    Settle();
  }
  static QString Cell(TSqlForm* f, int row, int column) {
    // The display text, in which a NULL shows as "NULL".
    return f->GridModel->index(row, column).data().toString();
  }

  QTableView* Grid = nullptr;
};

QString Md5(const QByteArray& data) {
  // Lower-case hex, the same form as PostgreSQL's md5(), so the two compare as strings.
  return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

} // namespace

// "Add a document": Insert, type the name, click the LOB cell, Load, Save.
TEST_F(GridEditTest, AddsARowAndLoadsAFileIntoItsLargeObject) {
  Psql("create table store (id serial primary key, name text, body bytea)");
  TSqlForm* f = Open("select * from store order by id");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GridModel->rowCount(), 0);
  // Insert on the empty grid adds one row, marked "*" in its vertical header.
  Key(Qt::Key_Insert);
  ASSERT_EQ(f->DataSetSql->State(), dsInsert);
  ASSERT_EQ(f->GridModel->rowCount(), 1);
  EXPECT_EQ(f->GridModel->headerData(0, Qt::Vertical).toString(), "*");
  Type(f, 0, 1, "report.pdf");
  EXPECT_EQ(Cell(f, 0, 1), "report.pdf");
  EXPECT_EQ(Psql("select count(*) from store"), "0") << "nothing written before the post";

  // 300000 bytes of varied values; for i = 1, 7919 >> 3 = 989, which truncates to the byte 0xDD.
  QByteArray content(300000, '\0');
  for (int i = 0; i < content.size(); ++i)
    content[i] = char((i * 7919) >> 3);
  AnswerWithFile("report.pdf", content);
  Boxes.Answers << TMsgResult::Save; // Save Changes?
  const QRect body = Grid->visualRect(f->GridModel->index(0, 2));
  // The click on the body cell opens a modal editor. Its tbOpen button loads the file prepared by
  // AnswerWithFile, and Save answers the question that follows.
  ASSERT_TRUE(
      WithModal([&] { QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, body.center()); },
                [&](QWidget* w) { In<QToolButton>(w, "tbOpen")->click(); }));
  Settle();
  EXPECT_EQ(Psql("select name || ' ' || md5(body) from store"), "report.pdf " + Md5(content));
  EXPECT_EQ(f->DataSetSql->State(), dsBrowse);
  // The id 1 comes from the serial column after the post.
  EXPECT_EQ(Cell(f, 0, 0), "1") << "the row as the table made it";
}

TEST_F(GridEditTest, EditsInPlaceAndPostsOrCancelsTheRow) {
  TSqlForm* f = Open("select id, name, note, flag, qty from docs order by id");
  ASSERT_NE(f, nullptr);
  // Esc drops what was typed; nothing reached the server.
  Type(f, 0, 1, "renamed");
  // Typing puts the row in dsEdit: Post becomes enabled and Edit disabled.
  EXPECT_EQ(f->DataSetSql->State(), dsEdit);
  EXPECT_EQ(Cell(f, 0, 1), "renamed");
  EXPECT_TRUE(In<QToolButton>(f, "nbPost")->isEnabled());
  EXPECT_FALSE(In<QToolButton>(f, "nbEdit")->isEnabled());
  // Escape cancels the edit and restores a.png; the server row never changed.
  Key(Qt::Key_Escape);
  EXPECT_EQ(f->DataSetSql->State(), dsBrowse);
  EXPECT_EQ(Cell(f, 0, 1), "a.png");
  EXPECT_EQ(Psql("select name from docs where id = 1"), "a.png");

  // A varchar, a short text and a number typed in place, a boolean by its
  // box; Ctrl+Enter posts the row as a whole.
  Type(f, 0, 1, "renamed");
  Type(f, 0, 2, "in place");
  Type(f, 0, 4, "7");
  Grid->setCurrentIndex(f->GridModel->index(0, 3));
  // Space toggles the boolean cell. Row 1's flag was true, so it reads "f" after the post.
  Key(Qt::Key_Space);
  // The cells have been committed, yet the server still holds the old row until Ctrl+Enter.
  EXPECT_EQ(Psql("select name from docs where id = 1"), "a.png");
  Key(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(f->DataSetSql->State(), dsBrowse);
  EXPECT_EQ(Psql("select concat_ws(' ', name, note, flag, qty) from docs where id = 1"),
            "renamed in place f 7");

  // Text over several lines is not edited in place: a click opens the editor.
  Psql("update docs set note = E'two\\nlines' where id = 2");
  In<QToolButton>(f, "nbRefresh")->click();
  Settle();
  // A note with a line break is not editable in place, while row 1's single-line note is.
  EXPECT_FALSE(f->GridModel->flags(f->GridModel->index(1, 2)) & Qt::ItemIsEditable);
  EXPECT_TRUE(f->GridModel->flags(f->GridModel->index(0, 2)) & Qt::ItemIsEditable);
  // WithModal is true only if a modal window appeared after the click.
  EXPECT_TRUE(WithModal(
      [&] {
        QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {},
                          Grid->visualRect(f->GridModel->index(1, 2)).center());
      },
      [](QWidget*) {}));
}

TEST_F(GridEditTest, DeleteAsksFirstWithNoAsTheDefault) {
  TSqlForm* f = Open("select id, name, body from docs order by id");
  ASSERT_NE(f, nullptr);
  // The body cell of the first row shows text containing PNG.
  EXPECT_TRUE(Cell(f, 0, 2).contains("PNG")) << qPrintable(Cell(f, 0, 2));
  Grid->setCurrentIndex(f->GridModel->index(0, 1));
  Boxes.Answers << TMsgResult::No;
  Key(Qt::Key_Delete, Qt::ControlModifier);
  ASSERT_FALSE(Boxes.Shown.isEmpty());
  EXPECT_EQ(Boxes.Shown.last().Text, "Delete record?");
  EXPECT_EQ(Boxes.Shown.last().Buttons, TMsgButtons::YesNo);
  // The question is Yes/No with No as the default, and answering No leaves all three rows.
  EXPECT_TRUE(Boxes.Shown.last().DefaultCancel) << "Enter answers No";
  EXPECT_EQ(Psql("select count(*) from docs"), "3");
  EXPECT_EQ(f->GridModel->rowCount(), 3);

  Boxes.Answers << TMsgResult::Yes;
  // The navigator's Delete asks the same question; Yes removes id 1.
  In<QToolButton>(f, "nbDelete")->click();
  Settle();
  EXPECT_EQ(Psql("select string_agg(id::text, ',' order by id) from docs"), "2,3");
  EXPECT_EQ(f->GridModel->rowCount(), 2);
  EXPECT_EQ(Cell(f, 0, 1), "empty") << "the next row takes its place";
  // The cell shows the row now at index 0, not the deleted one.
  EXPECT_FALSE(Cell(f, 0, 2).contains("PNG")) << "and shows its own value";
  EXPECT_EQ(Grid->currentIndex().row(), 0);
}

TEST_F(GridEditTest, FailedPostsKeepTheRowInEditWithTheMessage) {
  Psql("create table uniq (id int primary key, name varchar(20) unique);"
       "insert into uniq values (1, 'one'), (2, 'two')");
  TSqlForm* f = Open("select * from uniq order by id");
  ASSERT_NE(f, nullptr);
  // A unique violation: red in the message pane below the grid; what was
  // typed stays.
  Grid->setCurrentIndex(f->GridModel->index(1, 0));
  Key(Qt::Key_Insert);
  Type(f, 1, 0, "3");
  Type(f, 1, 1, "one");
  Key(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_TRUE(f->MessageIsError());
  EXPECT_TRUE(f->MessageText().contains("uniq_name_key")) << qPrintable(f->MessageText());
  EXPECT_TRUE(f->GridShown());
  EXPECT_TRUE(In<QWidget>(f, "memInfo")->isVisible()) << "the pane shows with the grid";
  EXPECT_EQ(f->DataSetSql->State(), dsInsert);
  EXPECT_EQ(Cell(f, 1, 1), "one");
  // Moving off the row does not lose it either.
  Key(Qt::Key_Down);
  EXPECT_EQ(Grid->currentIndex().row(), 1);
  EXPECT_EQ(f->DataSetSql->State(), dsInsert);
  Type(f, 1, 1, "three");
  Key(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(f->DataSetSql->State(), dsBrowse);
  EXPECT_EQ(Psql("select string_agg(name, ',' order by id) from uniq"), "one,two,three");

  // A row changed by another session since it was read is not overwritten.
  Type(f, 0, 1, "mine");
  // Another session changes the row between the edit and the post.
  Psql("update uniq set name = 'theirs' where id = 1");
  Key(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_TRUE(f->MessageText().contains(ChangedElsewhere)) << qPrintable(f->MessageText());
  EXPECT_EQ(f->SqlStatusPanel->text(), ChangedElsewhere);
  EXPECT_EQ(Psql("select name from uniq where id = 1"), "theirs");
  // The post is refused, the row stays in dsEdit, and the server keeps "theirs".
  EXPECT_EQ(f->DataSetSql->State(), dsEdit);
  // Deleting it fails the same way, after the question.
  In<QToolButton>(f, "nbCancel")->click();
  Boxes.Answers << TMsgResult::Yes;
  In<QToolButton>(f, "nbDelete")->click();
  Settle();
  // The delete is refused too, so all three rows remain.
  EXPECT_EQ(Psql("select count(*) from uniq"), "3");
  In<QToolButton>(f, "nbRefresh")->click();
  Settle();
  EXPECT_EQ(Cell(f, 0, 1), "theirs");
}

TEST_F(GridEditTest, NullIsShownAndSetByItsOwnCommand) {
  TSqlForm* f = Open("select id, name, body, note from docs order by id");
  ASSERT_NE(f, nullptr);
  TDataSetGridModel* m = f->GridModel;
  // Row 2 holds empty values, row 3 NULLs.
  for (int c : {2, 3}) {
    EXPECT_NE(m->index(1, c).data().toString(), "NULL") << c;
    EXPECT_FALSE(m->index(1, c).data(Qt::ForegroundRole).isValid()) << c;
    EXPECT_EQ(m->index(2, c).data().toString(), "NULL") << c;
    EXPECT_EQ(m->index(2, c).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray)) << c;
    EXPECT_FALSE(m->index(2, c).data(Qt::DecorationRole).isNull()) << "the picture stays " << c;
  }
  // Ctrl+0 on a cell, then on another from the pop-up menu's action; the
  // row posts as one.
  Grid->setCurrentIndex(m->index(0, 1));
  Key(Qt::Key_0, Qt::ControlModifier);
  EXPECT_EQ(m->index(0, 1).data().toString(), "NULL");
  Grid->setCurrentIndex(m->index(0, 3));
  QAction* setNull = In<QAction>(Grid, "actSetNull");
  // actSetNull is among the grid's own actions, so it is reachable from the grid.
  ASSERT_TRUE(Grid->actions().contains(setNull));
  setNull->trigger();
  Key(Qt::Key_Return, Qt::ControlModifier);
  // Returns "t" only when both name and note were posted as NULL.
  EXPECT_EQ(Psql("select name is null and note is null from docs where id = 1"), "t");
  // An empty cell left as it was stays NULL; typed empty text is not NULL.
  Type(f, 0, 1, "");
  // The state stays dsBrowse: typing empty text into the NULL cell counted as no change.
  EXPECT_EQ(f->DataSetSql->State(), dsBrowse);
}

TEST_F(GridEditTest, CountsTheRowsFetchedAndOnRequestAll) {
  Psql("create table many_rows (id int primary key);"
       "insert into many_rows select generate_series(1, 100)");
  TSqlForm* f = Open("select * from docs order by id");
  ASSERT_NE(f, nullptr);
  auto* label = In<QLabel>(f, "lblRowCount");
  auto* count = In<QToolButton>(f, "btnCountRows");
  // docs is fetched whole, so the label gives the plain total and the count button is hidden.
  EXPECT_EQ(label->text(), "3 rows") << "all fetched: the total";
  EXPECT_FALSE(count->isVisible());
  Run(f, "select * from many_rows order by id");
  Settle();
  // Only part of the 100 rows is fetched, so the label says "fetched" and offers the count.
  EXPECT_EQ(label->text(), QString::number(f->GridModel->rowCount()) + " rows fetched");
  EXPECT_LT(f->GridModel->rowCount(), 100);
  ASSERT_TRUE(count->isVisible());
  count->click();
  // After counting, the label gives both numbers, such as "50 of 100 rows fetched".
  EXPECT_EQ(label->text(), QString::number(f->GridModel->rowCount()) + " of 100 rows fetched");
  Grid->setCurrentIndex(f->GridModel->index(0, 0));
  Key(Qt::Key_End, Qt::ControlModifier);
  // Fetching until canFetchMore is false loads all 100 rows, and the label drops "fetched".
  while (f->GridModel->canFetchMore(QModelIndex()))
    f->GridModel->fetchMore(QModelIndex());
  EXPECT_EQ(label->text(), "100 rows");
  Boxes.Answers << TMsgResult::Yes;
  Key(Qt::Key_Delete, Qt::ControlModifier);
  // Deleting with Yes lowers the total in the label to 99.
  EXPECT_EQ(label->text(), "99 rows");
}

TEST_F(GridEditTest, NavigatorButtonsFollowTheState) {
  TSqlForm* f = Open("select id, name from docs order by id");
  ASSERT_NE(f, nullptr);
  const char* names[] = {"nbInsert", "nbDelete", "nbEdit", "nbPost", "nbCancel", "nbRefresh"};
  const struct {
    const char* state;
    std::function<void()> act;
    // The six flags follow the order of names: Insert, Delete, Edit, Post, Cancel, Refresh.
    bool enabled[6];
  } cases[] = {
      {"browsing", [] {}, {true, true, true, false, false, true}},
      {"editing",
       [&] { In<QToolButton>(f, "nbEdit")->click(); },
       {true, true, false, true, true, false}},
      {"cancelled",
       [&] { In<QToolButton>(f, "nbCancel")->click(); },
       {true, true, true, false, false, true}},
      {"read-only",
       [&] { Run(f, "select id, name from v_docs"); },
       {false, false, false, false, false, true}},
      {"script rows",
       [&] { Run(f, "update counters set n = n returning id"); },
       {true, true, true, false, false, false}}, // one table with its key: editable, not read again
  };
  // Cases run in order and each starts from the state the last one left, so "cancelled" depends on
  // "editing" before it.
  for (const auto& c : cases) {
    c.act();
    Settle();
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(In<QToolButton>(f, names[i])->isEnabled(), c.enabled[i])
          << c.state << " " << names[i];
  }
  const struct {
    const char* name;
    const char* hint;
  } hints[] = {{"nbFirst", "First record"},   {"nbPrior", "Prior record"},
               {"nbNext", "Next record"},     {"nbLast", "Last record"},
               {"nbInsert", "Insert record"}, {"nbDelete", "Delete record"},
               {"nbEdit", "Edit record"},     {"nbPost", "Post edit"},
               {"nbCancel", "Cancel edit"},   {"nbRefresh", "Refresh data"}};
  // The last loop checks the tooltip of each of the ten navigator buttons.
  for (const auto& h : hints)
    EXPECT_EQ(In<QToolButton>(f, h.name)->toolTip(), h.hint);
}
