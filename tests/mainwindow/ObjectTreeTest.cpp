/*
 * Checks the main window's object tree against the fixture's database. The root is named after the
 * database, and after a schema change after that schema, with Tables and Views folders below it.
 * The tree pop-up and the Table menu enable their items to match the selected node. Dropping a
 * table asks first and shows the server's refusal, and opening a table or view fills a new tabbed
 * query window. Two local helpers read the tree: Children lists an item's captions and FolderOf
 * finds a folder under the single root.
 */
#include <QAction>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>
#include <QTreeWidget>

#include "MainWindowFixture.h"
#include "UDBDictionary.h"
#include "UDBObjectFactory.h"
#include "UDBObjectView.h"
#include "UDataSetGridModel.h"
#include "UMainForm.h"
#include "UQsci.h"
#include "USqlForm.h"

namespace {

// A null item gives an empty list, so a missing folder fails a comparison instead of crashing.
QStringList Children(QTreeWidgetItem* item) {
  QStringList names;
  for (int i = 0; item && i < item->childCount(); ++i)
    names << item->child(i)->text(0);
  return names;
}

// Only the first top-level item is searched; null when there is none or no child has the caption.
QTreeWidgetItem* FolderOf(QTreeWidget* tree, const QString& caption) {
  QTreeWidgetItem* root = tree->topLevelItem(0);
  for (int i = 0; root && i < root->childCount(); ++i)
    if (root->child(i)->text(0) == caption)
      return root->child(i);
  return nullptr;
}

} // namespace

TEST_F(MainWindowTest, TreeShowsTheSchemasTablesAndViews) {
  LogOn();
  QTreeWidget* tree = Find<QTreeWidget>("tvDB");
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), Db) << "the database name before any schema change";
  // The folder order is fixed: Tables before Views.
  EXPECT_EQ(Children(tree->topLevelItem(0)), QStringList({"Tables", "Views"}));
  QStringList tables = Children(FolderOf(tree, "Tables"));
  // Sorted because the tree's own order of tables is not part of the check.
  tables.sort();
  EXPECT_EQ(tables, QStringList({"counters", "cte_log", "docs"}));
  EXPECT_EQ(Children(FolderOf(tree, "Views")), QStringList{"v_docs"});
  EXPECT_TRUE(FolderOf(tree, "Tables")->isExpanded());

  // Every caption in the schema box is collected, system schemas included, as the check for
  // information_schema shows.
  const QStringList schemas = [&] {
    QStringList s;
    for (int i = 0; i < Find<QComboBox>("cbbSchema")->count(); ++i)
      s << Find<QComboBox>("cbbSchema")->itemText(i);
    return s;
  }();
  for (const char* s : {"public", "shop", "empty", "information_schema"})
    EXPECT_TRUE(schemas.contains(s)) << s;

  ChooseSchema("shop");
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "shop") << "the root takes the schema's name";
  tables = Children(FolderOf(tree, "Tables"));
  tables.sort();
  // QStringList::sort compares code units case-sensitively, so "Orders" ('O' is 79) sorts before
  // "items" ('i' is 105); the quoted mixed-case name appears without quotes.
  EXPECT_EQ(tables, QStringList({"Orders", "items"}));
  EXPECT_EQ(Children(FolderOf(tree, "Views")), QStringList{"v_orders"});
  EXPECT_EQ(Factory->GetDictionary()->CurrentSchema(), "shop");

  ChooseSchema("empty");
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "empty");
  for (const char* folder : {"Tables", "Views"}) {
    QTreeWidgetItem* f = FolderOf(tree, folder);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->childCount(), 0) << folder;
    EXPECT_EQ(f->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator)
        << folder << " keeps its expand button";
  }
}

TEST_F(MainWindowTest, PopupItemsFollowTheSelection) {
  LogOn();
  QMenu* menu = Form->pmTree;
  QStringList captions;
  // Hidden items are left out, so only what a user would see is compared.
  for (QAction* a : menu->actions())
    if (a->isVisible())
      captions << a->text();
  // One item opens the data: the frame's, named as its menu item.
  EXPECT_EQ(captions, QStringList({"Refresh", "Create Table", "Drop Table", "View Table Struct",
                                   "&View/Edit Data", "&Import LOB", "&Export LOB"}));
  QAction* drop = Action("DropTableItem");
  QAction* structure = Action("ViewStructItem");
  EXPECT_EQ(drop->toolTip(), "Drop Table");
  EXPECT_EQ(Action("RefreshItem")->toolTip(), "Refresh Object Tree");

  // A table enables the table items and shows View/Edit Data; a view only shows View/Edit Data; a
  // folder does neither.
  struct TCase {
    QString Folder, Name;
    bool Table, Object;
  } cases[] = {{"Tables", "docs", true, true},
               {"Views", "v_docs", false, true},
               {"Tables", "", false, false}};
  for (const TCase& c : cases) {
    SelectNode(c.Folder, c.Name);
    // Emitting the signal runs the menu's update for the current node without opening the pop-up.
    Q_EMIT menu->aboutToShow();
    const QString what = c.Folder + "/" + c.Name;
    EXPECT_EQ(drop->isEnabled(), c.Table) << qPrintable(what);
    EXPECT_EQ(structure->isEnabled(), c.Table) << qPrintable(what);
    // The Table menu's items follow the same selection.
    EXPECT_EQ(Action("DropTable1")->isEnabled(), c.Table) << qPrintable(what);
    EXPECT_EQ(Action("ViewTableInfo1")->isEnabled(), c.Table) << qPrintable(what);
    EXPECT_TRUE(Action("Refresh1")->isEnabled());
    EXPECT_TRUE(Action("CreateTable1")->isEnabled());
    EXPECT_EQ(Form->pmiEditData->isVisible(), c.Object) << qPrintable(what);
    // The dictionary's current table is cleared for a view and for a folder.
    EXPECT_EQ(Factory->GetDictionary()->CurrentTable(), c.Table ? c.Name : QString());
    EXPECT_EQ(Form->ObjectView->GetSelectedObject(), c.Object ? c.Name : QString());
  }
}

TEST_F(MainWindowTest, DropTableAsksWithTheNameAndSendsTheQuotedName) {
  LogOn();
  ChooseSchema("shop");
  Find<QTreeWidget>("tvDB")->setCurrentItem(Find<QTreeWidget>("tvDB")->topLevelItem(0));
  Action("DropTableItem")->setEnabled(true); // as if the item were reachable
  // With the root selected, the command itself refuses with a message, whatever its enabled state
  // says.
  Action("DropTableItem")->trigger();
  EXPECT_EQ(Boxes.Texts(), QStringList{"Please select a table."});

  SelectNode("Tables", "Orders");
  Boxes.Shown.clear();
  // The single queued answer cancels the confirmation box.
  Boxes.Answers = {TMsgResult::Cancel};
  Action("DropTableItem")->trigger();
  ASSERT_EQ(Boxes.Shown.size(), 1);
  EXPECT_EQ(Boxes.Shown[0].Text, "Drop table Orders?");
  EXPECT_EQ(Boxes.Shown[0].Buttons, TMsgButtons::OKCancel);
  // Still two tables in shop: Orders and items.
  EXPECT_EQ(Psql("select count(*) from pg_tables where schemaname = 'shop'"), "2")
      << "Cancel drops nothing";

  // The server refuses while a view depends on it: its message is shown.
  Boxes.Answers = {TMsgResult::OK};
  Boxes.Shown.clear();
  Action("DropTableItem")->trigger();
  // Two boxes: the confirmation, which names the bare table, then the server's error, which
  // carries the qualified, quoted name.
  ASSERT_EQ(Boxes.Shown.size(), 2);
  EXPECT_EQ(Boxes.Shown[1].Kind, TMsgKind::Error);
  EXPECT_EQ(Boxes.Shown[1].Text,
            "cannot drop table shop.\"Orders\" because other objects depend on it");

  // With the dependent view gone, the same drop succeeds.
  Psql("drop view shop.v_orders");
  Boxes.Answers = {TMsgResult::OK};
  Boxes.Shown.clear();
  Action("DropTableItem")->trigger();
  EXPECT_EQ(Boxes.Texts(), QStringList{"Drop table Orders?"});
  EXPECT_EQ(Psql("select string_agg(tablename, ',') from pg_tables where schemaname = 'shop'"),
            "items");
  EXPECT_EQ(Children(FolderOf(Find<QTreeWidget>("tvDB"), "Tables")), QStringList{"items"})
      << "the tree is refreshed";

  // Refresh shows what was made meanwhile and keeps the selection.
  Psql("create table shop.later (id int)");
  SelectNode("Tables", "items");
  Action("RefreshItem")->trigger();
  QStringList tables = Children(FolderOf(Find<QTreeWidget>("tvDB"), "Tables"));
  tables.sort();
  EXPECT_EQ(tables, QStringList({"items", "later"}));
  // The selection survives the refresh by name.
  EXPECT_EQ(Form->ObjectView->GetSelectedTable(), "items");
}

TEST_F(MainWindowTest, ViewEditDataOpensTheObjectInAQueryWindow) {
  LogOn();
  // Folders are not objects.
  SelectNode("Tables");
  // The double-click signal is emitted directly on the folder node.
  Q_EMIT Find<QTreeWidget>("tvDB")->itemDoubleClicked(Find<QTreeWidget>("tvDB")->currentItem(), 0);
  EXPECT_EQ(Boxes.Texts(), QStringList{"Please select a table or view."});
  EXPECT_TRUE(QueryWindows().isEmpty());

  SelectNode("Views", "v_docs");
  // The view opens through the menu item and the table through a double-click below; both should
  // make query windows.
  Action("ViewDataItem")->trigger();
  SelectNode("Tables", "docs");
  Q_EMIT Find<QTreeWidget>("tvDB")->itemDoubleClicked(Find<QTreeWidget>("tvDB")->currentItem(), 0);
  Settle();
  ASSERT_EQ(QueryWindows().size(), 2);
  QTabBar* tabs = Find<QTabBar>("pgcChild");
  EXPECT_TRUE(tabs->isVisible());
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(0), "Edit v_docs");
  EXPECT_EQ(tabs->tabText(1), "Edit docs");
  // The window opened last holds the current tab.
  EXPECT_EQ(tabs->currentIndex(), 1);
  TSqlForm* docs = QueryWindows()[1];
  EXPECT_EQ(ActiveQueryWindow(), docs);
  EXPECT_EQ(docs->Sql(), "select * from \"public\".\"docs\" order by id") << "ordered by its key";
  EXPECT_TRUE(docs->GridShown());
  EXPECT_EQ(docs->GridModel->rowCount(), 3);
  EXPECT_EQ(docs->windowTitle(), "Query - select * from \"public\".\"docs\" order by id");
  // The view's window has all three rows too, since the view selects from every docs row.
  EXPECT_EQ(QueryWindows()[0]->GridModel->rowCount(), 3);
}
