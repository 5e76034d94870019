#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TDBDictionary;
class TDBObjectFactory;
class TDialogFactory;
class TUniSqlExecutor;

// Drives the left panel of the frame: the schema chooser, the tree of the
// schema's tables and views, and the tree's pop-up commands. Talks to the
// database only through the catalog reader and its own executor.
class TDBObjectView : public QObject {
  Q_OBJECT
public:
  TDBObjectView(QTreeWidget* treeView, QLabel* schemaLabel, QComboBox* schemaCombo,
                QMenu* popupMenu, TDialogFactory* dialogs);
  ~TDBObjectView() override;

  // Binds to a connected factory and fills the schema list and the tree.
  void Bind(TDBObjectFactory* factory);
  // Empties the schema list and the tree; the pop-up items go disabled.
  void Clear();
  // Reloads the tables and views of the chosen schema.
  void Refresh();
  QString GetSchema() const;
  // The selected node's name when it is a table; empty otherwise.
  QString GetSelectedTable() const;
  // The selected node's name when it is a table or a view; empty otherwise.
  QString GetSelectedObject() const;

  // Raised to open the selected table or view.
  std::function<void()> OnOpenObject;

  QTreeWidget* TreeView;
  QLabel* SchemaLabel;
  QComboBox* SchemaCombo;
  QMenu* PopupMenu;
  TDBObjectFactory* DBObjectFactory = nullptr;
  TDBDictionary* Dictionary = nullptr;
  std::unique_ptr<TUniSqlExecutor> SqlExecutor;
  QAction* RefreshItem = nullptr;
  QAction* CreateTableItem = nullptr;
  QAction* DropTableItem = nullptr;
  QAction* ViewStructItem = nullptr;
  QAction* ViewDataItem = nullptr;

  void SchemaComboChange();
  void TreeViewChange();
  void RefreshItemClick();
  void CreateTableItemClick();
  void DropTableItemClick();
  void ViewStructItemClick();
  void ViewDataItemClick();

private:
  void CreatePopupItems();
  void SetItemsEnabled(bool enabled);
  QTreeWidgetItem* Folder(const QString& caption) const;
  void FillFolder(const QString& caption, const QStringList& names, int image);
  void OpenObject();
  QString SelectedChildOf(const QString& folder) const;

  TDialogFactory* FDialogs;
  bool FFilling = false;
};
