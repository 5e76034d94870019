/*
 * Builds the XML editor: a menu bar, a tree of FDocument's nodes with its toolbar, and, for the
 * selected node, an attribute list and a memo with the node's source. Tree items carry their
 * node's address, and FItems maps nodes back to items, so an edit in any view changes the TXmlNode
 * directly, refreshes the other views and calls OnChange through Changed. FFilling and
 * FSourceRefreshing are raised while the form fills its own views, and the change handlers ignore
 * signals raised then. File menu commands call the OnNew, OnOpen, OnSaveAs and OnExit members,
 * which the owner sets after construction.
 */
#include "UXmlForm.h"

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "UGuardedSlot.h"

namespace {

// Tree items keep their node under this role in column 0. Attribute rows, in the other view, keep
// their index in column 0 and a single element's node in column 1, so the shared value never meets
// itself in one cell.
constexpr int NodeRole = Qt::UserRole;
// Attribute rows: the attribute's index, or -1 for a single element's row.
constexpr int AttributeRole = Qt::UserRole;

// The item holds only the address and owns nothing.
TXmlNode* NodeOf(const QTreeWidgetItem* item) {
  return item ? reinterpret_cast<TXmlNode*>(item->data(0, NodeRole).value<quintptr>()) : nullptr;
}

// Text and CData fall to the plain file icon.
QIcon KindIcon(TXmlNode::TKind kind) {
  QStyle* s = QApplication::style();
  switch (kind) {
  case TXmlNode::Element:
    return s->standardIcon(QStyle::SP_DirIcon);
  case TXmlNode::Comment:
    return s->standardIcon(QStyle::SP_MessageBoxInformation);
  case TXmlNode::Declaration:
  case TXmlNode::Instruction:
  case TXmlNode::Doctype:
    return s->standardIcon(QStyle::SP_FileDialogInfoView);
  default:
    return s->standardIcon(QStyle::SP_FileIcon);
  }
}

QAction* NewAction(QWidget* owner, const char* name, const QString& caption) {
  auto* a = new QAction(caption, owner);
  a->setObjectName(QLatin1String(name));
  return a;
}

QToolButton* NewButton(QToolBar* bar, const char* name, QAction* action) {
  auto* b = new QToolButton(bar);
  b->setObjectName(QLatin1String(name));
  b->setDefaultAction(action);
  bar->addWidget(b);
  return b;
}

// One line of a value in a tree cell.
QString CellText(const QString& value) {
  // "a\nb" shows as "a b"; values are cut to their first 200 characters.
  QString line = value;
  line.replace(u'\n', u' ');
  return line.left(200);
}

} // namespace

TXmlForm::TXmlForm(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("XmlForm"));
  setWindowTitle(QStringLiteral("Xml Edit"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  mnuMain = new QMenuBar(this);
  mnuMain->setObjectName(QStringLiteral("mnuMain"));
  layout->setMenuBar(mnuMain);

  auto* split = new QSplitter(Qt::Horizontal, this);
  layout->addWidget(split);
  pnLeft = new QGroupBox(QStringLiteral("Elements"), split);
  pnLeft->setObjectName(QStringLiteral("pnLeft"));
  auto* left = new QVBoxLayout(pnLeft);
  stXmlTree = new QTreeWidget(pnLeft);
  stXmlTree->setObjectName(QStringLiteral("stXmlTree"));
  stXmlTree->setHeaderLabels({QStringLiteral("Tag"), QStringLiteral("Value")});
  stXmlTree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
  stXmlTree->setContextMenuPolicy(Qt::CustomContextMenu);
  // Deep trees indent the tags; the column follows them.
  stXmlTree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  tbarElement = new QToolBar(pnLeft);
  tbarElement->setObjectName(QStringLiteral("tbarElement"));
  left->addWidget(tbarElement);
  left->addWidget(stXmlTree);

  pnRight = new QGroupBox(QStringLiteral("Attributes"), split);
  pnRight->setObjectName(QStringLiteral("pnRight"));
  auto* right = new QVBoxLayout(pnRight);
  tbarAttribute = new QToolBar(pnRight);
  tbarAttribute->setObjectName(QStringLiteral("tbarAttribute"));
  stAttributes = new QTreeWidget(pnRight);
  stAttributes->setObjectName(QStringLiteral("stAttributes"));
  stAttributes->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
  stAttributes->setRootIsDecorated(false);
  stAttributes->setEditTriggers(QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::DoubleClicked);
  stAttributes->setContextMenuPolicy(Qt::CustomContextMenu);
  right->addWidget(tbarAttribute);
  right->addWidget(stAttributes);
  auto* sourceCaption = new QLabel(QStringLiteral("Element Source"), pnRight);
  sourceCaption->setObjectName(QStringLiteral("lblSource"));
  right->addWidget(sourceCaption);
  mmXMLSource = new QPlainTextEdit(pnRight);
  mmXMLSource->setObjectName(QStringLiteral("mmXMLSource"));
  mmXMLSource->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  mmXMLSource->setLineWrapMode(QPlainTextEdit::NoWrap);
  right->addWidget(mmXMLSource);

  CreateActions();
  // Both views' key presses pass through eventFilter, which handles Delete.
  stXmlTree->installEventFilter(this);
  stAttributes->installEventFilter(this);
  // Moving the current tree item selects its node, which refills the attribute list and the source
  // memo.
  ConnectGuarded(stXmlTree, &QTreeWidget::currentItemChanged, this,
                 [this](QTreeWidgetItem* item) { Select(NodeOf(item)); });
  ConnectGuarded(stXmlTree, &QTreeWidget::itemChanged, this, &TXmlForm::TreeItemChanged);
  ConnectGuarded(stAttributes, &QTreeWidget::currentItemChanged, this,
                 [this](QTreeWidgetItem* item) {
                   // The current attribute row's index, or -1 for a single element's row or no
                   // row.
                   FSelectedAttribute = item ? item->data(0, AttributeRole).toInt() : -1;
                 });
  ConnectGuarded(stAttributes, &QTreeWidget::itemChanged, this, &TXmlForm::AttributeItemChanged);
  ConnectGuarded(mmXMLSource, &QPlainTextEdit::textChanged, this, &TXmlForm::SourceChanged);
  ConnectGuarded(stXmlTree, &QWidget::customContextMenuRequested, this,
                 [this](QPoint at) { pmTree->popup(stXmlTree->viewport()->mapToGlobal(at)); });
  ConnectGuarded(stAttributes, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
    pmAttributes->popup(stAttributes->viewport()->mapToGlobal(at));
  });
}

TXmlForm::~TXmlForm() = default;

void TXmlForm::CreateActions() {
  // Connects an action's triggered signal to a handler and returns the action, so each action is
  // made, wired and kept in one step.
  const auto on = [this](QAction* a, std::function<void()> f) {
    ConnectGuarded(a, &QAction::triggered, this, [f] { f(); });
    return a;
  };
  QAction* up =
      on(NewAction(this, "actElementUp", QStringLiteral("Move Up")), [this] { MoveElement(-1); });
  QAction* down = on(NewAction(this, "actElementDown", QStringLiteral("Move Down")),
                     [this] { MoveElement(1); });
  QAction* before = on(NewAction(this, "actInsertBefore", QStringLiteral("Before Node")),
                       [this] { InsertElement(0); });
  QAction* after = on(NewAction(this, "actInsertAfter", QStringLiteral("After Node")),
                      [this] { InsertElement(1); });
  QAction* sub = on(NewAction(this, "actInsertSub", QStringLiteral("As Sub Node")),
                    [this] { InsertElement(2); });
  QAction* comment = on(NewAction(this, "actInsertComment", QStringLiteral("Insert Comment")),
                        [this] { InsertComment(); });
  QAction* remove = on(NewAction(this, "actDeleteElement", QStringLiteral("Delete Element")),
                       [this] { DeleteElement(); });
  QAction* addAttr = on(NewAction(this, "actAddAttribute", QStringLiteral("Add Attribute")),
                        [this] { AddAttribute(); });
  QAction* delAttr = on(NewAction(this, "actDeleteAttribute", QStringLiteral("Delete Attribute")),
                        [this] { DeleteAttribute(); });
  QAction* attrUp = on(NewAction(this, "actAttributeUp", QStringLiteral("Move Up")),
                       [this] { MoveAttribute(-1); });
  QAction* attrDown = on(NewAction(this, "actAttributeDown", QStringLiteral("Move Down")),
                         [this] { MoveAttribute(1); });
  QAction* addComment = on(NewAction(this, "actAddComment", QStringLiteral("Add Comment...")),
                           [this] { AddComment(); });
  QAction* addStyle = on(NewAction(this, "actAddStylesheet", QStringLiteral("Add Stylesheet...")),
                         [this] { AddStyleSheet(); });

  pmAddElement = new QMenu(this);
  pmAddElement->setObjectName(QStringLiteral("pmAddElement"));
  // The same before, after and sub actions sit in this toolbar popup and in the tree's Insert
  // submenu.
  pmAddElement->addActions({before, after, sub});
  pmTree = new QMenu(this);
  pmTree->setObjectName(QStringLiteral("pmTree"));
  pmTree->addActions({up, down});
  QMenu* insert = pmTree->addMenu(QStringLiteral("Insert Element..."));
  insert->addActions({before, after, sub});
  pmTree->addActions({comment, remove});
  pmAttributes = new QMenu(this);
  pmAttributes->setObjectName(QStringLiteral("pmAttributes"));
  pmAttributes->addActions({addAttr, delAttr, attrUp, attrDown});

  tbElementUp = NewButton(tbarElement, "tbElementUp", up);
  tbElementDown = NewButton(tbarElement, "tbElementDown", down);
  QAction* add = NewAction(this, "actElementAdd", QStringLiteral("Insert Element"));
  add->setMenu(pmAddElement);
  tbElementAdd = NewButton(tbarElement, "tbElementAdd", add);
  tbElementAdd->setPopupMode(QToolButton::InstantPopup);
  tbCommentAdd = NewButton(tbarElement, "tbCommentAdd", comment);
  tbElementDelete = NewButton(tbarElement, "tbElementDelete", remove);
  tbAttributeAdd = NewButton(tbarAttribute, "tbAttributeAdd", addAttr);
  tbAttributeDelete = NewButton(tbarAttribute, "tbAttributeDelete", delAttr);
  tbAttributeUp = NewButton(tbarAttribute, "tbAttributeUp", attrUp);
  tbAttributeDown = NewButton(tbarAttribute, "tbAttributeDown", attrDown);

  CreateFileMenu();
  QMenu* edit = mnuMain->addMenu(QStringLiteral("&Edit"));
  edit->addActions({addComment, addStyle});
  QMenu* options = mnuMain->addMenu(QStringLiteral("&Options"));
  const auto option = [&](const char* name, const QString& caption, bool checked) {
    QAction* a = NewAction(this, name, caption);
    a->setCheckable(true);
    a->setChecked(checked);
    options->addAction(a);
    return a;
  };
  actSingleAsAttributes =
      option("actSingleAsAttributes", QStringLiteral("Single elements as attributes"), false);
  actHideSingle = option("actHideSingle", QStringLiteral("Hide single elements"), false);
  // Names are shown as they are unless the user asks otherwise.
  actReadableNames = option("actReadableNames", QStringLiteral("Readable names for nodes"), false);
  actReadableOutput =
      option("actReadableOutput", QStringLiteral("Output in readable format"), false);
  // Hiding singles and readable names change which items and captions the tree holds, so the tree
  // is rebuilt; showing singles as attributes changes only the attribute list.
  ConnectGuarded(actHideSingle, &QAction::toggled, this, [this] { RebuildTree(); });
  ConnectGuarded(actReadableNames, &QAction::toggled, this, [this] { RebuildTree(); });
  ConnectGuarded(actSingleAsAttributes, &QAction::toggled, this, [this] { RebuildAttributes(); });
  // The option reaches the document only while FUpdateCount is 0; at other times only the check
  // mark changes.
  ConnectGuarded(actReadableOutput, &QAction::toggled, this, [this](bool checked) {
    if (FUpdateCount == 0)
      FDocument.Readable = checked;
  });
}

void TXmlForm::CreateFileMenu() {
  QMenu* file = mnuMain->addMenu(QStringLiteral("&File"));
  // Holds a pointer to a handler member and reads it when triggered, so a handler set later is
  // still called, and an unset one does nothing.
  const auto command = [&](const char* name, const QString& caption,
                           std::function<void()> TXmlForm::*handler) {
    QAction* a = NewAction(this, name, caption);
    ConnectGuarded(a, &QAction::triggered, this, [this, handler] {
      if (this->*handler)
        (this->*handler)();
    });
    file->addAction(a);
    return a;
  };
  actNew = command("actNew", QStringLiteral("&New"), &TXmlForm::OnNew);
  actOpen = command("actOpen", QStringLiteral("&Open..."), &TXmlForm::OnOpen);
  actSaveAs = command("actSaveAs", QStringLiteral("Save &As..."), &TXmlForm::OnSaveAs);
  file->addSeparator();
  actExit = command("actExit", QStringLiteral("E&xit"), &TXmlForm::OnExit);
  // The handlers are set after the form is made.
  ConnectGuarded(file, &QMenu::aboutToShow, this, [this] { UpdateFileMenu(); });
  // Sets the first enabled state from whatever handlers are present now.
  UpdateFileMenu();
}

void TXmlForm::UpdateFileMenu() {
  // New and Open are also disabled while read-only; Save As and Exit depend only on a handler
  // being set.
  actNew->setEnabled(OnNew && !FReadOnly);
  actOpen->setEnabled(OnOpen && !FReadOnly);
  actSaveAs->setEnabled(bool(OnSaveAs));
  actExit->setEnabled(bool(OnExit));
}

void TXmlForm::SetReadOnly(bool value) {
  FReadOnly = value;
  UpdateFileMenu();
}

// "CUSTOMER_ID" shows as "Customer_id"; a name not starting with an ASCII letter, such as "_ID",
// stays all lower case. Only the caption changes, not the node's name.
QString TXmlForm::DisplayName(const QString& name) const {
  if (!actReadableNames->isChecked() || name.isEmpty())
    return name;
  QString shown = name.toLower();
  if (shown[0] >= u'a' && shown[0] <= u'z')
    shown[0] = shown[0].toUpper();
  return shown;
}

// Top-level nodes are always shown, even single ones.
bool TXmlForm::Shown(const TXmlNode* node) const {
  return !(actHideSingle->isChecked() && node->IsSingleElement() &&
           node->Parent != FDocument.Root());
}

// Adds the item for node and, through Populate, all its shown descendants. Setting text on an item
// already in the view can emit itemChanged; the callers raise FFilling, so TreeItemChanged ignores
// it.
QTreeWidgetItem* TXmlForm::AddItem(QTreeWidgetItem* parent, TXmlNode* node) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(stXmlTree);
  item->setData(0, NodeRole, QVariant::fromValue(quintptr(node)));
  item->setText(0, DisplayName(node->Name));
  item->setText(1, CellText(node->NodeValue()));
  item->setIcon(0, KindIcon(node->Kind));
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  FItems.insert(node, item);
  // The whole tree is made at once: the view does not take new rows while
  // it lays out an expanding branch.
  Populate(item);
  return item;
}

// FFilling is saved and restored rather than cleared, since Populate and AddItem recurse; only the
// outermost caller lowers it. A child hidden by Shown gets no item, and neither do its
// descendants.
void TXmlForm::Populate(QTreeWidgetItem* item) {
  const bool filling = FFilling;
  FFilling = true;
  for (TXmlNode* c : NodeOf(item)->VisibleChildren())
    if (Shown(c))
      AddItem(item, c);
  FFilling = filling;
}

// Signals are blocked while clearing, so the selection is not moved as items go. FSelectedNode is
// selected again if it still has an item; otherwise the selection is cleared and the side views
// emptied.
void TXmlForm::RebuildTree() {
  FFilling = true;
  FItems.clear();
  {
    const QSignalBlocker quiet(stXmlTree);
    stXmlTree->clear();
  }
  for (TXmlNode* c : FDocument.Root()->VisibleChildren())
    AddItem(nullptr, c);
  FFilling = false;
  if (FSelectedNode && FItems.contains(FSelectedNode))
    stXmlTree->setCurrentItem(FItems.value(FSelectedNode));
  else
    Select(nullptr);
}

// Refills only the branch under parent; a parent with no item, such as the document root or a
// hidden node, falls back to a full rebuild.
void TXmlForm::Refresh(TXmlNode* parent) {
  QTreeWidgetItem* item = FItems.value(parent);
  if (!item) {
    RebuildTree();
    return;
  }
  FFilling = true;
  // Forget the items below, then make them again.
  std::function<void(QTreeWidgetItem*)> forget = [&](QTreeWidgetItem* i) {
    for (int k = 0; k < i->childCount(); ++k) {
      FItems.remove(NodeOf(i->child(k)));
      forget(i->child(k));
    }
  };
  forget(item);
  // forget has just removed the branch's descendants from FItems, so a selected node missing now
  // either lay below parent or had no item before.
  const bool selectedBelow = FSelectedNode && !FItems.contains(FSelectedNode);
  {
    const QSignalBlocker quiet(stXmlTree);
    qDeleteAll(item->takeChildren());
  }
  // The value column is redone, since the children that make up NodeValue may have changed.
  item->setText(1, CellText(parent->NodeValue()));
  Populate(item);
  FFilling = false;
  item->setExpanded(true);
  if (selectedBelow && FItems.contains(FSelectedNode))
    stXmlTree->setCurrentItem(FItems.value(FSelectedNode));
}

void TXmlForm::ShowError(const QString& message) {
  // FSourceRefreshing keeps SourceChanged from parsing the message; "bad tag" shows as "(bad
  // tag)".
  FSourceRefreshing = true;
  mmXMLSource->setPlainText(QStringLiteral("(%1)").arg(message));
  FSourceRefreshing = false;
}

void TXmlForm::Select(TXmlNode* node) {
  FSelectedNode = node;
  // A newly selected node starts with no attribute selected.
  FSelectedAttribute = -1;
  RebuildAttributes();
  RefreshSource();
}

void TXmlForm::RebuildAttributes() {
  FFilling = true;
  stAttributes->clear();
  if (FSelectedNode) {
    for (int i = 0; i < FSelectedNode->Attributes.size(); ++i) {
      // Attribute rows come first, so row i is attribute i; this lets FSelectedAttribute be
      // restored by row index below.
      auto* row = new QTreeWidgetItem(
          stAttributes, {FSelectedNode->Attributes[i].first, FSelectedNode->Attributes[i].second});
      row->setData(0, AttributeRole, i);
      row->setFlags(row->flags() | Qt::ItemIsEditable);
    }
    // Single children follow the attributes, with index -1 and their node in column 1, so
    // AttributeItemChanged can tell the two kinds of row apart.
    if (actSingleAsAttributes->isChecked())
      for (TXmlNode* c : FSelectedNode->VisibleChildren())
        if (c->IsSingleElement()) {
          auto* row = new QTreeWidgetItem(stAttributes, {c->Name, c->NodeValue()});
          row->setData(0, AttributeRole, -1);
          row->setData(1, NodeRole, QVariant::fromValue(quintptr(c)));
          row->setFlags(row->flags() | Qt::ItemIsEditable);
        }
  }
  if (FSelectedAttribute >= 0 && FSelectedAttribute < stAttributes->topLevelItemCount())
    stAttributes->setCurrentItem(stAttributes->topLevelItem(FSelectedAttribute));
  FFilling = false;
}

void TXmlForm::RefreshSource() {
  FSourceRefreshing = true;
  mmXMLSource->setPlainText(FDocument.NodeSource(FSelectedNode));
  FSourceRefreshing = false;
}

void TXmlForm::Changed() {
  if (OnChange)
    OnChange();
}

void TXmlForm::TreeItemChanged(QTreeWidgetItem* item, int column) {
  TXmlNode* node = NodeOf(item);
  // Ignores changes the form makes itself, and items with no node.
  if (FFilling || !node)
    return;
  if (column == 0) {
    // Only elements and instructions can be renamed; for other kinds the typed text is dropped and
    // the caption put back.
    if (node->Kind == TXmlNode::Element || node->Kind == TXmlNode::Instruction)
      node->Name = item->text(0);
    FFilling = true;
    // The caption is set again through DisplayName under FFilling, so this setText does not
    // re-enter.
    item->setText(0, DisplayName(node->Name));
    FFilling = false;
  } else {
    node->SetNodeValue(item->text(1));
  }
  RefreshSource();
  Changed();
}

void TXmlForm::AttributeItemChanged(QTreeWidgetItem* item, int column) {
  if (FFilling || !FSelectedNode)
    return;
  const int index = item->data(0, AttributeRole).toInt();
  // A row whose index is out of range is a single element's row, which carries its node in column
  // 1.
  if (index >= 0 && index < FSelectedNode->Attributes.size()) {
    auto& a = FSelectedNode->Attributes[index];
    (column == 0 ? a.first : a.second) = item->text(column);
  } else if (auto* child = reinterpret_cast<TXmlNode*>(item->data(1, NodeRole).value<quintptr>())) {
    if (column == 0)
      child->Name = item->text(0);
    else
      child->SetNodeValue(item->text(1));
    // Its tree item, if it has one, shows the new name and value; it has none while single
    // elements are hidden.
    if (QTreeWidgetItem* shown = FItems.value(child)) {
      FFilling = true;
      shown->setText(0, DisplayName(child->Name));
      shown->setText(1, CellText(child->NodeValue()));
      FFilling = false;
    }
  }
  Changed();
  RefreshSource();
}

void TXmlForm::SourceChanged() {
  if (FSourceRefreshing || !FSelectedNode || mmXMLSource->toPlainText().isEmpty())
    return;
  // The memo's text (UTF-8 by nature here) replaces the selected node when
  // it is one well-formed node of the same kind.
  auto nodes = TXmlDocument::ParseFragment(mmXMLSource->toPlainText());
  // Text that is half typed or mismatched, such as two nodes or an element typed over a comment,
  // is ignored, so the node stays as it was until the memo holds one node of the selected kind.
  if (nodes.size() != 1 || nodes.front()->Kind != FSelectedNode->Kind)
    return;
  TXmlNode* fresh = nodes.front().get();
  // The node object is kept and its content replaced, so FItems and FSelectedNode still point at
  // it; Insert reparents the parsed children.
  FSelectedNode->Name = fresh->Name;
  FSelectedNode->Value = fresh->Value;
  FSelectedNode->Attributes = fresh->Attributes;
  FSelectedNode->Children.clear();
  for (auto& c : fresh->Children)
    FSelectedNode->Insert(int(FSelectedNode->Children.size()), std::move(c));
  // A node with no tree item gets only its attribute list redone.
  if (QTreeWidgetItem* item = FItems.value(FSelectedNode)) {
    FFilling = true;
    item->setText(0, DisplayName(FSelectedNode->Name));
    FFilling = false;
    Refresh(FSelectedNode);
  }
  RebuildAttributes();
  Changed();
}

bool TXmlForm::eventFilter(QObject* watched, QEvent* event) {
  // Delete in either view removes the selected element or attribute and is consumed; any other key
  // press calls Changed and then goes on to the view.
  if (event->type() == QEvent::KeyPress && (watched == stXmlTree || watched == stAttributes)) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Keys typed into a cell editor go to the editor, not to the view.
    if (key->key() == Qt::Key_Delete) {
      if (watched == stXmlTree)
        DeleteElement();
      else
        DeleteAttribute();
      return true;
    }
    Changed();
  }
  return QWidget::eventFilter(watched, event);
}
