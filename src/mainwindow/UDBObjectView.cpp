/*
 * Fills and drives a tree with one root node and Tables and Views folders beneath it, plus a
 * schema combo and pop-up menu items. All of these widgets are passed in and owned elsewhere. Bind
 * takes the factory's dictionary and connection, fills the schema list, builds the root and
 * folders, and calls Refresh. Refresh reads the schema's tables and views into the folders and
 * restores the selection. The pop-up items are created once, on the first Bind, and are enabled or
 * disabled with the binding. FFilling marks combo changes made by code so they do not run
 * SchemaComboChange.
 */
#include "UDBObjectView.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>

#include "UDBDictionary.h"
#include "UDBLogon.h"
#include "UDBObjectFactory.h"
#include "UDialogFactory.h"
#include "UGuard.h"
#include "UImages.h"
#include "UMessageService.h"
#include "UUniSqlExecutor.h"

namespace {

// The captions are also lookup keys: Folder and SelectedChildOf find folders by their text.
const QString TablesFolder = QStringLiteral("Tables");
const QString ViewsFolder = QStringLiteral("Views");

QAction* MakeItem(QMenu* owner, const char* name, const QString& caption, const QString& hint) {
  auto* a = new QAction(caption, owner);
  a->setObjectName(QString::fromLatin1(name));
  a->setToolTip(hint);
  a->setStatusTip(hint);
  return a;
}

} // namespace

TDBObjectView::TDBObjectView(QTreeWidget* treeView, QLabel* schemaLabel, QComboBox* schemaCombo,
                             QMenu* popupMenu, TDialogFactory* dialogs)
    : TreeView(treeView), SchemaLabel(schemaLabel), SchemaCombo(schemaCombo), PopupMenu(popupMenu),
      SqlExecutor(std::make_unique<TUniSqlExecutor>()), FDialogs(dialogs) {
  // Right clicks go to the lambda below, which first selects the item under the cursor so the
  // commands act on it.
  TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
  ConnectGuarded(TreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    if (QTreeWidgetItem* item = TreeView->itemAt(pos))
      TreeView->setCurrentItem(item);
    PopupMenu->popup(TreeView->viewport()->mapToGlobal(pos));
  });
  ConnectGuarded(TreeView, &QTreeWidget::currentItemChanged, this, &TDBObjectView::TreeViewChange);
  ConnectGuarded(TreeView, &QTreeWidget::itemDoubleClicked, this, &TDBObjectView::OpenObject);
  ConnectGuarded(SchemaCombo, &QComboBox::currentIndexChanged, this, [this] {
    if (!FFilling)
      SchemaComboChange();
  });
}

TDBObjectView::~TDBObjectView() = default;

void TDBObjectView::CreatePopupItems() {
  // RefreshItem serves as the created flag, so a later Bind does not add the items again.
  if (RefreshItem)
    return;
  RefreshItem = MakeItem(PopupMenu, "RefreshItem", QStringLiteral("Refresh"),
                         QStringLiteral("Refresh Object Tree"));
  CreateTableItem = MakeItem(PopupMenu, "CreateTableItem", QStringLiteral("Create Table"),
                             QStringLiteral("Create New Table"));
  DropTableItem = MakeItem(PopupMenu, "DropTableItem", QStringLiteral("Drop Table"),
                           QStringLiteral("Drop Table"));
  ViewStructItem = MakeItem(PopupMenu, "ViewStructItem", QStringLiteral("View Table Struct"),
                            QStringLiteral("View Table Struct"));
  ViewDataItem = MakeItem(PopupMenu, "ViewDataItem", QStringLiteral("View Table Data"),
                          QStringLiteral("View Table Data"));
  // The frame's own View/Edit Data item does the same, with the same name as
  // its menu and tool button: one of the two is enough.
  ViewDataItem->setVisible(false);
  // In front of the frame's own items.
  QAction* before = PopupMenu->actions().value(0);
  PopupMenu->insertActions(
      before, {RefreshItem, CreateTableItem, DropTableItem, ViewStructItem, ViewDataItem});
  // Connects each item's triggered signal to its handler through ConnectGuarded.
  const auto guarded = [this](QAction* a, void (TDBObjectView::*handler)()) {
    ConnectGuarded(a, &QAction::triggered, this, handler);
  };
  guarded(RefreshItem, &TDBObjectView::RefreshItemClick);
  guarded(CreateTableItem, &TDBObjectView::CreateTableItemClick);
  guarded(DropTableItem, &TDBObjectView::DropTableItemClick);
  guarded(ViewStructItem, &TDBObjectView::ViewStructItemClick);
  guarded(ViewDataItem, &TDBObjectView::ViewDataItemClick);
}

void TDBObjectView::SetItemsEnabled(bool enabled) {
  if (!RefreshItem)
    return;
  for (QAction* a : {RefreshItem, CreateTableItem, DropTableItem, ViewStructItem, ViewDataItem})
    a->setEnabled(enabled);
}

void TDBObjectView::Bind(TDBObjectFactory* factory) {
  DBObjectFactory = factory;
  Dictionary = factory->GetDictionary();
  SqlExecutor->SetConnection(factory->GetConnection());

  // FFilling covers clear, addItems and setCurrentIndex, each of which can raise
  // currentIndexChanged.
  FFilling = true;
  SchemaCombo->clear();
  // Only a server database shows the schema chooser; otherwise the combo stays empty and GetSchema
  // returns an empty string.
  const bool server = Dictionary->IsServerDatabase();
  SchemaLabel->setVisible(server);
  SchemaCombo->setVisible(server);
  if (server) {
    const QStringList schemas = Dictionary->GetSchemas();
    SchemaCombo->addItems(schemas);
    // indexOf gives -1 when the current schema is not listed, leaving no item selected, and the
    // empty currentText is then passed to SetCurrentSchema.
    SchemaCombo->setCurrentIndex(schemas.indexOf(Dictionary->GetCurrentSchema()));
    SchemaCombo->setEnabled(true);
    Dictionary->SetCurrentSchema(SchemaCombo->currentText());
  }
  FFilling = false;

  TreeView->setColumnCount(1);
  TreeView->setHeaderHidden(true);
  CreatePopupItems();
  TreeView->clear();
  // Folder and Refresh look only at top-level item 0, so the root must stay the first top-level
  // item.
  auto* root = new QTreeWidgetItem(TreeView, {Dictionary->GetDatabaseName()});
  root->setIcon(0, DBObjectImage(0));
  for (const auto& [caption, image] : {std::pair{TablesFolder, 1}, std::pair{ViewsFolder, 2}}) {
    auto* folder = new QTreeWidgetItem(root, {caption});
    folder->setIcon(0, DBObjectImage(image));
    // Keeps the expand arrow on a folder even while it has no children.
    folder->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  }
  // Refresh returns early without a root, so it comes after the tree is built; TreeViewChange then
  // syncs the items with the new selection.
  Refresh();
  SetItemsEnabled(true);
  TreeViewChange();
}

// DBObjectFactory and Dictionary are kept, but a later Refresh returns early because the tree no
// longer has a root.
void TDBObjectView::Clear() {
  FFilling = true;
  SchemaCombo->clear();
  FFilling = false;
  TreeView->clear();
  SetItemsEnabled(false);
}

QTreeWidgetItem* TDBObjectView::Folder(const QString& caption) const {
  QTreeWidgetItem* root = TreeView->topLevelItem(0);
  if (!root)
    return nullptr;
  for (int i = 0; i < root->childCount(); ++i)
    if (root->child(i)->text(0) == caption)
      return root->child(i);
  return nullptr;
}

void TDBObjectView::FillFolder(const QString& caption, const QStringList& names, int image) {
  QTreeWidgetItem* folder = Folder(caption);
  if (!folder)
    return;
  // takeChildren detaches the items and qDeleteAll frees them.
  qDeleteAll(folder->takeChildren());
  for (const QString& name : names) {
    auto* item = new QTreeWidgetItem(folder, {name});
    item->setIcon(0, DBObjectImage(image));
  }
}

void TDBObjectView::Refresh() {
  if (!Dictionary || !TreeView->topLevelItem(0))
    return;
  TWaitCursor wait(TreeView);
  const QString schema = GetSchema();
  // The selected object stays selected when it is still there.
  QTreeWidgetItem* current = TreeView->currentItem();
  // The selection is saved as folder caption and name, because FillFolder deletes the old items.
  const QString selectedFolder =
      current && current->parent() ? current->parent()->text(0) : QString();
  const QString selected = GetSelectedObject();
  // Each folder is emptied before its list is read, so a failing read
  // leaves it empty rather than stale.
  FillFolder(TablesFolder, {}, 3);
  FillFolder(TablesFolder, Dictionary->GetTables(schema), 3);
  FillFolder(ViewsFolder, {}, 4);
  FillFolder(ViewsFolder, Dictionary->GetViews(schema), 4);
  TreeView->expandAll();
  if (QTreeWidgetItem* folder = selected.isEmpty() ? nullptr : Folder(selectedFolder))
    for (int i = 0; i < folder->childCount(); ++i)
      if (folder->child(i)->text(0) == selected)
        TreeView->setCurrentItem(folder->child(i));
  TreeView->scrollToTop();
}

QString TDBObjectView::GetSchema() const {
  return SchemaCombo->currentText();
}

QString TDBObjectView::SelectedChildOf(const QString& folder) const {
  QTreeWidgetItem* item = TreeView->currentItem();
  // Only an item two levels down (root, then folder, then object) counts; the root or a folder
  // yields an empty name.
  if (!item || !item->parent() || !item->parent()->parent())
    return QString();
  // An empty folder caption accepts a child of either folder.
  if (!folder.isEmpty() && item->parent()->text(0) != folder)
    return QString();
  return item->text(0);
}

QString TDBObjectView::GetSelectedTable() const {
  return SelectedChildOf(TablesFolder);
}

QString TDBObjectView::GetSelectedObject() const {
  return SelectedChildOf(QString());
}

void TDBObjectView::SchemaComboChange() {
  // Renames the root to the chosen schema, selects it through the logon and reloads the tree, and
  // only then tells the dictionary the new schema.
  if (QTreeWidgetItem* root = TreeView->topLevelItem(0))
    root->setText(0, SchemaCombo->currentText());
  DBObjectFactory->GetDBLogon()->SelectDatabase(SchemaCombo->currentText());
  Refresh();
  Dictionary->SetCurrentSchema(SchemaCombo->currentText());
}

void TDBObjectView::TreeViewChange() {
  const QString table = GetSelectedTable();
  // The items are null until the first Bind creates them.
  if (DropTableItem) {
    DropTableItem->setEnabled(!table.isEmpty());
    ViewStructItem->setEnabled(!table.isEmpty());
  }
  if (Dictionary)
    Dictionary->SetCurrentTable(table);
}

void TDBObjectView::RefreshItemClick() {
  Refresh();
}

void TDBObjectView::CreateTableItemClick() {
  // The tree shows what exists afterwards, whatever the dialog did.
  struct TRefreshAfter {
    TDBObjectView* View;
    ~TRefreshAfter() {
      GuardedCall([this] { View->Refresh(); });
    }
  } refresh{this};
  FDialogs->ShowCreateTableDialog(DBObjectFactory);
}

void TDBObjectView::DropTableItemClick() {
  const QString table = GetSelectedTable();
  if (table.isEmpty()) {
    TMessageService::Information(QStringLiteral("Please select a table."), TreeView->window());
    return;
  }
  // Enter must not drop a table: the question defaults to Cancel.
  if (!TMessageService::ConfirmDestructive(QStringLiteral("Drop table ") + table + u'?',
                                           TreeView->window()))
    return;
  // If Execute throws, Refresh is skipped and the tree still lists the table.
  SqlExecutor->Execute(Dictionary->GetDropTableSql(GetSchema(), table));
  Refresh();
}

void TDBObjectView::ViewStructItemClick() {
  const QString table = GetSelectedTable();
  if (table.isEmpty()) {
    TMessageService::Information(QStringLiteral("Please select a table."), TreeView->window());
    return;
  }
  FDialogs->ShowTableStructure(DBObjectFactory, GetSchema(), table);
}

void TDBObjectView::ViewDataItemClick() {
  OpenObject();
}

void TDBObjectView::OpenObject() {
  // Nothing happens when no handler is set.
  if (OnOpenObject)
    OnOpenObject();
}
