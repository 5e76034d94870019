#pragma once

#include <QHash>
#include <QWidget>
#include <functional>

#include "UXmlDocument.h"

class QAction;
class QGroupBox;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The XML editor: the element tree with its tag and value, the attributes
// of the selected element and the element's source. Every editing action
// ends by calling OnChange, which writes the document back.
class TXmlForm : public QWidget {
  Q_OBJECT
public:
  explicit TXmlForm(QWidget* parent = nullptr);
  ~TXmlForm() override;

  TXmlDocument& Document() { return FDocument; }
  // Shows the document anew: the tree from the top, nothing selected.
  void RebuildTree();
  // Shows a parse error where the source would be.
  void ShowError(const QString& message);
  TXmlNode* SelectedNode() const { return FSelectedNode; }
  int SelectedAttribute() const { return FSelectedAttribute; }
  QTreeWidgetItem* ItemOf(const TXmlNode* node) const { return FItems.value(node); }
  // The caption the tree shows for a name.
  QString DisplayName(const QString& name) const;

  // The editing actions.
  void DeleteElement();
  void InsertElement(int where); // 0 before, 1 after, 2 as sub node
  void InsertComment();
  void MoveElement(int step);
  void AddAttribute();
  void DeleteAttribute();
  void MoveAttribute(int step);
  void AddComment();
  void AddStyleSheet();

  // Read-only: New and Open are not offered.
  void SetReadOnly(bool value);

  std::function<void()> OnChange;
  // The File menu's commands; a command without a handler is disabled.
  std::function<void()> OnNew, OnOpen, OnSaveAs, OnExit;

  QGroupBox* pnLeft;
  QTreeWidget* stXmlTree;
  QToolBar* tbarElement;
  QToolButton *tbElementUp, *tbElementDown, *tbElementAdd, *tbCommentAdd, *tbElementDelete;
  QGroupBox* pnRight;
  QTreeWidget* stAttributes;
  QToolBar* tbarAttribute;
  QToolButton *tbAttributeAdd, *tbAttributeDelete, *tbAttributeUp, *tbAttributeDown;
  QPlainTextEdit* mmXMLSource;
  QMenu *pmTree, *pmAttributes, *pmAddElement;
  QMenuBar* mnuMain;
  QAction *actSingleAsAttributes, *actHideSingle, *actReadableNames, *actReadableOutput;
  QAction *actNew, *actOpen, *actSaveAs, *actExit;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void CreateActions();
  void CreateFileMenu();
  void UpdateFileMenu();
  QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, TXmlNode* node);
  void Populate(QTreeWidgetItem* item);
  void Refresh(TXmlNode* parent);
  void Select(TXmlNode* node);
  void RebuildAttributes();
  void RefreshSource();
  bool Shown(const TXmlNode* node) const;
  void Changed();
  void TreeItemChanged(QTreeWidgetItem* item, int column);
  void AttributeItemChanged(QTreeWidgetItem* item, int column);
  void SourceChanged();

  TXmlDocument FDocument;
  TXmlNode* FSelectedNode = nullptr;
  int FSelectedAttribute = -1;
  int FUpdateCount = 0;
  bool FSourceRefreshing = false;
  bool FFilling = false;
  bool FReadOnly = false;
  QHash<const TXmlNode*, QTreeWidgetItem*> FItems;
};
