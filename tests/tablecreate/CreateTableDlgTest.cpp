/*
 * Tests the create table dialog without a database: its captions and modes, validation on OK, the
 * Not Null rule, field type modes with initial columns, row insert and delete, the SQL view of an
 * unfinished form, and type list widths with the mode's tooltip. The fixture gives the dialog as
 * Dlg, lookups by object name, helpers that type into cells and TakeBox for the last message
 * shown. OneColumn builds a one-column table description for LoadTableInfo.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include "TableDlgFixture.h"
#include "USqlEditor.h"
#include "UTableCreateExecuteForm.h"
#include "UTableInfo.h"

namespace {

// Flags are kept as strings per field name, -1 for true and 0 for false.
TTableInfo OneColumn(const QString& name, bool notNull, bool key, bool counter) {
  TTableInfo t;
  t.TableName = "t";
  t.FieldNames.Add(name);
  t.FieldTypes.SetValue(name, "integer");
  t.NotNull.SetValue(name, notNull ? "-1" : "0");
  t.PrimaryKey.SetValue(name, key ? "-1" : "0");
  t.AutoIncrement.SetValue(name, counter ? "-1" : "0");
  return t;
}

} // namespace

TEST_F(TableDlgTest, ShowsTheCreatorsColumnsAndModes) {
  QTableWidget* c = Columns();
  QStringList captions;
  for (int i = 0; i < c->columnCount(); ++i)
    captions << c->horizontalHeaderItem(i)->text();
  EXPECT_EQ(captions, QStringList({"Field Name", "Data Type", "Default ", "Not Null", "Primary Key",
                                   "Auto Increament"}));
  EXPECT_TRUE(c->isColumnHidden(TCreateTableDlg::clmAutoInc)) << "PostgreSQL has no counter flag";
  EXPECT_FALSE(c->isColumnHidden(TCreateTableDlg::clmNotNull));
  auto* modes = Find<QComboBox>("cbbFieldTypeMode");
  QStringList items;
  for (int i = 0; i < modes->count(); ++i)
    items << modes->itemText(i);
  EXPECT_EQ(items, QStringList({"Auto Detect", "varchar(255)", "text"}));
  EXPECT_EQ(Dlg->windowTitle(), "Create Table");
  EXPECT_EQ(Find<QToolButton>("btnChangeView")->text(), "View Form");
}

TEST_F(TableDlgTest, ValidationStopsAtTheFirstFaultAndSelectsItsCell) {
  auto* ok = Find<QPushButton>("OKBtn");
  auto* name = Find<QLineEdit>("edtTableName");
  auto* tabs = Find<QTabWidget>("pcTable");
  QTableWidget* c = Columns();
  QTableWidget* x = Indexes();
  // refused clicks OK and expects exactly that message with the dialog still open; for grid faults
  // it also expects the grid's tab shown and the faulty cell current.
  auto refused = [&](const QString& message, QTableWidget* grid, int row, int column) {
    SCOPED_TRACE(qPrintable(message));
    Click(ok);
    EXPECT_EQ(TakeBox(), message);
    EXPECT_TRUE(Dlg->isVisible());
    if (!grid)
      return;
    EXPECT_EQ(tabs->currentWidget(), grid->parentWidget());
    EXPECT_EQ(grid->currentRow(), row);
    EXPECT_EQ(grid->currentColumn(), column);
  };

  // Each fault is corrected before the next one shows, so the messages come in the order
  // validation checks: table name, columns, then indexes.
  refused("Please input Table Name", nullptr, 0, 0);
  EXPECT_TRUE(name->hasFocus());
  TypeInto(name, "my table");
  refused("Table Name can not contain char \"    \".", nullptr, 0, 0);
  TypeInto(name, "docs");
  refused("No Field, Please add", nullptr, 0, 0);

  Click(Find<QToolButton>("btnInsertColumn"));
  refused("Please input Field Name, Row: 1", c, 0, 0);
  TypeCell(c, 0, 0, "a-b");
  refused("Field Name can not contain char \" -  \". Row: 1", c, 0, 0);
  TypeCell(c, 0, 0, "id");
  refused("Please select Data Type, Row: 1", c, 0, 1);
  TypeCell(c, 0, 1, "text");
  ToggleCell(c, 0, TCreateTableDlg::clmPK);
  // A text column cannot be a key; changing the type to varchar(255) clears the fault while the
  // key tick stays.
  refused("can not set primary key to data type text", c, 0, TCreateTableDlg::clmPK);
  TypeCell(c, 0, 1, "varchar(255)");
  Click(Find<QToolButton>("btnInsertColumn"));
  TypeCell(c, 1, 0, "id");
  TypeCell(c, 1, 1, "integer");
  refused("Duplicate column name \"id\" at row 1 and row 2", c, 1, 0);
  TypeCell(c, 1, 0, "ID"); // names differing in case pass

  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
  Click(Find<QToolButton>("btnInsertIndex"));
  EXPECT_EQ(Cell(x, 0, 2), "UNIQUE") << "a new index starts unique";
  // The column tab is shown again so the next refusal also checks that validation switches back to
  // the index tab.
  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(0).center());
  refused("Please input Index Name, Row: 1", x, 0, 0);
  TypeCell(x, 0, 0, "ix x");
  refused("Index Name can not contain char \"    \". Row: 1", x, 0, 0);
  TypeCell(x, 0, 0, "ix");
  refused("Please input Columns, Row: 1", x, 0, 1);
  TypeCell(x, 0, 1, "ID");
  Click(Find<QToolButton>("btnInsertIndex"));
  TypeCell(x, 1, 0, "ix");
  TypeCell(x, 1, 1, "id");
  refused("Duplicate index name \"ix\" at row 1 and row 2", x, 1, 0);
  // Deleting the current row, the second ix, leaves one index.
  Click(Find<QToolButton>("btnDeleteIndex"));
  ASSERT_EQ(x->rowCount(), 1);

  // All is well now: the execute window shows the text; cancelling it
  // leaves the dialog open without a word.
  QString shown;
  EXPECT_TRUE(WithModal([&] { Click(ok); },
                        [&](QWidget* w) {
                          shown = In<QsciScintilla>(w, "edtSql")->text();
                          Click(In<QPushButton>(w, "BitBtn2"));
                        }));
  // The second ID column is renamed ID_2 in the generated SQL, and the key column gets not null.
  EXPECT_TRUE(shown.startsWith("create table \"docs\" (\r\n\"id\" varchar(255) not null ,\r\n"
                               "\"ID_2\" integer"))
      << qPrintable(shown);
  EXPECT_EQ(Dlg->ExecuteForm()->Result(), "canceled");
  EXPECT_EQ(TakeBox(), "");
  EXPECT_TRUE(Dlg->isVisible());
  EXPECT_FALSE(Dlg->Created());
}

TEST_F(TableDlgTest, UntickingNotNullClearsKeyAndCounter) {
  TTableInfo t = OneColumn("a", true, true, true);
  Dlg->LoadTableInfo(t);
  QTableWidget* c = Columns();
  ASSERT_TRUE(IsChecked(c, 0, TCreateTableDlg::clmPK));
  ToggleCell(c, 0, TCreateTableDlg::clmNotNull);
  EXPECT_FALSE(IsChecked(c, 0, TCreateTableDlg::clmNotNull));
  EXPECT_FALSE(IsChecked(c, 0, TCreateTableDlg::clmPK));
  EXPECT_FALSE(IsChecked(c, 0, TCreateTableDlg::clmAutoInc));
  ToggleCell(c, 0, TCreateTableDlg::clmPK);
  EXPECT_TRUE(IsChecked(c, 0, TCreateTableDlg::clmPK));
  EXPECT_FALSE(IsChecked(c, 0, TCreateTableDlg::clmNotNull)) << "the key does not tick Not Null";
}

TEST_F(TableDlgTest, FieldTypeModesSetAndRestoreTheTypes) {
  // Entries are name=type: "B b" is lower-cased with its space made an underscore, an empty type
  // gets varchar(255), a repeated name gets _001, and a 70-char name is cut to 63, or to 59 plus
  // _001 when it repeats.
  TStringList columns(QStringList{"a=integer", "B b=bytea", "c=", "a=text",
                                  QString(70, 'x') + "=date", QString(70, 'x') + "=date"});
  Dlg->SetInitColumns(&columns);
  QTableWidget* c = Columns();
  ASSERT_EQ(c->rowCount(), 6);
  QStringList names, types;
  for (int row = 0; row < 6; ++row)
    names << Cell(c, row, 0), types << Cell(c, row, 1);
  EXPECT_EQ(names,
            QStringList({"a", "b_b", "c", "a_001", QString(63, 'x'), QString(59, 'x') + "_001"}));
  EXPECT_EQ(types, QStringList({"integer", "bytea", "varchar(255)", "text", "date", "date"}));

  // With row 5 selected, the inserted row lands after it as row 6.
  ClickCell(c, 5, 0);
  Click(Find<QToolButton>("btnInsertColumn"));
  TypeCell(c, 6, 0, "byhand");
  // A type typed whole stays as typed, even where a longer one begins so.
  for (const char* typed : {"time", "bit(8)", "int"}) {
    TypeCell(c, 6, 1, typed);
    EXPECT_EQ(Cell(c, 6, 1), typed);
  }

  auto* modes = Find<QComboBox>("cbbFieldTypeMode");
  modes->setFocus();
  // End picks the last mode, text, which sets every row's type; Home returns to Auto Detect, which
  // restores the types from the initial columns.
  QTest::keyClick(modes, Qt::Key_End);
  for (int row = 0; row < 7; ++row)
    EXPECT_EQ(Cell(c, row, 1), "text") << row;
  QTest::keyClick(modes, Qt::Key_Home);
  EXPECT_EQ(modes->currentText(), "Auto Detect");
  EXPECT_EQ(Cell(c, 1, 1), "bytea");
  EXPECT_EQ(Cell(c, 2, 1), "varchar(255)");
  EXPECT_EQ(Cell(c, 6, 1), "") << "a row added by hand has no detected type";
}

TEST_F(TableDlgTest, RowsAreInsertedAfterTheSelectedOneAndDeletedWhenSelected) {
  QTableWidget* c = Columns();
  auto* insert = Find<QToolButton>("btnInsertColumn");
  auto* remove = Find<QToolButton>("btnDeleteColumn");
  Click(remove);
  EXPECT_EQ(TakeBox(), "") << "nothing to delete in an empty grid";

  Click(insert);
  TypeCell(c, 0, 0, "first");
  Click(insert);
  TypeCell(c, 1, 0, "last");
  // With row 0 selected, the new row goes to index 1, between first and last.
  ClickCell(c, 0, 0);
  Click(insert);
  TypeCell(c, 1, 0, "middle");
  ASSERT_EQ(c->rowCount(), 3);
  EXPECT_EQ(Cell(c, 0, 0) + Cell(c, 1, 0) + Cell(c, 2, 0), "firstmiddlelast");
  // Any cell of a row selects it for deletion; column 2 is used here.
  ClickCell(c, 1, 2);
  Click(remove);
  ASSERT_EQ(c->rowCount(), 2);
  EXPECT_EQ(Cell(c, 1, 0), "last");

  // Freshly filled grids have no selected row.
  TTableInfo t = OneColumn("a", false, false, false);
  t.IndexColumns.SetValue("ix", "a");
  t.IndexKinds.SetValue("ix", "NON_UNIQUE");
  // Loading a table refills both grids and leaves no current row, so delete asks for a selection
  // instead of removing one.
  Dlg->LoadTableInfo(t);
  Click(remove);
  EXPECT_EQ(TakeBox(), "Please select the COLUMN you want to delete.");
  EXPECT_EQ(c->rowCount(), 1);
  EXPECT_EQ(Cell(Indexes(), 0, 2), "NON_UNIQUE");
}

TEST_F(TableDlgTest, ViewSqlShowsTheTextOfAnIncompleteForm) {
  QTableWidget* c = Columns();
  Click(Find<QToolButton>("btnInsertColumn"));
  TypeCell(c, 0, 0, "Title");
  // The default a'b must appear in the SQL with its quote doubled.
  TypeCell(c, 0, 2, "a'b");
  // The SQL is built from whatever the form holds: the table name is empty, yet no message
  // appears.
  ChooseView("pmiViewSQL");
  EXPECT_EQ(TakeBox(), "") << "no validation";
  // The change view button carries the name of the current view.
  EXPECT_EQ(Find<QToolButton>("btnChangeView")->text(), "View SQL");
  EXPECT_FALSE(Find<QWidget>("pnlDesign")->isVisible());
  EXPECT_TRUE(Find<QWidget>("pnlSql")->isVisible());
  EXPECT_EQ(Find<QsciScintilla>("synSql")->text(),
            "create table \"\" (\r\n\"Title\" varchar(255) DEFAULT 'a''b' \r\n);\r\n");
  ChooseView("pmiViewForm");
  EXPECT_EQ(Find<QToolButton>("btnChangeView")->text(), "View Form");
  EXPECT_TRUE(Find<QWidget>("pnlDesign")->isVisible());
  EXPECT_FALSE(Find<QWidget>("pnlSql")->isVisible());
}

// The type list shows every type whole, the column shows the longest, and
// the field type mode explains itself when the mouse rests on it.
TEST_F(TableDlgTest, TypesShowWholeAndTheModeHasATip) {
  QTableWidget* c = Columns();
  Click(Find<QToolButton>("btnInsertColumn"));
  ClickCell(c, 0, TCreateTableDlg::clmDataType);
  // F2 opens the data type cell's editor; after Settle its combo box is expected to hold the
  // focus.
  QTest::keyClick(c, Qt::Key_F2);
  Settle();
  auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
  ASSERT_NE(combo, nullptr) << "F2 opens the type list";
  QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
  Settle();
  ASSERT_TRUE(combo->view()->isVisible()) << "Alt+Down drops it down";
  int widest = 0;
  // The drop-down must be at least as wide as the widest type in the creator's list, measured in
  // the view's own font.
  for (const QString& type : Creator.TypeList())
    widest = qMax(widest, combo->view()->fontMetrics().horizontalAdvance(type));
  EXPECT_GE(combo->view()->viewport()->width(), widest) << "no type is cut off";
  EXPECT_GE(c->columnWidth(TCreateTableDlg::clmDataType),
            c->fontMetrics().horizontalAdvance("double precision"));
  QTest::keyClick(combo->view(), Qt::Key_Escape);
  Settle();

  auto* modes = Find<QComboBox>("cbbFieldTypeMode");
  const QPoint at = modes->rect().center();
  QTest::mouseMove(modes, at);
  // Sending a ToolTip help event at the combo's centre asks it for its tooltip at once instead of
  // waiting for the hover delay.
  QHelpEvent hover(QEvent::ToolTip, at, modes->mapToGlobal(at));
  QApplication::sendEvent(modes, &hover);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_TRUE(QToolTip::text().startsWith("Auto Detect: ")) << qPrintable(QToolTip::text());
  EXPECT_GE(modes->width(), modes->fontMetrics().horizontalAdvance("varchar(255)"));
}
