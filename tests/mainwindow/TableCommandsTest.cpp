#include <QApplication>
#include <QLineEdit>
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
  QWidget* editor = OpenCellEditor(grid);
  ASSERT_NE(editor, nullptr) << "no editor opened";
  QTest::keyClicks(editor, text);
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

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
        QTest::mouseClick(In<QToolButton>(dlg, "btnInsertColumn"), Qt::LeftButton);
        TypeIntoCurrentCell(grid, "id");
        QTest::keyClick(grid, Qt::Key_Right);
        TypeIntoCurrentCell(grid, "integer");
        EXPECT_TRUE(WithModal(
            [&] { QTest::mouseClick(In<QPushButton>(dlg, "OKBtn"), Qt::LeftButton); },
            [&](QWidget* w) { QTest::mouseClick(In<QPushButton>(w, "BitBtn1"), Qt::LeftButton); }));
      }));
  EXPECT_EQ(Boxes.Texts().value(Boxes.Texts().size() - 1), "Table fresh created.");
  EXPECT_TRUE(Children(Find<QTreeWidget>("tvDB"), "Tables").contains("fresh"))
      << "the tree shows the new table";
  EXPECT_EQ(Psql("select count(*) from information_schema.columns where table_name = 'fresh'"),
            "1");
}

TEST_F(MainWindowTest, ViewTableStructShowsTheSelectedTableEachTime) {
  LogOn();
  struct TCase {
    QString Table;
    QStringList Columns;
  } cases[] = {{"docs", {"id", "name", "price", "body", "note", "flag", "qty"}},
               {"counters", {"id", "n"}}};
  for (const TCase& c : cases) {
    SelectNode("Tables", c.Table);
    QStringList shown;
    bool keyTicked = false;
    EXPECT_TRUE(WithModal([&] { Action("ViewStructItem")->trigger(); },
                          [&](QWidget* dlg) {
                            EXPECT_EQ(In<QLineEdit>(dlg, "edtTableName")->text(), c.Table);
                            auto* grid = In<QTableWidget>(dlg, "grdColumns");
                            for (int row = 0; row < grid->rowCount(); ++row)
                              shown << grid->item(row, 0)->text();
                            keyTicked =
                                grid->item(0, TCreateTableDlg::clmPK)->checkState() == Qt::Checked;
                            EXPECT_FALSE(In<QToolButton>(dlg, "btnInsertColumn")->isVisible());
                            QTest::mouseClick(In<QPushButton>(dlg, "OKBtn"), Qt::LeftButton);
                            EXPECT_FALSE(dlg->isVisible()) << "OK only closes";
                          }))
        << qPrintable(c.Table);
    shown.sort();
    QStringList expected = c.Columns;
    expected.sort();
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(keyTicked) << "id is the key of " << qPrintable(c.Table);
  }
}
