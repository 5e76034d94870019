/*
 * Drives the main window's table commands as a user would, through the MainWindowTest fixture: it
 * creates a table from the tree's Tables folder, views a table's structure, and drops a table
 * behind its confirmation box. Each test logs on, selects a tree node and triggers a named action.
 * It then works on the dialog that opens inside WithModal, whose result each test expects to be
 * true. Results are read from the dialog's widgets, from the scripted message handler Boxes, and
 * from the database through Psql. The drop test swaps Boxes out for the real box and back, so the
 * order of the SetHandler calls matters.
 */
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "CellEditor.h"
#include "MainWindowFixture.h"
#include "UCreateTableDlg.h"

namespace {

// Types into the grid's current cell as a user does: F2, the text, Return.
void TypeIntoCurrentCell(QTableWidget* grid, const QString& text) {
  // A null editor stops this helper through ASSERT_NE, which returns from it at once; the caller
  // goes on and its own checks fail.
  QWidget* editor = OpenCellEditor(grid);
  ASSERT_NE(editor, nullptr) << "no editor opened";
  QTest::keyClicks(editor, text);
  QTest::keyClick(editor, Qt::Key_Return);
  // Return closes the editor, but Qt deletes it later; flushing deferred deletions removes it
  // before the next key goes to the grid.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// Collects the child names of each child of the first top-level item whose text equals folder, or
// an empty list when none matches. The tree must have at least one top-level item.
QStringList Children(QTreeWidget* tree, const QString& folder) {
  QStringList names;
  QTreeWidgetItem* root = tree->topLevelItem(0);
  for (int i = 0; i < root->childCount(); ++i)
    if (root->child(i)->text(0) == folder)
      for (int j = 0; j < root->child(i)->childCount(); ++j)
        names << root->child(i)->child(j)->text(0);
  return names;
}

} // namespace

TEST_F(MainWindowTest, CreateTableFromTheTreeShowsTheNewTable) {
  LogOn();
  SelectNode("Tables");
  EXPECT_TRUE(WithModal(
      [&] { Action("CreateTableItem")->trigger(); },
      [&](QWidget* dlg) {
        QTest::keyClicks(In<QLineEdit>(dlg, "edtTableName"), "fresh");
        auto* grid = In<QTableWidget>(dlg, "grdColumns");
        // The inserted row's name cell is taken to be current, so the name is typed there and
        // Right then moves to the type cell.
        QTest::mouseClick(In<QToolButton>(dlg, "btnInsertColumn"), Qt::LeftButton);
        TypeIntoCurrentCell(grid, "id");
        QTest::keyClick(grid, Qt::Key_Right);
        TypeIntoCurrentCell(grid, "integer");
        // OK opens a second modal over the dialog, and BitBtn1 answers it, so two WithModal calls
        // nest.
        EXPECT_TRUE(WithModal(
            [&] { QTest::mouseClick(In<QPushButton>(dlg, "OKBtn"), Qt::LeftButton); },
            [&](QWidget* w) { QTest::mouseClick(In<QPushButton>(w, "BitBtn1"), Qt::LeftButton); }));
      }));
  // value() gives an empty string for index -1, so with no text shown the check fails instead of
  // crashing.
  EXPECT_EQ(Boxes.Texts().value(Boxes.Texts().size() - 1), "Table fresh created.");
  EXPECT_TRUE(Children(Find<QTreeWidget>("tvDB"), "Tables").contains("fresh"))
      << "the tree shows the new table";
  // A count of "1" means the table has exactly the one column typed into the grid.
  EXPECT_EQ(Psql("select count(*) from information_schema.columns where table_name = 'fresh'"),
            "1");
}

// The structure of a table is shown, not designed: titled for what it
// shows, nothing can be typed or ticked, one Close button, Esc closes.
TEST_F(MainWindowTest, ViewTableStructShowsTheSelectedTableEachTime) {
  LogOn();
  // One table per pass: docs, with seven columns, is closed with the Cancel button, and counters,
  // with two, is closed with Escape.
  struct TCase {
    QString Table;
    QStringList Columns;
    bool CloseWithEscape;
  } cases[] = {{"docs", {"id", "name", "price", "body", "note", "flag", "qty"}, false},
               {"counters", {"id", "n"}, true}};
  for (const TCase& c : cases) {
    SelectNode("Tables", c.Table);
    QStringList shown;
    QString title, nameAfterTyping;
    // okShown starts true and closed starts false, so a dialog that never reaches these lines
    // fails both checks.
    bool keyTicked = false, keyAfterClick = false, okShown = true, closed = false;
    QString closeCaption;
    EXPECT_TRUE(WithModal([&] { Action("ViewTableInfo1")->trigger(); },
                          [&](QWidget* dlg) {
                            title = dlg->windowTitle();
                            EXPECT_EQ(In<QLineEdit>(dlg, "edtTableName")->text(), c.Table);
                            auto* grid = In<QTableWidget>(dlg, "grdColumns");
                            for (int row = 0; row < grid->rowCount(); ++row)
                              shown << grid->item(row, 0)->text();
                            // Row 0 is taken to be id, the key, in both tables.
                            QTableWidgetItem* key = grid->item(0, TCreateTableDlg::clmPK);
                            keyTicked = key->checkState() == Qt::Checked;
                            // A user tries to change a name and the key.
                            grid->setFocus();
                            // F2, the text and Return are what would rename the column in an
                            // editable grid.
                            grid->setCurrentCell(0, 0);
                            QTest::keyClick(grid, Qt::Key_F2);
                            QTest::keyClicks(grid, "changed");
                            QTest::keyClick(grid, Qt::Key_Return);
                            // The click lands 8 pixels inside the cell's left edge, at its
                            // vertical centre, where the check box sits.
                            const QRect box = grid->visualItemRect(key);
                            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                                              QPoint(box.left() + 8, box.center().y()));
                            keyAfterClick = key->checkState() == Qt::Checked;
                            QTest::keyClicks(In<QLineEdit>(dlg, "edtTableName"), "x");
                            // Both values are joined into one string, such as "id|docs", so a
                            // single check shows that neither changed.
                            nameAfterTyping = grid->item(0, 0)->text() + "|" +
                                              In<QLineEdit>(dlg, "edtTableName")->text();
                            EXPECT_FALSE(In<QToolButton>(dlg, "btnInsertColumn")->isVisible());
                            okShown = In<QPushButton>(dlg, "OKBtn")->isVisible();
                            closeCaption = In<QPushButton>(dlg, "CancelBtn")->text();
                            if (c.CloseWithEscape)
                              QTest::keyClick(grid, Qt::Key_Escape);
                            else
                              QTest::mouseClick(In<QPushButton>(dlg, "CancelBtn"), Qt::LeftButton);
                            // This is read right after the close, while WithModal is still
                            // running.
                            closed = !dlg->isVisible();
                          }))
        << qPrintable(c.Table);
    EXPECT_EQ(title, "Table Structure - public." + c.Table);
    // Rows may come in any order, so both lists are sorted before they are compared.
    shown.sort();
    QStringList expected = c.Columns;
    expected.sort();
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(keyTicked) << "id is the key of " << qPrintable(c.Table);
    EXPECT_TRUE(keyAfterClick) << "the tick cannot be taken away";
    EXPECT_EQ(nameAfterTyping, "id|" + c.Table) << "nothing can be typed";
    EXPECT_FALSE(okShown);
    EXPECT_EQ(closeCaption, "Close");
    EXPECT_TRUE(closed);
  }
}

// Enter on the question about dropping a table answers Cancel: the table is
// still there. The box is the real one, answered with the keyboard.
TEST_F(MainWindowTest, EnterOnDropTableKeepsTheTable) {
  LogOn();
  SelectNode("Tables", "counters");
  // With no handler the real QMessageBox is shown, so its default button is what answers Return.
  TMessageService::SetHandler(nullptr);
  QString question;
  EXPECT_TRUE(WithModal([&] { Action("DropTable1")->trigger(); },
                        [&](QWidget* box) {
                          question = qobject_cast<QMessageBox*>(box)->text();
                          QTest::keyClick(box, Qt::Key_Return);
                        }));
  // From here Boxes answers every box again, including the next drop question.
  TMessageService::SetHandler(&Boxes);
  EXPECT_EQ(question, "Drop table counters?");
  EXPECT_EQ(Psql("select count(*) from pg_tables where tablename = 'counters'"), "1");
  // The scripted OK overrides the default, and DefaultCancel records that Cancel was the default
  // all the same.
  Boxes.Answers = {TMsgResult::OK};
  Action("DropTable1")->trigger();
  ASSERT_FALSE(Boxes.Shown.isEmpty());
  EXPECT_TRUE(Boxes.Shown.last().DefaultCancel);
  EXPECT_EQ(Psql("select count(*) from pg_tables where tablename = 'counters'"), "0")
      << "OK, chosen on purpose, drops it";
}
